#include "processor/LiveTemplate.h"

#include "engine/GenerativeEngine.h"
#include "processor/ParamIDs.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"

#include <cmath>

// A part's place in the list is its identity everywhere else: part i plays on MIDI channel i + 1,
// owns sampler channel i + 1 and flag i, and other parts and named states refer to it by index.
// Reordering therefore carries every per-part and per-channel structure along.

namespace
{
/** The colours of the first four parts, the same as the editor palette's part colours. */
const juce::Colour fixedColours[] { juce::Colour (0xff5cb85c), juce::Colour (0xffb0336b),
                                    juce::Colour (0xffb8860b), juce::Colour (0xff3f6fae) };

float hueDistance (float a, float b)
{
    const float d = std::abs (a - b);
    return juce::jmin (d, 1.0f - d);
}

template <typename Sequence>
void permute (Sequence& items, const std::vector<int>& order)
{
    auto old = std::move (items);
    items.clear();
    items.reserve (order.size());

    for (const int from : order)
        items.push_back (std::move (old[(size_t) from]));
}
} // namespace

bool LiveTemplate::applyPartOrder (const std::vector<int>& order)
{
    auto& engine = siblings.generativeEngine;
    auto& parts = engine.getLiveTemplate().parts;
    const int n = (int) parts.size();

    if (n == 0 || (int) order.size() != n || (int) engine.getNumPartStates() != n || (int) engine.getMidiImports().size() != n
        || n > GenerativeEngine::numFlags)
        return false;

    const int selected = siblings.parameterMirror.getSelectedPartIndex();

    std::vector<int> newIndexOf ((size_t) n, -1);

    for (int k = 0; k < n; ++k)
    {
        const int from = order[(size_t) k];

        if (from < 0 || from >= n || newIndexOf[(size_t) from] >= 0)
            return false;

        newIndexOf[(size_t) from] = k;
    }

    auto movedIndex = [&] (int index) { return index >= 0 && index < n ? newIndexOf[(size_t) index] : index; };

    // The selected part's level lives in its knob until the next block writes it back.
    auto liveVolumeOf = [&] (int k)
    {
        return k == newIndexOf[(size_t) selected] ? siblings.parameterMirror.parameterValue (ParamIDs::generativePartGain) : parts[(size_t) k].gainDb;
    };

    // Jobs still running were asked for the channels and part indices that change hands here.
    supersedePendingJobs();

    permute (parts, order);
    engine.reorderPartStates (order);

    for (int k = 0; k < n; ++k)
    {
        auto& part = parts[(size_t) k];
        part.midiChannel = k + 1;

        if (GenerativeEngine::isDefaultPartName (part.name))
            part.name = "Part " + juce::String (k + 1);

        part.lookAheadWatchPart = movedIndex (part.lookAheadWatchPart);
        part.pauseTargetPart = movedIndex (part.pauseTargetPart);
    }

    auto moveNote = [&] (auto& note)
    {
        if (note.part >= 0 && note.part < n)
        {
            note.part = newIndexOf[(size_t) note.part];
            note.channel = note.part + 1;
        }
    };

    for (auto& note : engine.getPendingNoteOns())
        moveNote (note);

    for (auto& note : engine.getPendingNoteOffs())
        moveNote (note);

    // A state captured with fewer parts than there are now holds settings only for those; the
    // parts without one get a neutral setting at their present level.
    for (auto& state : engine.getLiveTemplate().states)
    {
        if (state.parts.empty())
            continue;

        std::vector<GenerativeTemplate::TemplateState::PartSetting> settings ((size_t) n);

        for (int k = 0; k < n; ++k)
        {
            const auto from = (size_t) order[(size_t) k];

            if (from < state.parts.size())
                settings[(size_t) k] = state.parts[from];
            else
                settings[(size_t) k].volumeDb = liveVolumeOf (k);
        }

        state.parts = std::move (settings);
    }

    // The sampler's channels with their records, the named states' glides and the automation
    // recording's part follow the parts to their new places.
    siblings.partOrder.followPartOrder (newIndexOf);

    siblings.undoHistory.clear();
    siblings.parameterMirror.selectGenerativePartAndLoad (newIndexOf[(size_t) selected]);
    return true;
}

void LiveTemplate::followPartOrder (const std::vector<int>& newIndexOf)
{
    const int n = (int) newIndexOf.size();

    if (n > SamplerEngine::numChannels)
        return;

    // Part k plays on channel k + 1. A removed part's channel goes to the first channel that the
    // kept parts leave free, so that the caller finds it past the last part and clears it.
    std::array<int, 17> newChannelOf {};
    std::array<bool, 17> taken {};

    for (int channel = 0; channel <= SamplerEngine::numChannels; ++channel)
        newChannelOf[(size_t) channel] = channel;

    for (const int to : newIndexOf)
        if (to >= 0 && to < n)
            taken[(size_t) to + 1] = true;

    int freeChannel = 1;

    for (int from = 0; from < n; ++from)
    {
        const int to = newIndexOf[(size_t) from];

        if (to >= 0 && to < n)
        {
            newChannelOf[(size_t) from + 1] = to + 1;
            continue;
        }

        while (taken[(size_t) freeChannel])
            ++freeChannel;

        newChannelOf[(size_t) from + 1] = freeChannel;
        taken[(size_t) freeChannel] = true;
    }

    siblings.samplerEngine.moveChannels (newChannelOf);

    const auto oldPaths = channelInstrumentFiles;
    const auto oldMissing = channelMissingInstrumentFiles;

    for (int from = 0; from < n; ++from)
    {
        const auto to = (size_t) newChannelOf[(size_t) from + 1];
        channelInstrumentFiles[to] = oldPaths[(size_t) from + 1];
        channelMissingInstrumentFiles[to] = oldMissing[(size_t) from + 1];
    }
}

void LiveTemplate::moveGenerativePart (int from, int to)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    const PartParameterMirror::ScopedLoadLock sl (siblings.parameterMirror);
    const int n = (int) siblings.generativeEngine.getLiveTemplate().parts.size();

    if (from < 1 || from > n || to < 1 || to > n || from == to)
        return;

    // Every voice changes channel with its part; fading them out avoids a click when they stop.
    siblings.samplerEngine.declickStopVoicesOnEveryChannel();

    std::vector<int> order;

    for (int i = 0; i < n; ++i)
        if (i != from - 1)
            order.push_back (i);

    order.insert (order.begin() + (to - 1), from - 1);

    if (applyPartOrder (order))
        siblings.parameterMirror.selectGenerativePartAndLoad (to - 1);
}

juce::Colour LiveTemplate::colourForPart (int index)
{
    if (index <= 3)
        return fixedColours[juce::jmax (index, 0)];

    const auto k = (size_t) (index - 4);

    while (partColours.size() <= k)
    {
        juce::Colour chosen;

        // Each new colour keeps at least 30 degrees of hue from every colour already given out,
        // as far as 100 random tries can manage.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            chosen = juce::Colour (juce::Random::getSystemRandom().nextFloat(), 0.55f, 0.75f, 1.0f);
            const float hue = chosen.getHue();
            bool farEnough = true;

            for (const auto& other : fixedColours)
                farEnough = farEnough && hueDistance (hue, other.getHue()) >= 1.0f / 12.0f;

            for (const auto& other : partColours)
                farEnough = farEnough && hueDistance (hue, other.getHue()) >= 1.0f / 12.0f;

            if (farEnough)
                break;
        }

        partColours.push_back (chosen);
    }

    return partColours[k];
}

#include "processor/LiveTemplateEdits.h"

#include "engine/GenerativeEngine.h"
#include "processor/ParamIDs.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"

// A part's place in the list is its identity everywhere else: part i plays on MIDI channel i + 1,
// owns sampler channel i + 1 and flag i, and other parts and named states refer to it by index.
// Reordering therefore carries every per-part and per-channel structure along.

namespace
{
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

bool LiveTemplateEdits::applyPartOrder (const std::vector<int>& order)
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
    // recording's part follow the parts to their new places; jobs still running were asked for
    // the channels and part indices that change hands here, and drop their results.
    siblings.partOrder.followPartOrder (newIndexOf);

    siblings.undoHistory.clear();
    siblings.parameterMirror.selectGenerativePartAndLoad (newIndexOf[(size_t) selected]);
    return true;
}

void LiveTemplateEdits::moveGenerativePart (int from, int to)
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

#include "processor/LiveTemplateEdits.h"

#include "processor/ChannelInstruments.h"

#include "engine/GenerativeEngine.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"

#include <algorithm>
#include <initializer_list>

// Edits of the content of the live template's parts: adding parts, drum lanes, rule tables, and
// the lanes and pitch range that follow the instrument loaded into a part's channel.

namespace
{
/** A kit of more keys than this is taken for a melodic instrument, whose keys make no lanes. */
constexpr int maxKitKeys = 40;

DrumLane defaultLaneFor (int key)
{
    DrumLane lane;
    lane.key = key;
    return lane;
}

/** A first pattern for a kit that just arrived, so that it is heard at once: kick on the beats
    1 and 3, snare on 2 and 4, closed hi-hat in eighths with the off-beats softer. */
std::vector<DrumLane> starterLanesFor (const std::vector<int>& kitKeys)
{
    std::vector<DrumLane> lanes;

    for (const int key : kitKeys)
    {
        auto lane = defaultLaneFor (key);

        auto set = [&lane] (std::initializer_list<int> steps, std::uint8_t velocity)
        {
            for (const int step : steps)
                lane.velocities[(size_t) step] = velocity;
        };

        if (key == 35 || key == 36)
        {
            set ({ 0, 8 }, 110);
        }
        else if (key == 38)
        {
            set ({ 4, 12 }, 105);
        }
        else if (key == 42)
        {
            set ({ 0, 4, 8, 12 }, 95);
            set ({ 2, 6, 10, 14 }, 70);
        }

        lanes.push_back (lane);
    }

    return lanes;
}

int clampedWeight (int weight)
{
    return juce::jlimit (0, 100, weight);
}

template <size_t N>
std::array<int, N> clampedWeights (const std::array<int, N>& weights)
{
    std::array<int, N> result {};

    for (size_t i = 0; i < N; ++i)
        result[i] = clampedWeight (weights[i]);

    return result;
}
} // namespace

//==============================================================================
bool LiveTemplateEdits::addGenerativePart()
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    auto& parts = siblings.generativeEngine.getLiveTemplate().parts;
    const int newChannel = (int) parts.size() + 1;

    // Voices left on the channel from an earlier template would otherwise be cut off hard.
    siblings.samplerEngine.declickStopVoicesForChannel (newChannel);

    if (! siblings.generativeEngine.addPart())
        return false;

    siblings.undoHistory.clear();

    // A new part starts silent rather than with whatever an earlier template left on its channel.
    siblings.channelInstruments.clearChannel (newChannel);

    siblings.parameterMirror.selectGenerativePartAndLoad ((int) parts.size() - 1);
    return true;
}

void LiveTemplateEdits::setDrumLanes (int partIndex, std::vector<DrumLane> lanes)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    auto& parts = siblings.generativeEngine.getLiveTemplate().parts;

    if (partIndex >= 0 && partIndex < (int) parts.size())
        parts[(size_t) partIndex].drumLanes = std::move (lanes);
}

void LiveTemplateEdits::setDrumStepSettings (int partIndex, int steps, int resolution, float swing, int swingUnit)
{
    // Single settings the audio block reads while it plays: written between two blocks.
    editLiveTemplate ([=] (GenerativeTemplate& t)
    {
        if (partIndex < 0 || partIndex >= (int) t.parts.size())
            return;

        auto& part = t.parts[(size_t) partIndex];
        part.drumSteps = juce::jlimit (1, DrumLane::numSteps, steps);
        part.drumResolution = juce::jlimit (0, numDrumResolutions - 1, resolution);
        part.drumSwing = juce::jlimit (0.0f, 1.0f, swing);
        part.drumSwingUnit = swingUnit >= 2 ? 2 : 1;
    });
}

bool LiveTemplateEdits::setPartRules (int partIndex, const PartRules& rules)
{
    auto& templ = siblings.generativeEngine.getLiveTemplate();

    if (partIndex < 0 || partIndex >= (int) templ.parts.size()
        || templ.parts[(size_t) partIndex].kind != GenerativePart::Generative)
        return true;

    const auto scale = clampedWeights (rules.scale);
    const auto nextNote = clampedWeights (rules.nextNote);
    const auto harmony = clampedWeights (rules.harmony);
    const auto rhythm = clampedWeights (rules.rhythm);
    const bool scaleIsDefault = rules.scaleIsDefault || scale == GenerativeTemplate::defaultScaleRule (templ.mode);

    // The audio block draws from these tables without suspension; holding its callback lock for
    // the copy means no decision ever reads a table half old and half new, and no block is lost.
    const juce::ScopedLock sl (siblings.audioProcessor.getCallbackLock());
    auto& part = templ.parts[(size_t) partIndex];
    part.scaleRule = scale;
    part.scaleRuleIsDefault = scaleIsDefault;
    part.nextNoteRule = nextNote;
    part.harmonyRule = harmony;
    part.rhythmRule = rhythm;
    return true;
}

//==============================================================================
std::vector<DrumLane> LiveTemplateEdits::drumLanesForKit (const std::vector<DrumLane>& existing,
                                                          const std::vector<int>& kitKeys)
{
    std::vector<DrumLane> lanes;
    lanes.reserve (kitKeys.size());

    for (const int key : kitKeys)
    {
        const auto found = std::find_if (existing.begin(), existing.end(), [key] (const DrumLane& lane) { return lane.key == key; });
        lanes.push_back (found != existing.end() ? *found : defaultLaneFor (key));
    }

    std::sort (lanes.begin(), lanes.end(), [] (const DrumLane& a, const DrumLane& b) { return a.key < b.key; });
    return lanes;
}

bool LiveTemplateEdits::syncDrumLanesToInstrument()
{
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;

    if (parts.empty())
        return false;

    const int partIndex = siblings.parameterMirror.getSelectedPartIndex();
    const auto& part = parts[(size_t) partIndex];
    const int channel = part.midiChannel;

    if (part.kind != GenerativePart::Drum || ! SamplerEngine::isValidChannel (channel))
        return false;

    std::array<bool, 128> kitKey {};

    for (int i = 0; i < siblings.samplerEngine.synth.getNumSounds(); ++i)
    {
        const auto sound = siblings.samplerEngine.synth.getSound (i);
        const auto* samplerSound = dynamic_cast<const SamplerSound*> (sound.get());

        if (samplerSound == nullptr || samplerSound->midiChannel != channel)
            continue;

        const int low = juce::jmax (0, samplerSound->zone.loNote);
        const int high = juce::jmin (127, samplerSound->zone.hiNote);

        for (int key = low; key <= high; ++key)
            kitKey[(size_t) key] = true;
    }

    std::vector<int> kitKeys;

    for (int key = 0; key < 128; ++key)
        if (kitKey[(size_t) key])
            kitKeys.push_back (key);

    if (kitKeys.empty() || (int) kitKeys.size() > maxKitKeys)
        return false;

    if (part.drumLanes.empty())
    {
        setDrumLanes (partIndex, starterLanesFor (kitKeys));
        return false;
    }

    auto lanes = drumLanesForKit (part.drumLanes, kitKeys);

    if (lanes == part.drumLanes)
        return false;

    setDrumLanes (partIndex, std::move (lanes));
    return true;
}

void LiveTemplateEdits::snapPartRangeToInstrument()
{
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;

    if (parts.empty())
        return;

    const auto& part = parts[(size_t) siblings.parameterMirror.getSelectedPartIndex()];
    const int channel = part.midiChannel;

    if (part.kind == GenerativePart::MidiImport || ! part.rangeFollowsInstrument || ! SamplerEngine::isValidChannel (channel))
        return;

    int low = siblings.samplerEngine.getChannel (channel).instrumentRangeLow;
    int high = siblings.samplerEngine.getChannel (channel).instrumentRangeHigh;

    // Without a declared range the zones on the channel tell what the instrument covers.
    if (low < 0 || high < low)
    {
        low = 127;
        high = 0;
        bool anySound = false;

        for (int i = 0; i < siblings.samplerEngine.synth.getNumSounds(); ++i)
        {
            const auto sound = siblings.samplerEngine.synth.getSound (i);
            const auto* samplerSound = dynamic_cast<const SamplerSound*> (sound.get());

            if (samplerSound == nullptr || samplerSound->midiChannel != channel)
                continue;

            anySound = true;
            low = juce::jmin (low, samplerSound->zone.loNote);
            high = juce::jmax (high, samplerSound->zone.hiNote);
        }

        if (! anySound)
            return;
    }

    // An instrument playable on every key leaves the range the user chose alone.
    if (low <= 0 && high >= 127)
        return;

    siblings.parameterMirror.writeParameter (ParamIDs::generativePitchRangeLow, (float) low);
    siblings.parameterMirror.writeParameter (ParamIDs::generativePitchRangeHigh, (float) high);
}

int LiveTemplateEdits::getSelectedChannel() const
{
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;
    return parts.empty() ? 1 : parts[(size_t) siblings.parameterMirror.getSelectedPartIndex()].midiChannel;
}

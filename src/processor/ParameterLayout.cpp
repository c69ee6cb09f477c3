/*
 * Builds the whole parameter list in three steps: it lists the parameters that show no part
 * setting, makes one parameter for each part-settings row that names an ID, and merges the two
 * into a single order. The small add functions each append one parameter of one kind, and both
 * sources go through them, so IDs and version hints are formed alike. Position in the final list
 * is the parameter's index, which makes the order of the calls in create() as significant as their
 * contents.
 */
#include "processor/ParameterLayout.h"

#include "model/ModelNames.h"
#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

#include <iterator>
#include <memory>
#include <vector>

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// The second value is JUCE's version hint. It has to be above 0, and Audio Unit builds use it when
// ordering parameters, so changing it for existing parameters can disturb what hosts have stored.
juce::ParameterID idFor (const juce::String& id)
{
    return { id, 1 };
}

// Both float forms below end here; they differ only in the range they hand over.
void addFloat (Parameters& list, const juce::String& id, const juce::String& name,
               juce::NormalisableRange<float> range, float defaultValue, const juce::String& label = {})
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (idFor (id), name, range, defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addLinear (Parameters& list, const juce::String& id, const juce::String& name,
                float start, float end, float defaultValue, const juce::String& label = {})
{
    // A range given only its two ends has no step and no skew, so the value is continuous and the
    // control's midpoint is the middle of the range.
    addFloat (list, id, name, { start, end }, defaultValue, label);
}

void addSkewed (Parameters& list, const juce::String& id, const juce::String& name,
                float start, float end, float skew, float defaultValue, const juce::String& label = {})
{
    // The 0 is the step size, meaning continuous; it has to be written out because the skew comes
    // after it. A skew below 1 gives the low end of the range more of the control's travel.
    addFloat (list, id, name, { start, end, 0.0f, skew }, defaultValue, label);
}

// Both limits are included in the range.
void addInt (Parameters& list, const juce::String& id, const juce::String& name, int minimum, int maximum, int defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterInt> (idFor (id), name, minimum, maximum, defaultValue));
}

// Takes no default: a switch made here starts off.
void addBool (Parameters& list, const juce::String& id, const juce::String& name)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (idFor (id), name, false));
}

void addChoice (Parameters& list, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (idFor (id), name, choices, defaultIndex));
}

// N is deduced from the array itself, so the count follows when a name is added. It accepts a real
// array only; a pointer to names does not compile.
template <size_t N>
juce::StringArray namesOf (const char* const (&names)[N])
{
    return juce::StringArray (names, (int) N);
}

/** The parameter that shows a part setting, made from its row's shape. */
std::unique_ptr<juce::RangedAudioParameter> partParameter (const char* id, const PartParameterShape& shape)
{
    using Kind = PartParameterShape::Kind;
    // A list for a single parameter, so that the same add functions serve the rows too.
    Parameters one;

    switch (shape.kind)
    {
        case Kind::floating:
            addSkewed (one, id, shape.name, shape.minimum, shape.maximum, shape.skew, shape.defaultValue, shape.label);
            break;
        case Kind::integer:
            // The shape's numbers are cut to whole numbers here, dropping any fraction.
            addInt (one, id, shape.name, (int) shape.minimum, (int) shape.maximum, (int) shape.defaultValue);
            break;
        case Kind::toggle:
            addBool (one, id, shape.name);
            break;
        case Kind::choice:
        {
            juce::StringArray choices;

            // Names are added in index order, so the stored choice index is the number the row's
            // own naming function takes.
            for (int i = 0; i < shape.numChoices; ++i)
                choices.add (shape.choiceName (i));

            addChoice (one, id, shape.name, choices, (int) shape.defaultValue);
            break;
        }
    }

    // Relies on the switch having added exactly one parameter. A new kind without a case would
    // leave the list empty, and front() on an empty vector is undefined.
    return std::move (one.front());
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    using namespace ParamIDs;

    // The parameters that show no part setting, in their order; the part settings' parameters
    // take the places their rows name, and these fill the places between them.
    Parameters others;
    const auto syncDivisions = namesOf (syncDivisionNames);

    // These calls fill the gaps between the part settings in the order written, so inserting or
    // moving one shifts the index of those after it.
    addLinear (others, masterGain, "Master Gain", -100.0f, 12.0f, 0.0f, "dB");
    addLinear (others, generativeFilterCutoffAutomationChance, "Gen. Filter Cutoff Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (others, generativeFilterResonanceAutomationChance, "Gen. Filter Resonance Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (others, generativeVolumeAutomationChance, "Gen. Volume Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (others, generativePanAutomationChance, "Gen. Pan Automation %", 0.0f, 1.0f, 0.0f);
    addInt (others, generativeSelectedPart, "Gen. Selected Part", 1, 15, 1);
    addChoice (others, generativeKeyRoot, "Gen. Key Root", namesOf (pitchClassNames), 0);
    addChoice (others, generativeKeyMode, "Gen. Key Mode", namesOf (modeNames), 0);
    addLinear (others, generativeTempo, "Gen. Tempo", 20.0f, 300.0f, 120.0f, "BPM");
    // The default is an index: 2 picks "4/4". Saved values depend on this order as well.
    addChoice (others, generativeMeter, "Gen. Meter", { "2/4", "3/4", "4/4", "5/8", "6/8", "7/8", "9/8" }, 2);
    addBool (others, metronomeEnabled, "Metronome");
    addBool (others, syncToHostTransport, "Start/Stop With DAW");
    addLinear (others, metronomeGain, "Metronome Volume", -100.0f, 12.0f, 0.0f, "dB");
    addBool (others, generativeChorusEnabled, "Chorus On");
    addChoice (others, generativeChorusType, "Chorus Type", namesOf (modulationTypeNames), 0);
    // With skew 0.3 the midpoint of the control gives 0.05 + 19.95 x 0.5^(1/0.3), about 2.03 Hz,
    // where a linear range would give about 10 Hz.
    addSkewed (others, generativeChorusRate, "Chorus Rate", 0.05f, 20.0f, 0.3f, 1.0f, "Hz");
    addLinear (others, generativeChorusDepth, "Chorus Depth", 0.0f, 1.0f, 0.25f);
    addLinear (others, generativeChorusMix, "Chorus Mix", 0.0f, 1.0f, 0.5f);
    addBool (others, generativeChorusSyncEnabled, "Chorus Sync");
    // Index 8 is the ninth name, so the division list must keep at least nine entries.
    addChoice (others, generativeChorusSyncDivision, "Chorus Sync Division", syncDivisions, 8);
    addBool (others, generativeDelayEnabled, "Delay On");
    addChoice (others, generativeDelayType, "Delay Type", namesOf (delayTypeNames), 1);
    addSkewed (others, generativeDelayTime, "Delay Time", 12.0f, 2000.0f, 0.3f, 300.0f, "ms");
    addLinear (others, generativeDelayFeedback, "Delay Feedback", 0.0f, 1.0f, 0.35f);
    addLinear (others, generativeDelayMix, "Delay Mix", 0.0f, 1.0f, 0.3f);
    addBool (others, generativeDelaySyncEnabled, "Delay Sync");
    addChoice (others, generativeDelaySyncDivision, "Delay Sync Division", syncDivisions, 8);
    addBool (others, generativeReverbEnabled, "Reverb On");
    addChoice (others, generativeReverbType, "Reverb Type", namesOf (reverbTypeNames), 0);
    addLinear (others, generativeReverbRoomSize, "Reverb Room Size", 0.01f, 1.0f, 0.5f);
    addLinear (others, generativeReverbDamping, "Reverb Damping", 0.0f, 1.0f, 0.5f);
    addLinear (others, generativeReverbMix, "Reverb Mix", 0.0f, 1.0f, 0.33f);
    addBool (others, generativeReverbDiffuseSharp, "Reverb Diffuse Sharp");
    addBool (others, generativeReverbBeforeDelay, "Reverb Before Delay");
    addBool (others, generativeReverbFreeze, "Reverb Freeze");

    // In placed, the index is the final position and a null pointer marks a gap; unplaced collects
    // the rows that name no position.
    Parameters placed, unplaced;

    PartSettingsTable::visitRows ([&] (const auto& setting)
    {
        // A row without an ID makes no parameter. ParameterValueTable still stores an entry for
        // it, because it addresses rows by their index.
        if (setting.parameterId == nullptr)
            return;

        // A negative position wraps to a huge number here, which is harmless only because the
        // branch below returns before it is used.
        const auto position = (size_t) setting.parameterShape.position;

        if (setting.parameterShape.position < 0)
        {
            unplaced.push_back (partParameter (setting.parameterId, setting.parameterShape));
            return;
        }

        // Rows may name their places in any order, so the list grows on demand. A first row at
        // position 5 makes six slots, with 0 to 4 null until something fills them.
        if (placed.size() <= position)
            placed.resize (position + 1);

        jassert (placed[position] == nullptr); // two rows name one place
        placed[position] = partParameter (setting.parameterId, setting.parameterShape);
    });

    Parameters p;
    // Counts the gaps as well, so it may reserve more than is needed but never too little.
    p.reserve (placed.size() + others.size() + unplaced.size());
    auto next = others.begin();

    for (auto& parameter : placed)
    {
        // With placed holding A, gap, B, gap and the others being x, y, z, the result is A, x, B,
        // y, and z follows after the loop. Once the others run out, a remaining gap is skipped and
        // later parameters move up by one, so the positions in the rows hold only while there are
        // enough others to fill every gap.
        if (parameter == nullptr && next != others.end())
            p.push_back (std::move (*next++));
        else if (parameter != nullptr)
            p.push_back (std::move (parameter));
    }

    // Appends the others that found no gap, still in their listed order.
    std::move (next, others.end(), std::back_inserter (p));
    // Rows with a negative position come last, in row order, so they do not shift any parameter
    // before them.
    std::move (unplaced.begin(), unplaced.end(), std::back_inserter (p));

    // The layout takes the parameters out of the range, leaving p with empty pointers.
    return { p.begin(), p.end() };
}

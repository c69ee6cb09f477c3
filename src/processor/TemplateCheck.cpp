/*
 * Looks through a template for settings that would leave a part silent, change it on selection or
 * waste processing, and words each as a finding. gather first copies the template, the MIDI
 * imports, the mutes, the instruments' key ranges and the knob ranges into one Inputs value, and
 * run then works from that copy. run expands it into situations, the live settings followed by one
 * per named state, and checks each part in them. What a check finds in a situation is pooled by
 * subject and text, so the pool has to be merged before the list is taken, problems first.
 */
#include "processor/TemplateCheck.h"

#include "engine/GenerativeEngine.h"
#include "engine/MidiEmptyMeasures.h"
#include "model/ModelNames.h"
#include "model/PartSettingsTable.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateSettings.h"
#include "processor/NamedStates.h"
#include "sampler/SamplerEngine.h"
#include "processor/ParamIDs.h"
#include "sampler/SampleNameReader.h"
#include "sampler/SamplerSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
//==============================================================================
// The knobs whose range a part's value may have left: a template file or a named state can hold
// any number, and selecting the part snaps the value into its knob, which changes the part.

struct Knob
{
    const char* label;
    // The key under which gather stores the knob's range and checkKnobs looks it up again.
    juce::String parameterId;
    // Reads the value from whichever part it is handed, live or rebuilt from a state, widened to
    // double so that int and float settings share one type.
    std::function<double (const GenerativePart&)> read;
};

/** A knob of a part setting, its parameter taken from the part settings table. */
template <typename Field>
Knob settingKnob (const char* label, Field GenerativePart::* member)
{
    Knob knob { label, {}, [member] (const GenerativePart& part) { return (double) (part.*member); } };
    // The id is filled in by the row that belongs to this member; a member without a row leaves it
    // empty, which the assertion below reports in a debug build.
    PartSettingsTable::visitRowOf (member, [&knob] (const PartSettingRow<Field>& row) { knob.parameterId = row.parameterId; });
    jassert (knob.parameterId.isNotEmpty());
    return knob;
}

// Builds a knob for a value inside the part's nested effect settings. The caller passes the
// parameter id here, where settingKnob looks it up from the member.
Knob effectKnob (const char* label, const juce::String& parameterId, float EffectSettings::* member)
{
    return { label, parameterId, [member] (const GenerativePart& part) { return (double) (part.effects.*member); } };
}

// The table is built on the first call and then shared: gather walks it to fetch the ranges and
// checkKnobs to compare the values, so a knob added here reaches both. Its order is also the order
// in which a part's knob findings are recorded.
const std::vector<Knob>& knobs()
{
    using P = GenerativePart;
    using E = EffectSettings;

    static const std::vector<Knob> table {
        settingKnob ("Pitch Range Low", &P::pitchRangeLow),
        settingKnob ("Pitch Range High", &P::pitchRangeHigh),
        settingKnob ("Rest", &P::restProbability),
        settingKnob ("Phrase Length", &P::phraseLength),
        settingKnob ("Run %", &P::runProbability),
        settingKnob ("Articulation", &P::articulation),
        settingKnob ("Micro Delay", &P::microDelayMs),
        settingKnob ("Attack", &P::attack),
        settingKnob ("Decay", &P::decay),
        settingKnob ("Sustain", &P::sustain),
        settingKnob ("Release", &P::release),
        settingKnob ("Volume (dB)", &P::gainDb),
        settingKnob ("Pan", &P::pan),
        settingKnob ("Velocity Min", &P::velocityMin),
        settingKnob ("Velocity Max", &P::velocityMax),
        settingKnob ("Cutoff (Hz)", &P::filterCutoff),
        settingKnob ("Resonance", &P::filterResonance),
        settingKnob ("Glide", &P::glideAmount),
        settingKnob ("Arrange: Enter At (measure)", &P::arrangeEnterMeasure),
        settingKnob ("Arrange: Play For (measures)", &P::arrangeLengthMeasures),
        settingKnob ("Arrange: Rest For (measures)", &P::arrangeRestMeasures),
        settingKnob ("MIDI Play %", &P::midiPlayPercent),
        settingKnob ("MIDI Articulation", &P::midiArticulation),
        settingKnob ("MIDI Velocity Min", &P::midiVelocityMin),
        settingKnob ("MIDI Velocity Max", &P::midiVelocityMax),
        settingKnob ("MIDI Octave Shift", &P::midiOctaveShift),
        settingKnob ("Look Ahead %", &P::lookAheadProbability),
        effectKnob ("Reverb Room Size", ParamIDs::generativeReverbRoomSize, &E::reverbRoomSize),
        effectKnob ("Reverb Damping", ParamIDs::generativeReverbDamping, &E::reverbDamping),
        effectKnob ("Reverb Mix", ParamIDs::generativeReverbMix, &E::reverbMix),
        effectKnob ("Delay Time (ms)", ParamIDs::generativeDelayTime, &E::delayTimeMs),
        effectKnob ("Delay Feedback", ParamIDs::generativeDelayFeedback, &E::delayFeedback),
        effectKnob ("Delay Mix", ParamIDs::generativeDelayMix, &E::delayMix),
        effectKnob ("Chorus Rate", ParamIDs::generativeChorusRate, &E::chorusRate),
        effectKnob ("Chorus Depth", ParamIDs::generativeChorusDepth, &E::chorusDepth),
        effectKnob ("Chorus Mix", ParamIDs::generativeChorusMix, &E::chorusMix),
    };

    return table;
}

//==============================================================================
// Texts.

const juce::String mutedEverywhere (" It is muted in every state, so you would not hear the difference.");

/** A part's name as the findings show it: "Part 3", or "Part 3 (Bass)" for a name of its own. */
juce::String partLabel (const GenerativePart& part, int index)
{
    // The index counts from 0 and the label from 1, so index 2 reads "Part 3".
    juce::String label ("Part " + juce::String (index + 1));

    if (! GenerativeEngine::isDefaultPartName (part.name))
        label << " (" << part.name << ")";

    return label;
}

/** "s" after a count other than one. */
juce::String plural (int count)
{
    return count != 1 ? "s" : "";
}

int pitchClass (int pitch) noexcept
{
    // The % operator keeps the sign of a negative pitch, so 12 is added and the remainder taken
    // again: -1 gives -1, then 11, while 24 gives 0 both times.
    return ((pitch % 12) + 12) % 12;
}

juce::String keyText (int key, int mode)
{
    // Qualified: a file compiled in the same group may hold a table of the same name.
    return juce::String (::pitchClassNames[pitchClass (key)]) + " " + ::modeNames[juce::jlimit (0, ::numModes - 1, mode)];
}

//==============================================================================
// Situations: the live settings and every named state, each a full set of parts.

constexpr float silentDb = -99.5f;

// The parts and the audible flags run parallel to the template's part list, so index i means the
// same part in every situation. run depends on this when it indexes them without a check.
struct Situation
{
    // Empty for the live settings of a template without named states; findings from such a
    // situation carry no state name.
    juce::String name;
    int key = 0;
    int mode = 0;
    std::vector<GenerativePart> parts;
    std::vector<bool> audible;
};

/** The key and mode a plan starts in: its first change when it is on and has one. */
void startingKey (const GenerativeTemplate::KeyScalePlan& plan, int& key, int& mode)
{
    // Key and mode are left as they were when the plan is off or empty, so the caller has to store
    // the plain key and mode before calling.
    if (plan.keyScaleScheduleEnabled && ! plan.keyScaleChanges.empty())
    {
        key = plan.keyScaleChanges.front().root;
        mode = (int) plan.keyScaleChanges.front().mode;
    }
}

Situation liveSituation (const TemplateCheck::Inputs& in)
{
    const auto& t = in.live;
    Situation live;
    live.key = t.key;
    live.mode = (int) t.mode;
    startingKey (t.keyScalePlan, live.key, live.mode);
    live.parts = t.parts;
    live.audible.assign (t.parts.size(), true);

    // Without named states a part's mute and level are the user's mix of the moment, not part of
    // what the template plays, so only a template with states counts them.
    if (! t.states.empty())
    {
        // The live settings go by the recorded state's name, or the first state's when none is
        // recorded. A finding that holds both live and in that state therefore names it once.
        live.name = in.recordedStateName.isNotEmpty() ? in.recordedStateName : t.states.front().name;

        // A part counts as audible when it is not muted and its gain is above silentDb: -99 dB is
        // heard, -100 dB is not. A part past the end of the mute list is judged by its gain alone.
        for (size_t i = 0; i < t.parts.size(); ++i)
            live.audible[i] = i < in.muted.size() && in.muted[i] ? false : t.parts[i].gainDb > silentDb;
    }

    return live;
}

// Rebuilds the parts as they would be with the state selected, by laying the state's values over a
// copy of the live parts. Whatever the state does not hold keeps its live value.
Situation stateSituation (const GenerativeTemplate& t, const GenerativeTemplate::TemplateState& state)
{
    Situation s;
    s.name = state.name;
    s.key = state.key;
    s.mode = (int) state.mode;
    startingKey (state.keyScalePlan, s.key, s.mode);
    s.parts = t.parts;
    s.audible.assign (t.parts.size(), true);

    // A state may list fewer or more parts than the template has. Parts without an entry stay as
    // they are live and count as audible, and surplus entries are ignored.
    for (size_t i = 0; i < juce::jmin (s.parts.size(), state.parts.size()); ++i)
    {
        const auto& setting = state.parts[i];
        auto& part = s.parts[i];

        for (const auto& field : GenerativeTemplate::stateFields())
        {
            const auto value = setting.values.find (field.name);

            // A field the state did not store is skipped, not reset, so the live value shows
            // through.
            if (value != setting.values.end())
                field.set (part, value->second);
        }

        // Set after the field loop, so the state's own volume decides even if one of the fields
        // wrote a gain.
        part.gainDb = setting.volumeDb;
        s.audible[i] = ! setting.muted && setting.volumeDb > silentDb;
    }

    return s;
}

std::vector<Situation> situationsOf (const TemplateCheck::Inputs& in)
{
    // The live settings come first, which makes the list non-empty and lets them settle the kind
    // of a finding that several situations share.
    std::vector<Situation> situations { liveSituation (in) };

    for (const auto& state : in.live.states)
        situations.push_back (stateSituation (in.live, state));

    return situations;
}

//==============================================================================
/** A finding of one situation, before the situations are merged: the same subject and text found
    in several situations becomes one finding that names them. */
struct Raw
{
    bool isProblem = false;
    juce::String subject;
    juce::String text;
    // Each name appears once, and unnamed situations add nothing, so the list can be empty for a
    // valid finding.
    juce::StringArray stateNames;
};

// Collects findings by two routes. add puts one straight into the result, for what does not depend
// on a state; noteInSituation pools them until mergeSituations moves them over. take returns the
// result alone, so anything still pooled at that point would be lost. The situations are held by
// reference and must outlive this object.
class Findings
{
public:
    explicit Findings (const std::vector<Situation>& s) : situations (s) {}

    void add (bool isProblem, const juce::String& subject, const juce::String& text)
    {
        result.push_back ({ isProblem, subject, text });
    }

    /** Records a finding of one situation; the first kind given for a subject and text stays. */
    void noteInSituation (bool isProblem, const juce::String& subject, const juce::String& text, const Situation& situation)
    {
        // The whole text is compared, including the numbers in it: a knob at 1.5 in two states
        // makes one finding, but at 1.5 in one and 2 in the other it makes two.
        auto same = std::find_if (raws.begin(), raws.end(),
                                  [&] (const Raw& r) { return r.subject == subject && r.text == text; });

        if (same == raws.end())
        {
            raws.push_back ({ isProblem, subject, text, {} });
            // The iterator was the old end, and push_back may have moved the storage, so it is
            // fetched again before it is used.
            same = std::prev (raws.end());
        }

        if (situation.name.isNotEmpty())
            same->stateNames.addIfNotAlreadyThere (situation.name);
    }

    /** Turns the situations' findings into findings, naming the states where a finding holds in
        some of them only. */
    void mergeSituations (int numNamedStates)
    {
        for (const auto& raw : raws)
        {
            const int named = raw.stateNames.size();
            // States are named when a finding holds in some of them but not in all. With states A,
            // B and C, a finding noted live as A and again in state A has one name, 1 < 3, and
            // gets "(In state A.)"; one found in all three has 3 names and stays plain. With a
            // single state the test 1 < 1 fails, so nothing is added.
            const bool annotate = numNamedStates > 0 && named > 0 && named < (int) situations.size() && named < numNamedStates;

            add (raw.isProblem, raw.subject, annotate ? raw.text + " (In state " + raw.stateNames.joinIntoString (", ") + ".)"
                                                      : raw.text);
        }

        // Emptied so that a second merge would not add the same findings again.
        raws.clear();
    }

    /** The findings, every problem before every note, each group in the order it was found. */
    std::vector<TemplateCheckFinding> take()
    {
        // A stable partition is needed here, since an ordinary one may shuffle the findings within
        // each group.
        std::stable_partition (result.begin(), result.end(), [] (const TemplateCheckFinding& f) { return f.isProblem; });
        // A member is not moved on return by itself, hence the explicit move. It empties the
        // object, so this is the last call made on it.
        return std::move (result);
    }

private:
    const std::vector<Situation>& situations;
    std::vector<Raw> raws;
    std::vector<TemplateCheckFinding> result;
};

//==============================================================================
// The checks of one part.

void checkEmptyMeasures (Findings& findings, const juce::String& label, const ParsedMidiImport& import,
                         const GenerativeTemplate& t)
{
    // Measures are counted in the live template's meter. The file is the same in every state, so
    // the findings go in through add and not through the situations.
    const auto empty = MidiEmptyMeasures::of (import, t.meterNumerator, t.meterDenominator);

    if (! empty.measured)
        return;

    // With 2 empty measures in front the text suggests measure 3, because measures count from 1
    // and the first note then falls where it did before.
    if (empty.leading > 0)
        findings.add (true, label, "Its MIDI file starts with " + juce::String (empty.leading) + " empty measure" + plural (empty.leading)
                                       + ". Cut them off in your MIDI editor and set Arrange > Enter At to measure "
                                       + juce::String (empty.leading + 1)
                                       + " (plus wherever the part should come in): a MIDI file should start on its first note.");

    if (empty.trailing > 0)
        findings.add (true, label, "Its MIDI file ends with " + juce::String (empty.trailing) + " empty measure" + plural (empty.trailing)
                                       + ". Cut them off in your MIDI editor and use Arrange > Rest For for the pause: "
                                         "a MIDI file should end where its last note ends.");

    // A single empty measure inside the file is taken as an ordinary rest; from two in a row it is
    // mentioned, as a note and not as a problem.
    if (empty.longestGap >= 2)
        findings.add (false, label, "Its MIDI file has " + juce::String (empty.longestGap) + " empty measures in a row from measure "
                                        + juce::String (empty.longestGapStart)
                                        + ". If that is two themes in one file, export each theme as its own MIDI file"
                                          " and use Arrange to place them.");
}

void checkKnobs (Findings& findings, const juce::String& label, const GenerativePart& part, const Situation& situation,
                 const std::map<juce::String, TemplateCheck::KnobRange>& ranges)
{
    // Knob ranges are floats; the margin keeps a value that only differs in its last digits quiet.
    constexpr double margin = 0.000001;

    for (const auto& knob : knobs())
    {
        const auto range = ranges.find (knob.parameterId);

        // gather stores a range only for a parameter it found, so a knob without one cannot be
        // judged and is passed over.
        if (range == ranges.end())
            continue;

        const double v = knob.read (part);
        const auto [start, end] = range->second;

        // A value of 1.5 on a knob from 0 to 1 is reported with 1 as the place it moves to, while
        // 1.0000005 lies within the margin and is accepted.
        if (v < start - margin || v > end + margin)
            findings.noteInSituation (true, label, juce::String (knob.label) + " is " + TemplateCheck::knobValueText (v)
                                                       + ", but its knob only goes from " + TemplateCheck::knobValueText (start)
                                                       + " to " + TemplateCheck::knobValueText (end)
                                                       + ". Selecting this part moves it to "
                                                       + TemplateCheck::knobValueText (juce::jlimit (start, end, v))
                                                       + ", which changes how the part plays and marks the template unsaved.",
                                      situation);
    }
}

void checkPitchRange (Findings& findings, const juce::String& label, const GenerativePart& part, const Situation& situation,
                      const TemplateCheck::ChannelInstrument& instrument)
{
    // Only a generative part is judged by its pitch range here, and without a known instrument
    // range the low and high keys have no meaning.
    if (! instrument.rangeKnown || part.kind != GenerativePart::Generative)
        return;

    // One end outside is enough: a part from 36 to 84 on an instrument from 40 to 96 is reported
    // because 36 is below 40, although its top fits.
    if (part.pitchRangeLow < instrument.lowKey || part.pitchRangeHigh > instrument.highKey)
        findings.noteInSituation (false, label, "Its pitch range is " + SampleNameReader::noteName (part.pitchRangeLow) + " to "
                                                    + SampleNameReader::noteName (part.pitchRangeHigh)
                                                    + ", but the instrument only has samples from "
                                                    + SampleNameReader::noteName (instrument.lowKey) + " to "
                                                    + SampleNameReader::noteName (instrument.highKey) + ". Notes outside that are silent.",
                                  situation);
}

// Shifts every note of the file the way the replay would in this situation, then counts the notes
// beyond the instrument's keys and those outside the scale. The counts are part of the text, so
// states that lead to different counts give separate findings.
void checkMidiNotes (Findings& findings, const juce::String& label, const GenerativePart& part, const GenerativePart& livePart,
                     const Situation& situation, const ParsedMidiImport& import, const TemplateCheck::ChannelInstrument& instrument)
{
    if (part.kind != GenerativePart::MidiImport || import.notes.empty())
        return;

    // The replay moves the file into the key in force by the smaller way round: up to a tritone
    // up, or up to a fourth down.
    int transpose = pitchClass (situation.key - import.keyRoot);

    // A file in key 0 played in key 7 gives 7 and moves down 5 instead; played in key 6 it stays
    // at 6 up.
    if (transpose >= 7)
        transpose -= 12;

    // A shift of -1000 or lower is no real shift but stands for having none of its own, so the
    // live part's value is used in its place.
    const int octaves = part.midiOctaveShift <= -1000 ? livePart.midiOctaveShift : part.midiOctaveShift;
    const int shift = transpose + 12 * octaves;
    // The mode is limited first because a file or state can hold a number that names no mode.
    const auto scale = GenerativeTemplate::defaultScaleRule ((GenerativeTemplate::Mode) juce::jlimit (0, ::numModes - 1, situation.mode));
    const int total = (int) import.notes.size();
    int outsideSamples = 0;
    int outOfKey = 0;

    for (const auto& note : import.notes)
    {
        // A shifted note past either end is held at 0 or 127 and judged there: 125 moved up by 7
        // counts as 127.
        const int pitch = juce::jlimit (0, 127, note.note + shift);

        if (pitch < instrument.lowKey || pitch > instrument.highKey)
            ++outsideSamples;

        // The scale is indexed by distance from the key, not by absolute pitch: in key 7, pitch 66
        // is 59 above it, which is step 11. An entry of 0 or less means the step is not in the
        // scale.
        if (scale[(size_t) pitchClass (pitch - situation.key)] <= 0)
            ++outOfKey;
    }

    // The loop counts against the low and high keys even when they are unknown, so that count may
    // be used only when the range is known.
    if (instrument.rangeKnown && outsideSamples > 0)
        findings.noteInSituation (false, label, juce::String (outsideSamples) + " of its " + juce::String (total)
                                                    + " MIDI notes are outside the instrument's samples ("
                                                    + SampleNameReader::noteName (instrument.lowKey) + " to "
                                                    + SampleNameReader::noteName (instrument.highKey) + ") and are silent. Try the Octave Shift.",
                                  situation);

    // With Snap To Scale on, the count leads to no finding. This test does not need the
    // instrument's range, so it also runs when that is unknown.
    if (outOfKey > 0 && ! part.midiSnapToScale)
        findings.noteInSituation (false, label, juce::String (outOfKey) + " of its " + juce::String (total) + " MIDI notes are not in "
                                                    + keyText (situation.key, situation.mode) + " and Snap To Scale is off.",
                                  situation);
}

//==============================================================================
// Effects that every part runs alike, which the master chain could run once.

juce::String signatureValue (bool value)  { return value ? "1" : "0"; }
// effectSignature picks among these overloads by the type of each field it visits.
juce::String signatureValue (int value)   { return juce::String (value); }

juce::String signatureValue (float value)
{
    // Six significant digits: values a file rounds differently still count as the same.
    char text[64];
    // 0.3333333 and 0.33333334 both come out as 0.333333, so the two compare equal.
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

/** Whether the effect named by word ("reverb", "delay", "chorus") is on, and the signature of its
    settings, each value after a "|". */
bool effectSignature (const EffectSettings& effects, const juce::String& word, juce::String& signature)
{
    // The key of the on/off field is made from the word, for example "reverbEnabled".
    const auto switchKey = word + "Enabled";
    bool on = false;

    EffectSettings::visitFields ([&] (const char* key, EffectSettings::Kind, auto member)
    {
        // The switch is tested before the prefix, since its key starts with the word too; this
        // keeps it out of the signature. The cast to bool is there because this branch is compiled
        // for every field type, not just for the switch.
        if (switchKey == key)
            on = static_cast<bool> (effects.*member);
        else if (juce::String (key).startsWith (word))
            signature << "|" << signatureValue (effects.*member);
    });

    return on;
}

// Compares the live template's parts only; values that differ in a named state are not looked at.
// The finding is a note, as nothing plays wrongly.
void checkSharedEffects (Findings& findings, const GenerativeTemplate& t)
{
    if (t.parts.size() < 2)
        return;

    for (const juce::String word : { "reverb", "delay", "chorus" })
    {
        juce::String master;

        // When the master already runs this effect, there is nothing to suggest and the next word
        // is tried.
        if (effectSignature (t.masterEffectSettings, word, master))
            continue;

        juce::String first;
        // Starts out as whether the first part has the effect on, so the loop below does not run
        // at all when it is off there.
        bool same = effectSignature (t.parts.front().effects, word, first);

        for (size_t i = 1; same && i < t.parts.size(); ++i)
        {
            juce::String signature;
            // effectSignature appends to the text it is given, so each part gets a fresh one. It
            // stands left of the && because the text must be filled before it is compared.
            same = effectSignature (t.parts[i].effects, word, signature) && signature == first;
        }

        if (same)
            findings.add (false, "Whole template", "All " + juce::String ((int) t.parts.size()) + " parts have the same " + word
                                                       + " settings. The master " + word + " (Master FX) can do it once for all of them "
                                                       "instead: it sounds the same and uses less processing.");
    }
}
} // namespace

//==============================================================================
juce::String TemplateCheck::knobValueText (double value)
{
    // Large enough for any double in this format: a sign, up to 309 digits, the point and three
    // decimals.
    char digits[512];
    std::snprintf (digits, sizeof (digits), "%.3f", value);
    juce::String text (digits);

    // Zeros go first and the point second: 12.500 becomes 12.5, and 100.000 becomes 100, since the
    // point stops the first trim from reaching the zeros of the whole number.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative value such as -0.0004 prints as -0.000 and is trimmed to -0, which is shown
    // as 0.
    return text == "-0" ? juce::String ("0") : text;
}

TemplateCheck::Inputs TemplateCheck::gather (const LiveTemplateSettings& liveTemplate, const ChannelInstruments& channelInstruments,
                                             const NamedStates& namedStates,
                                             const SamplerEngine& samplerEngine, const GenerativeEngine& generativeEngine,
                                             const juce::AudioProcessorValueTreeState& parameters)
{
    Inputs in;
    in.live = liveTemplate.copyLiveTemplate();
    in.imports = generativeEngine.getMidiImports();
    in.recordedStateName = namedStates.getRecordedStateName();

    // Mutes are indexed by part from 0, whereas the channels below are indexed from 1.
    for (size_t i = 0; i < in.muted.size(); ++i)
        in.muted[i] = generativeEngine.isPartMuted ((int) i);

    const auto& sampler = samplerEngine;

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        const auto& record = sampler.getChannel (channel);
        auto& instrument = in.channels[(size_t) channel];
        instrument.missingFile = channelInstruments.getMissingInstrumentFile (channel);
        instrument.loaded = record.instrumentLoaded;

        // A negative low key marks an instrument that declares no range; its channel is left for
        // the sound loop further down.
        if (record.instrumentRangeLow >= 0)
        {
            instrument.rangeKnown = true;
            instrument.lowKey = record.instrumentRangeLow;
            instrument.highKey = record.instrumentRangeHigh;
        }
    }

    // An instrument that declares no range has samples wherever its sounds are.
    std::array<bool, 17> declared {};

    // Recorded before the sound loop, because that loop sets rangeKnown itself. Testing rangeKnown
    // there would make a channel's first sound shut out all its later ones.
    for (size_t channel = 1; channel < declared.size(); ++channel)
        declared[channel] = in.channels[channel].rangeKnown;

    for (int i = 0; i < sampler.synth.getNumSounds(); ++i)
    {
        const auto sound = sampler.synth.getSound (i);   // keeps the sound alive while it is read
        const auto* samplerSound = dynamic_cast<const SamplerSound*> (sound.get());

        // The channel is checked before it is used as an index, and a declared range is kept as it
        // is, not widened by the sounds.
        if (samplerSound == nullptr || ! SamplerEngine::isValidChannel (samplerSound->midiChannel)
            || declared[(size_t) samplerSound->midiChannel])
            continue;

        auto& instrument = in.channels[(size_t) samplerSound->midiChannel];
        const auto& zone = samplerSound->zone;
        // The first sound sets the range and later ones widen it: zones 36 to 47 and 60 to 72 end
        // up as 36 to 72.
        instrument.lowKey = instrument.rangeKnown ? juce::jmin (instrument.lowKey, zone.loNote) : zone.loNote;
        instrument.highKey = instrument.rangeKnown ? juce::jmax (instrument.highKey, zone.hiNote) : zone.hiNote;
        instrument.rangeKnown = true;
    }

    for (const auto& knob : knobs())
        if (const auto* parameter = parameters.getParameter (knob.parameterId))
            in.knobRanges[knob.parameterId] = { parameter->getNormalisableRange().start, parameter->getNormalisableRange().end };

    return in;
}

std::vector<TemplateCheckFinding> TemplateCheck::run (const Inputs& in)
{
    const auto& t = in.live;

    if (t.parts.empty())
        return {};

    // Declared before the findings, which keep a reference to this list; it must not be changed or
    // moved while they are in use.
    const auto situations = situationsOf (in);
    Findings findings (situations);

    for (int i = 0; i < (int) t.parts.size(); ++i)
    {
        const auto& livePart = t.parts[(size_t) i];
        const auto label = partLabel (livePart, i);
        // One situation in which the part is audible is enough. The result also sets the kind of
        // the instrument findings: a problem when the part can be heard, otherwise a note with the
        // suffix that explains why.
        const bool heard = std::any_of (situations.begin(), situations.end(),
                                        [i] (const Situation& s) { return s.audible[(size_t) i]; });
        const auto suffix = heard ? juce::String() : mutedEverywhere;

        // Part i plays on channel i + 1; the sampler has no channel for a part past the sixteenth.
        const bool hasChannel = i < SamplerEngine::numChannels;
        const ChannelInstrument noChannel;
        const auto& instrument = hasChannel ? in.channels[(size_t) i + 1] : noChannel;
        const bool usable = hasChannel && instrument.missingFile.isEmpty() && instrument.loaded;

        // The missing file is tested first, so a part gets one of these two findings and not both
        // for the same silence.
        if (instrument.missingFile.isNotEmpty())
            findings.add (heard, label, "Its instrument could not be found ("
                                            + juce::File::createFileWithoutCheckingPath (instrument.missingFile).getFileName()
                                            + "), so the part is silent." + suffix);
        else if (! usable)
            findings.add (heard, label, "It has no instrument loaded, so it is silent." + suffix);

        // The list of imports may be shorter than the list of parts; a part beyond its end gets a
        // null pointer, and the MIDI checks are skipped.
        const auto* import = i < (int) in.imports.size() ? &in.imports[(size_t) i] : nullptr;

        if (heard && livePart.kind == GenerativePart::MidiImport && import != nullptr)
            checkEmptyMeasures (findings, label, *import, t);

        for (const auto& situation : situations)
        {
            const auto& part = situation.parts[(size_t) i];
            // Runs before the audibility test, because selecting a part moves its knobs whether or
            // not the part is heard.
            checkKnobs (findings, label, part, situation, in.knobRanges);

            // Without a usable instrument the silence has already been reported, and a part muted
            // here has no notes to miss, so the note checks are left out.
            if (! usable || ! situation.audible[(size_t) i])
                continue;

            checkPitchRange (findings, label, part, situation, instrument);

            // The live part goes along as well, to supply the octave shift where the situation's
            // part has none of its own.
            if (import != nullptr)
                checkMidiNotes (findings, label, part, livePart, situation, *import, instrument);
        }
    }

    // The pooled findings have to be merged before take. The shared effects come after them, so
    // that note about the whole template follows the notes about single parts.
    findings.mergeSituations ((int) t.states.size());
    checkSharedEffects (findings, t);
    return findings.take();
}


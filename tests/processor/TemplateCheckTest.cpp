/*
 * Runs the template check on a live processor and compares its complete list of findings, as text,
 * with the expected one. A test builds a GenerativeTemplate, makes it live either through a file
 * or directly, adds instruments and MIDI notes where needed, then calls check(), which turns each
 * finding into one line. Because whole lists are compared, a test fails on an extra finding and on
 * a changed order as well as on a missing one. The order of setup matters: the template comes
 * first, since instruments and imports are then placed on the parts and channels it defines.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/TemplateCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace orvo::test;

// Named, not anonymous: test files are compiled in groups, where helpers of the same name in two
// anonymous namespaces would collide.
namespace template_check_test
{
using TemplateState = GenerativeTemplate::TemplateState;
using PartSetting = TemplateState::PartSetting;

/** A finding as one line, "P | subject | text" for a problem and "N | ..." for a note, so that a
    failure shows the whole list side by side with the expected one. */
std::vector<std::string> lines (const std::vector<TemplateCheckFinding>& findings)
{
    std::vector<std::string> result;

    // The findings stay in the order in which the check returned them, so comparing the result
    // also pins that order.
    for (const auto& f : findings)
        result.push_back ((f.isProblem ? "P | " : "N | ") + f.subject.toStdString() + " | " + f.text.toStdString());

    return result;
}

// Both helpers must build exactly the layout that lines() produces, separators included, or no
// expected line could ever match.
std::string problem (const juce::String& subject, const juce::String& text) { return ("P | " + subject + " | " + text).toStdString(); }
std::string note (const juce::String& subject, const juce::String& text)    { return ("N | " + subject + " | " + text).toStdString(); }

/** The text of a value outside its knob's range. */
juce::String knobText (const juce::String& label, const juce::String& value, const juce::String& start, const juce::String& end,
                       const juce::String& movedTo)
{
    // Limits and values are passed as finished text, so an expectation also pins how the check
    // rounds and prints numbers.
    return label + " is " + value + ", but its knob only goes from " + start + " to " + end + ". Selecting this part moves it to "
           + movedTo + ", which changes how the part plays and marks the template unsaved.";
}

// Fits values above the range only, because the place the knob moves to is fixed at its upper end,
// 1.
juce::String restText (const juce::String& value) { return knobText ("Rest", value, "0", "1", "1"); }

const juce::String noInstrument ("It has no instrument loaded, so it is silent.");
// Starts with a space because it is appended directly to another finding's sentence.
const juce::String mutedSuffix (" It is muted in every state, so you would not hear the difference.");

// The settings are matched to the template's parts by position: the first entry belongs to part 1,
// the second to part 2, and so on. A test therefore lists one entry for each part, even where a
// part has nothing special.
TemplateState stateOf (const juce::String& name, std::vector<PartSetting> settings)
{
    TemplateState state;
    state.name = name;
    state.parts = std::move (settings);
    return state;
}

// The map is keyed by setting name, such as "restProbability". A name that is left out has no
// value in the state, which is different from storing the default: the part then plays its live
// value.
PartSetting settingOf (bool muted, std::map<juce::String, double> values = {})
{
    PartSetting setting;
    setting.muted = muted;
    setting.values = std::move (values);
    return setting;
}

/** Notes of a MIDI file in beats: { start, length, pitch }. */
ParsedMidiImport importOf (std::vector<ParsedMidiNote> notes, double lengthBeats, int keyRoot = 0, bool minor = false)
{
    // With the default arguments the file is in C major, so a template in key 0 plays its notes at
    // their written pitch.
    ParsedMidiImport import;
    import.notes = std::move (notes);
    import.lengthBeats = lengthBeats;
    import.keyRoot = keyRoot;
    import.isMinor = minor;
    return import;
}

ParsedMidiNote noteAt (double start, double length, int pitch = 60)
{
    return { start, length, pitch, 100 };
}

class TemplateCheckTest : public ::testing::Test
{
protected:
    ProcessorHarness h;
    TemporaryFolder folder;
    // Initialised from the folder, so it has to stay declared below it: members are constructed in
    // the order of their declaration.
    const juce::File sine = writeSineInstrument (folder.getChildFile ("Instruments"));

    /** A part on channel index + 1 named as the engine names new parts. */
    static GenerativePart partAt (int index, const juce::File& instrument = {})
    {
        GenerativePart part;
        part.name = "Part " + juce::String (index + 1);
        part.midiChannel = index + 1;
        part.instrument = instrument;
        return part;
    }

    /** A sine whose samples cover only the keys lo..hi. */
    juce::File sineOver (int lo, int hi)
    {
        // Each call writes the same "Ranged" instrument, so one test can use one range at a time.
        // The range is set by replacing text in the JSON; if the writer's spelling of loNote and
        // hiNote changed, nothing would be replaced and the samples would still cover all the
        // keys.
        const auto json = writeSineInstrument (folder.getChildFile ("Ranged"), "Ranged");
        json.replaceWithText (json.loadFileAsString().replace ("\"loNote\": 0, \"hiNote\": 127",
                                                               "\"loNote\": " + juce::String (lo) + ", \"hiNote\": " + juce::String (hi)));
        return json;
    }

    /** Loads the template as the user would: from a file, with its instruments, its first named
        state applied. */
    void loadFromFile (const GenerativeTemplate& t)
    {
        const auto file = folder.getChildFile ("Check.otp");
        juce::String error;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test would
        // go on and report further mismatches. The error text printed here is then the one to read
        // first.
        ASSERT_TRUE (t.writeToJsonFile (file, error)) << error;
        ASSERT_TRUE (h->liveTemplate.loadGenerativeTemplate (file, error, false)) << error;
    }

    /** Makes the template live exactly as given (a file would clamp some values on reading) and
        loads the instrument into channel 1. */
    void installWithInstrumentOnChannelOne (GenerativeTemplate t, const juce::File& instrument)
    {
        // The instrument is loaded after the template is installed and goes to channel 1, the
        // channel that partAt (0) gives its part. Parts on other channels get nothing from this
        // helper.
        installTemplate (*h, std::move (t));
        juce::String error;
        ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (1, instrument, error)) << error;
    }

    void setImport (int partIndex, ParsedMidiImport import)
    {
        // Processing is suspended while the slot is replaced, so that no audio block reads the
        // notes halfway through the move. The index is not checked here: call this once the
        // template with that part is live.
        const ScopedProcessingSuspend suspend (*h);
        h->generativeEngine.getMidiImports()[(size_t) partIndex] = std::move (import);
    }

    std::vector<std::string> check() { return lines (h->checkTemplate()); }
};

//==============================================================================
TEST_F (TemplateCheckTest, FindsNothingWithoutPartsOrInAPlainPart)
{
    // Checked before any template is loaded, so this covers the processor's starting state; the
    // second check covers a part with an instrument and otherwise untouched settings.
    EXPECT_TRUE (check().empty());

    GenerativeTemplate t;
    t.parts.push_back (partAt (0, sine));
    loadFromFile (t);

    EXPECT_TRUE (check().empty());
}

// Without named states, a mute or a silent level is the user's mix of the moment: the missing
// instrument is still a problem, with no word about muting.
TEST_F (TemplateCheckTest, WithoutNamedStatesMutedAndSilentPartsStillCount)
{
    GenerativeTemplate t;
    t.parts = { partAt (0), partAt (1) };
    t.parts[0].gainDb = -100.0f;
    t.parts[1].muted = true;
    // A name that differs from the numbered default appears in brackets after the part number,
    // which gives "Part 2 (Bass)". The first part keeps the name "Part 1" and is listed without
    // brackets.
    t.parts[1].name = "Bass";
    loadFromFile (t);
    // Proves that the mute reached the engine. Without this the test could pass simply because
    // neither part was muted.
    ASSERT_TRUE (h->generativeEngine.isPartMuted (1));

    EXPECT_EQ (check(), (std::vector<std::string> { problem ("Part 1", noInstrument), problem ("Part 2 (Bass)", noInstrument) }));
}

TEST_F (TemplateCheckTest, InstrumentFindingsWithProblemsBeforeNotes)
{
    GenerativeTemplate t;
    t.key = 0;
    // Muted everywhere and without an instrument: found first, but only a note.
    t.parts.push_back (partAt (0));
    // Its instrument is gone: that finding alone, no pitch range note for the wide range.
    t.parts.push_back (partAt (1, folder.getChildFile ("Gone/Strings.json")));
    // The widest range there is, 0 to 127, which would be the likeliest to bring a pitch range
    // note if the missing instrument did not suppress it.
    t.parts[1].pitchRangeLow = 0;
    t.parts[1].pitchRangeHigh = 127;
    // A MIDI part muted everywhere: its file's empty measures do not matter.
    t.parts.push_back (partAt (2, sine));
    t.parts[2].kind = GenerativePart::MidiImport;
    // A knob problem, collected after every instrument finding.
    t.parts.push_back (partAt (3, sine));
    t.parts[3].velocityMax = 130;
    // Parts 1 and 3 are muted in both states and parts 2 and 4 in neither. "Muted in every state"
    // needs the mute in the live mix too, which is why the live mute is asserted below and lifted
    // at the end.
    t.states = { stateOf ("Calm", { settingOf (true), settingOf (false), settingOf (true), settingOf (false) }),
                 stateOf ("Loud", { settingOf (true), settingOf (false), settingOf (true), settingOf (false) }) };
    loadFromFile (t);
    setImport (2, importOf ({ noteAt (8.0, 1.0) }, 16.0));
    ASSERT_TRUE (h->generativeEngine.isPartMuted (0));

    // Problems come first even though the note on part 1 was found earliest; among the problems
    // the order of collection stays, so part 2's instrument precedes part 4's knob.
    EXPECT_EQ (check(), (std::vector<std::string> {
        problem ("Part 2", "Its instrument could not be found (Strings.json), so the part is silent."),
        problem ("Part 4", knobText ("Velocity Max", "130", "1", "127", "127")),
        note ("Part 1", noInstrument + mutedSuffix),
    }));

    // Heard live again: the first part's finding turns into a problem without the suffix.
    h->generativeEngine.setPartMuted (0, false);
    EXPECT_EQ (check().front(), problem ("Part 1", noInstrument));
}

// States A, B and C with A current: a finding names the states it holds in, unless it holds in
// every situation or in every state.
TEST_F (TemplateCheckTest, FindingsNameTheStatesTheyHoldIn)
{
    // Six identical parts, so that each can show one pattern of states while part 1 stays without
    // a finding as the control.
    GenerativeTemplate t;

    for (int i = 0; i < 6; ++i)
        t.parts.push_back (partAt (i, sine));

    // No state below has a value for this setting, so all three play the live 2. The finding holds
    // everywhere and names no state.
    t.parts[2].articulation = 2.0f;

    auto rest = [] (double value) { return settingOf (false, { { "restProbability", value } }); };
    // Read down the columns for one part. Part 2 is beyond the range in A only. Part 4 has 2.0 in
    // all three. Part 5 has 3.0 in B and C, which merge into one finding. Part 6 has 4.0 in B and
    // 5.0 in C: different values make different texts, hence two findings.
    const auto plain = settingOf (false);
    // A state without a value for a setting plays the live one.
    t.states = { stateOf ("A", { plain, rest (1.5), plain, rest (2.0), plain, plain }),
                 stateOf ("B", { plain, rest (0.5), plain, rest (2.0), rest (3.0), rest (4.0) }),
                 stateOf ("C", { plain, rest (0.5), plain, rest (2.0), rest (3.0), rest (5.0) }) };
    loadFromFile (t);

    // The load applied state A; part 4 leaves it live.
    h->templateEdits.editLiveTemplate ([] (GenerativeTemplate& live) { live.parts[3].restProbability = 0.5; });

    // Part 4 is fine live, at 0.5, yet its finding carries no state names because all three named
    // states share it. Part 2 is named with A although the live values are also A's, since B and C
    // are fine.
    EXPECT_EQ (check(), (std::vector<std::string> {
        problem ("Part 2", restText ("1.5") + " (In state A.)"),
        problem ("Part 3", knobText ("Articulation", "2", "0", "1", "1")),
        problem ("Part 4", restText ("2")),
        problem ("Part 5", restText ("3") + " (In state B, C.)"),
        problem ("Part 6", restText ("4") + " (In state B.)"),
        problem ("Part 6", restText ("5") + " (In state C.)"),
    }));
}

TEST_F (TemplateCheckTest, KnobValuesBeyondTheirRange)
{
    struct Case
    {
        const char* name;
        std::function<void (GenerativePart&)> set;
        juce::String expected;   // empty: no finding
    };

    // The first two cases enclose the tolerance: 1.0000005 is 0.0000005 past the end and passes,
    // 1.00001 is 0.00001 past it and is reported. The check compares the real value, not the
    // printed one, so the second reads "1" although it lies above 1. Likewise 0.0004 prints as
    // "0", and the knob moves to whichever end was passed.
    const std::vector<Case> cases {
        { "within the margin", [] (GenerativePart& p) { p.restProbability = 1.0000005; }, {} },
        { "just past the margin", [] (GenerativePart& p) { p.restProbability = 1.00001; }, restText ("1") },
        { "below the start", [] (GenerativePart& p) { p.filterCutoff = 12.5f; }, knobText ("Cutoff (Hz)", "12.5", "20", "20000", "20") },
        { "whole number", [] (GenerativePart& p) { p.velocityMax = 130; }, knobText ("Velocity Max", "130", "1", "127", "127") },
        { "three decimals", [] (GenerativePart& p) { p.pan = -1.3333f; }, knobText ("Pan", "-1.333", "-1", "1", "-1") },
        { "rounds to 0", [] (GenerativePart& p) { p.midiArticulation = 0.0004f; },
          knobText ("MIDI Articulation", "0", "0.1", "4", "0.1") },
        { "effect knob", [] (GenerativePart& p) { p.effects.reverbRoomSize = 0.0f; },
          knobText ("Reverb Room Size", "0", "0.01", "1", "0.01") },
        { "arrangement", [] (GenerativePart& p) { p.arrangeEnterMeasure = 0; },
          knobText ("Arrange: Enter At (measure)", "0", "1", "256", "1") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerativeTemplate t;
        t.parts.push_back (partAt (0, sine));
        c.set (t.parts[0]);
        // Installed directly because reading a file could pull an out-of-range value back, leaving
        // nothing to find.
        installWithInstrumentOnChannelOne (t, sine);

        // An empty expectation stands for an empty list, so those cases also prove that the part
        // raises no other finding.
        EXPECT_EQ (check(), c.expected.isEmpty() ? std::vector<std::string>() : std::vector<std::string> { problem ("Part 1", c.expected) });
    }
}

TEST_F (TemplateCheckTest, KnobValueText)
{
    // At most three decimals, without trailing zeros: 0.3333 becomes "0.333" and 130.0 becomes
    // "130". A small negative value that rounds away loses its sign too, so -0.0004 gives "0" and
    // not "-0".
    const std::vector<std::pair<double, juce::String>> cases {
        { 12.5, "12.5" }, { 130.0, "130" }, { 0.3333, "0.333" }, { 0.0004, "0" }, { -0.0004, "0" }, { -2.25, "-2.25" }, { 20000.0, "20000" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (TemplateCheck::knobValueText (value), text) << value;
}

TEST_F (TemplateCheckTest, PitchRangeBeyondTheSamples)
{
    struct Case
    {
        const char* name;
        GenerativePart::PartKind kind;
        int low, high;
        int declaredLow, declaredHigh;   // -1: the instrument declares no range
        juce::String expected;
    };

    // Key 60 is C4 here, which makes 0 C-1, 59 B3, 72 C5 and 127 G9. With samples on 60 to 72, a
    // range starting at 59 is already reported while one starting at 60 is not, so both ends count
    // as covered. The last two cases repeat 0 to 127 and stay quiet, once because the part is a
    // drum part and once because of the declared range.
    const std::vector<Case> cases {
        { "note names at the ends", GenerativePart::Generative, 0, 127, -1, -1,
          "Its pitch range is C-1 to G9, but the instrument only has samples from C4 to C5. Notes outside that are silent." },
        { "one key below", GenerativePart::Generative, 59, 72, -1, -1,
          "Its pitch range is B3 to C5, but the instrument only has samples from C4 to C5. Notes outside that are silent." },
        { "inside", GenerativePart::Generative, 60, 72, -1, -1, {} },
        { "drum part", GenerativePart::Drum, 0, 127, -1, -1, {} },
        { "declared range wins", GenerativePart::Generative, 0, 127, 0, 127, {} },
    };

    const auto ranged = sineOver (60, 72);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerativeTemplate t;
        t.parts.push_back (partAt (0, ranged));
        t.parts[0].kind = c.kind;
        t.parts[0].pitchRangeLow = c.low;
        t.parts[0].pitchRangeHigh = c.high;
        installTemplate (*h, std::move (t));
        // The edit writes the declared range on the loaded instrument and leaves its samples at 60
        // to 72. That lets the last case separate what an instrument declares from what its
        // samples cover.
        ASSERT_TRUE (loadEditedInstrument (h->samplerEngine, 1, ranged,
                                           [&] (Instrument& i) { i.rangeLow = c.declaredLow; i.rangeHigh = c.declaredHigh; }));

        EXPECT_EQ (check(), c.expected.isEmpty() ? std::vector<std::string>() : std::vector<std::string> { note ("Part 1", c.expected) });
    }
}

// A file in C with C4, E4, G4, C5 played by an instrument with samples from G3 to C5.
TEST_F (TemplateCheckTest, MidiNotesOutsideTheSamplesOrTheKey)
{
    struct Case
    {
        const char* name;
        int key;
        GenerativeTemplate::Mode mode;
        int octaveShift;
        bool snapToScale;
        std::vector<juce::String> expected;
    };

    // The count refers to notes after transposition and octave shift, not to the pitches written
    // in the file.
    auto outside = [] (int count)
    {
        return juce::String (count) + " of its 4 MIDI notes are outside the instrument's samples (G3 to C5) and are silent. Try the Octave Shift.";
    };

    // The written pitches are 60, 64, 67 and 72, and the samples cover 55 to 72. In F# they become
    // 66, 70, 73 and 78, so the last two are outside. An octave up gives 72, 76, 79 and 84: 72 is
    // the last covered key, which leaves three outside. In C Minor only the E, 64, is foreign to
    // the scale, and snapping removes that finding.
    const std::vector<Case> cases {
        { "same key", 0, GenerativeTemplate::Major, 0, false, {} },
        // Five semitones down, not seven up: G3, B3, D4, G4.
        { "G moves down", 7, GenerativeTemplate::Major, 0, false, {} },
        // Six up, not six down: F#4, A#4, C#5, F#5.
        { "F# moves up", 6, GenerativeTemplate::Major, 0, false, { outside (2) } },
        { "octave up", 0, GenerativeTemplate::Major, 1, false, { outside (3) } },
        { "E is not in C Minor", 0, GenerativeTemplate::Minor, 0, false,
          { "1 of its 4 MIDI notes are not in C Minor and Snap To Scale is off." } },
        { "snapped to the scale", 0, GenerativeTemplate::Minor, 0, true, {} },
    };

    // Keys 55 to 72 are G3 to C5. The low end matters: moved down to G, the lowest note lands
    // exactly on 55 and still sounds.
    const auto ranged = sineOver (55, 72);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerativeTemplate t;
        t.key = c.key;
        t.mode = c.mode;
        t.parts.push_back (partAt (0, ranged));
        t.parts[0].kind = GenerativePart::MidiImport;
        t.parts[0].midiOctaveShift = c.octaveShift;
        t.parts[0].midiSnapToScale = c.snapToScale;
        installWithInstrumentOnChannelOne (t, ranged);
        setImport (0, importOf ({ noteAt (0, 1, 60), noteAt (1, 1, 64), noteAt (2, 1, 67), noteAt (3, 1, 72) }, 4.0));

        std::vector<std::string> expected;
        for (const auto& text : c.expected)
            expected.push_back (note ("Part 1", text));

        EXPECT_EQ (check(), expected);
    }
}

// Each named state plays in its own key: the one whose plan starts in C Minor finds the E.
TEST_F (TemplateCheckTest, NamedStatesCheckMidiNotesInTheirOwnKey)
{
    GenerativeTemplate t;
    t.key = 0;
    t.parts.push_back (partAt (0, sine));
    t.parts[0].kind = GenerativePart::MidiImport;

    auto inKey = [] (const juce::String& name, int key, GenerativeTemplate::Mode mode)
    {
        auto state = stateOf (name, { settingOf (false) });
        state.key = key;
        state.mode = mode;
        return state;
    };

    // Both states have C Major as their own key and mode, so any difference between them can only
    // come from the plan added to the second one.
    t.states = { inKey ("Day", 0, GenerativeTemplate::Major), inKey ("Night", 0, GenerativeTemplate::Major) };
    t.states[1].keyScalePlan.keyScaleScheduleEnabled = true;
    // The change stands at measure 1, beat 1, so it is in force from the start and replaces the
    // state's Major. In C Minor the note 64, an E, is out of scale; Day still plays it in C Major,
    // so the finding names Night alone.
    t.states[1].keyScalePlan.keyScaleChanges = { { 1, 1.0, 0, GenerativeTemplate::Minor, GenerativeTemplate::NoSection, 0 } };
    loadFromFile (t);
    setImport (0, importOf ({ noteAt (0, 1, 60), noteAt (1, 1, 64) }, 4.0));

    EXPECT_EQ (check(), (std::vector<std::string> {
        note ("Part 1", "1 of its 2 MIDI notes are not in C Minor and Snap To Scale is off. (In state Night.)"),
    }));
}

TEST_F (TemplateCheckTest, EmptyMeasuresOfAMidiFile)
{
    // The suggested entry is one more than the number of empty measures, because measures are
    // counted from 1: after 2 empty ones the music begins in measure 3.
    const juce::String startsWith2 ("Its MIDI file starts with 2 empty measures. Cut them off in your MIDI editor and set Arrange > Enter At "
                                    "to measure 3 (plus wherever the part should come in): a MIDI file should start on its first note.");
    const juce::String startsWith1 ("Its MIDI file starts with 1 empty measure. Cut them off in your MIDI editor and set Arrange > Enter At "
                                    "to measure 2 (plus wherever the part should come in): a MIDI file should start on its first note.");

    struct Case
    {
        const char* name;
        int numerator, denominator;
        std::vector<ParsedMidiNote> notes;
        double lengthBeats;
        std::vector<std::pair<bool, juce::String>> expected;   // (is a problem, text)
    };

    // A measure lasts numerator * 4 / denominator beats: 3 in 6/8 and 8 in 2/1, so starts at beat
    // 6 and beat 16 both leave 2 empty measures. A denominator of 0 counts as 1, giving 8 again.
    // The tolerance before a bar line accepts 0.0001 beats but not 0.001. In "run of three", beats
    // 8 to 20 are silent, which is measures 3 to 5. In "ends early", the note stops at beat 30
    // within measure 8, leaving 9 and 10 empty.
    const std::vector<Case> cases {
        { "starts at beat 8", 4, 4, { noteAt (8, 1) }, 9, { { true, startsWith2 } } },
        { "a hair before the bar", 4, 4, { noteAt (3.9999, 4.0001) }, 8, { { true, startsWith1 } } },
        { "clearly before the bar", 4, 4, { noteAt (3.999, 4.001) }, 8, {} },
        { "run of three", 4, 4, { noteAt (0, 8), noteAt (20, 12) }, 32,
          { { false, "Its MIDI file has 3 empty measures in a row from measure 3. If that is two themes in one file, export each "
                     "theme as its own MIDI file and use Arrange to place them." } } },
        { "one empty measure is music", 4, 4, { noteAt (0, 4), noteAt (8, 4) }, 12, {} },
        { "ends early", 4, 4, { noteAt (0, 30) }, 40,
          { { true, "Its MIDI file ends with 2 empty measures. Cut them off in your MIDI editor and use Arrange > Rest For for the "
                    "pause: a MIDI file should end where its last note ends." } } },
        { "6/8 measures three beats", 6, 8, { noteAt (6, 1) }, 7, { { true, startsWith2 } } },
        { "n/1 measures 4n beats", 2, 1, { noteAt (16, 1) }, 17, { { true, startsWith2 } } },
        { "n/0 as n/1", 2, 0, { noteAt (16, 1) }, 17, { { true, startsWith2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerativeTemplate t;
        t.key = 0;
        t.meterNumerator = c.numerator;
        t.meterDenominator = c.denominator;
        t.parts.push_back (partAt (0, sine));
        t.parts[0].kind = GenerativePart::MidiImport;
        // The sine covers all the keys, so the findings can come from the timing of the notes
        // alone.
        installWithInstrumentOnChannelOne (t, sine);
        setImport (0, importOf (c.notes, c.lengthBeats));

        std::vector<std::string> expected;
        for (const auto& [isProblem, text] : c.expected)
            expected.push_back (isProblem ? problem ("Part 1", text) : note ("Part 1", text));

        EXPECT_EQ (check(), expected);
    }
}

TEST_F (TemplateCheckTest, EffectsEveryPartRepeats)
{
    auto sameNote = [] (int parts, const juce::String& word)
    {
        return note ("Whole template", "All " + juce::String (parts) + " parts have the same " + word + " settings. The master " + word
                                           + " (Master FX) can do it once for all of them instead: it sounds the same and uses less "
                                             "processing.");
    };

    struct Case
    {
        const char* name;
        int numParts;
        std::function<void (GenerativeTemplate&)> edit;
        std::vector<std::string> expected;
    };

    auto reverbOn = [] (GenerativeTemplate& t)
    {
        for (auto& p : t.parts)
            p.effects.reverbEnabled = true;
    };

    // Settings count as the same despite a difference in the seventh decimal, while 0.31 is a
    // different mix. Switches are compared as well as amounts. The advice is dropped when the
    // master effect is already on, when one part lacks the effect, or when there is just one part
    // to compare.
    const std::vector<Case> cases {
        { "same reverb", 2, reverbOn, { sameNote (2, "reverb") } },
        { "equal in six digits", 2, [&] (GenerativeTemplate& t) { reverbOn (t); t.parts[1].effects.reverbMix = 0.3000001f; },
          { sameNote (2, "reverb") } },
        { "different mix", 2, [&] (GenerativeTemplate& t) { reverbOn (t); t.parts[1].effects.reverbMix = 0.31f; }, {} },
        { "different switch", 2, [&] (GenerativeTemplate& t) { reverbOn (t); t.parts[1].effects.reverbBeforeDelay = true; }, {} },
        { "master reverb on", 2, [&] (GenerativeTemplate& t) { reverbOn (t); t.masterEffectSettings.reverbEnabled = true; }, {} },
        { "one part without", 2, [&] (GenerativeTemplate& t) { reverbOn (t); t.parts[1].effects.reverbEnabled = false; }, {} },
        { "a single part", 1, reverbOn, {} },
        { "delay and chorus", 3, [] (GenerativeTemplate& t)
          {
              for (auto& p : t.parts)
                  p.effects.delayEnabled = p.effects.chorusEnabled = true;
          },
          { sameNote (3, "delay"), sameNote (3, "chorus") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GenerativeTemplate t;

        // These parts have no instrument, so the check also reports each of them as silent; the
        // filter below keeps only the lines on the whole template.
        for (int i = 0; i < c.numParts; ++i)
            t.parts.push_back (partAt (i));

        c.edit (t);
        installTemplate (*h, t);

        std::vector<std::string> wholeTemplate;
        for (const auto& line : check())
            if (line.find ("| Whole template |") != std::string::npos)
                wholeTemplate.push_back (line);

        EXPECT_EQ (wholeTemplate, c.expected);
    }
}
} // namespace template_check_test

/*
 * Checks the tables that tie OSC addresses to parameters and setters, and the matcher that holds
 * wildcard patterns against addresses. The setter tests look a row up by name, call its setter
 * with an engine, a zero-based part index and a float, then read the engine back to see what was
 * stored. Look-ahead gets a test of its own because its rows judge the links of other parts too.
 * The matcher has to parse a pattern before it can match, and after a refused pattern it must
 * match nothing.
 */
#include "control/OscCommands.h"
#include "control/OscPatternMatcher.h"
#include "engine/GenerativeEngine.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** An engine holding a blank template with `parts` parts. */
struct EngineWithParts
{
    explicit EngineWithParts (int parts)
    {
        engine.newBlankTemplate();

        for (int i = 0; i < parts; ++i)
            engine.addPart();
    }

    // The zero-based index goes unchecked here; a negative one would turn into a huge size_t.
    GenerativePart& part (int index) { return engine.getLiveTemplate().parts[(size_t) index]; }

    GenerativeEngine engine;
};

// Returns the first row of that name as a reference into the table. A reference cannot be null, so
// an unknown name throws, which GoogleTest reports as a failure of the test that asked.
const OscCommands::Control& partRow (const juce::String& name)
{
    for (const auto& row : OscCommands::partControls())
        if (row.name == name)
            return row;

    throw std::runtime_error (("no part row " + name).toStdString());
}

// Not interchangeable with partRow: both tables have a "reverb/freeze", but only the part's row
// has a setter.
const OscCommands::Control& masterRow (const juce::String& name)
{
    for (const auto& row : OscCommands::masterControls())
        if (row.name == name)
            return row;

    throw std::runtime_error (("no master row " + name).toStdString());
}

/** Sets a part's look-ahead fields as a template file could hold them. */
void linkPart (GenerativePart& part, int watched, bool enabled = true, bool sync = true)
{
    // Writes the fields directly, past the rows' setters, so a test can start from links those
    // setters would refuse. A watched part of -1 means no link.
    part.lookAheadWatchPart = watched;
    part.lookAheadEnabled = enabled;
    part.lookAheadSyncEnabled = sync;
    part.lookAheadProbability = enabled ? 1.0f : 0.0f;
}
} // namespace

TEST (OscAddressSpace, TablesHaveTheirRowsAndEveryRowNamesAParameterOfTheTree)
{
    // These stop the test when a count is off, so the fixed positions read further down are sure
    // to exist.
    ASSERT_EQ (OscCommands::globalControls().size(), 7u);
    ASSERT_EQ (OscCommands::masterControls().size(), 22u);
    ASSERT_EQ (OscCommands::partControls().size(), 73u);

    // An offline processor holds exactly the parameter tree the rows address.
    OrvoSamplerAudioProcessor processor (true);
    std::set<juce::String> ids;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.insert (withId->paramID);

    for (const auto& row : OscCommands::globalControls())
        EXPECT_EQ (ids.count (row.paramID), 1u) << row.name;

    int withoutSetter = 0;
    for (const auto& row : OscCommands::masterControls())
    {
        EXPECT_EQ (ids.count (row.paramID), 1u) << row.name;
        // Master gain is a global row, "master/gain", and must not turn up a second time in this
        // table.
        EXPECT_NE (row.name, "gain");
        // A setter may be empty, so code that walks this table has to test it before calling it.
        withoutSetter += row.setter ? 0 : 1;
    }
    EXPECT_EQ (withoutSetter, 1);
    EXPECT_FALSE (masterRow ("reverb/freeze").setter);

    std::set<juce::String> partNames;
    for (const auto& row : OscCommands::partControls())
    {
        EXPECT_EQ (ids.count (row.paramID), 1u) << row.name;
        EXPECT_TRUE (row.setter) << row.name;
        // "pause/target" also names a part but is not flagged, because its value is a choice index
        // in which 0 means none.
        EXPECT_EQ (row.partNumberArg, row.name == "lookahead/watch") << row.name;
        // insert reports false for a name already in the set. A lookup that takes the first match
        // would never reach a second row of the same name.
        EXPECT_TRUE (partNames.insert (row.name).second) << row.name;
        // Matching is case-sensitive, as the "Mute" pattern further down shows, so one capital in
        // a row name would put it out of reach of lower-case senders.
        EXPECT_EQ (row.name, row.name.toLowerCase());
    }

    EXPECT_EQ (OscCommands::globalControls()[4].name, "master/gain");
    EXPECT_TRUE (OscCommands::globalControls()[1].keyScale);
    EXPECT_TRUE (OscCommands::globalControls()[2].keyScale);
    // The number is written as given, with no shift between the zero-based index of the setters
    // and the number in the address; even -1 goes through.
    EXPECT_EQ (OscCommands::partAddress (12, "mute"), "/orvo/part/12/mute");
    EXPECT_EQ (OscCommands::partAddress (-1, "solo"), "/orvo/part/-1/solo");
}

// The part settings' addresses come first, in the order the reference lists them and a wildcard
// applies them, with the units and descriptions senders read.
TEST (OscAddressSpace, PartSettingRowsKeepTheirOrderUnitsAndDescriptions)
{
    const struct { const char* name; const char* unit; const char* description; } expected[] {
        { "volume", "dB", "Volume. No effect while a Volume automation lane drives the part" },
        { "pan", "", "Pan, -1 left to 1 right. No effect while a Pan lane drives the part" },
        { "filter/cutoff", "Hz", "Filter cutoff" },
        { "filter/resonance", "", "Filter resonance" },
        { "envelope/attack", "s", "Envelope attack time" },
        { "envelope/decay", "s", "Envelope decay time" },
        { "envelope/sustain", "", "Envelope sustain level" },
        { "envelope/release", "s", "Envelope release time" },
        { "glide", "", "Glide (portamento) amount, 0 = off" },
        { "pitch/low", "", "Lowest MIDI note the part may play" },
        { "pitch/high", "", "Highest MIDI note the part may play" },
        { "velocity/min", "", "Quietest note velocity" },
        { "velocity/max", "", "Loudest note velocity" },
        { "rest", "", "Rest probability: how often the part is silent instead of playing" },
        { "articulation", "", "Articulation: how much of each note's slot it sounds" },
        { "microdelay", "ms", "Micro delay: loosens the timing a little" },
        { "clock", "", "Part clock: a multiple of the master tempo" },
        { "phrase/length", "", "Phrase length in notes" },
        { "phrase/range", "", "Phrase length variation" },
        { "run/probability", "", "Chance of a fast run of notes" },
        { "run/notelength", "", "Note length inside a run" },
        { "run/randomize", "", "Randomize the note length inside a run" },
        { "run/roundrobin", "", "Notes a run avoids repeating" },
        { "arrange/enter", "", "Arrange: the measure the part comes in at" },
        { "arrange/length", "", "Arrange: how many measures it plays, 0 = forever" },
        { "arrange/rest", "", "Arrange: how many measures it rests before returning" },
        { "midi/playpercent", "", "MIDI part: how often each pass through the file plays" },
        { "midi/articulation", "", "MIDI part: note length as a multiple of the recorded length" },
        { "midi/notelength", "", "MIDI part: note length quantize grid" },
        { "midi/snaptriplets", "", "MIDI part: snap to triplets" },
        { "midi/snaptoscale", "", "MIDI part: snap notes to the scale" },
        { "midi/melodyonly", "", "MIDI part: melody only (top voice)" },
        { "midi/octave", "", "MIDI part: octave shift" },
        { "midi/velocity/min", "", "MIDI part: quietest velocity" },
        { "midi/velocity/max", "", "MIDI part: loudest velocity" },
        { "chord/on", "", "Chord mode: play chords instead of single notes" },
        { "chord/arp", "", "Arp %: chance a chord is strummed/spread; 0 = arp off" },
        { "chord/type", "", "Chord type" },
        { "chord/arpstyle", "", "Arp style" },
        { "chord/voicing", "", "Chord voicing" },
        { "chord/rate", "", "Chord hold length" },
        { "lookahead/watch", "", "Look Ahead: the part number to follow" },
        { "lookahead/sync", "", "Look Ahead: borrow the watched part's rhythm too" },
        { "lookahead/mode", "", "Look Ahead: Harmonize or Unison" },
        { "lookahead/measures", "", "Look Ahead: how often it re-decides whether to follow" },
        { "lookahead/chance", "", "Look Ahead: Watch %, the chance it follows; 0 = off" },
        { "pause/target", "", "Pause Part #: silence this part number while this one plays; 0 = none" },
    };

    const auto& rows = OscCommands::partControls();
    ASSERT_GE (rows.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (rows[i].name, expected[i].name) << i;
        EXPECT_EQ (rows[i].unit, expected[i].unit) << expected[i].name;
        EXPECT_EQ (rows[i].description, expected[i].description) << expected[i].name;
    }

    // The list above has 47 entries, so this is index 47. A setting added after "pause/target" but
    // not listed would push "reverb/on" down and fail here.
    EXPECT_EQ (rows[std::size (expected)].name, "reverb/on");
}

TEST (OscAddressSpace, PlainSettersStoreByTheSettingsType)
{
    EngineWithParts e (2);
    // Read before any setter runs, so the check at the end does not depend on what the default
    // gain is.
    const float untouchedGain = e.part (0).gainDb;

    partRow ("volume").setter (e.engine, 1, -6.5f);
    partRow ("rest").setter (e.engine, 1, 0.25f);
    partRow ("pitch/low").setter (e.engine, 1, 60.0f);
    partRow ("run/notelength").setter (e.engine, 1, 1.0f);
    // On/off settings arrive as floats too: 0.5 already counts as on, while the 0.4 sent to
    // "midi/melodyonly" counts as off.
    partRow ("run/randomize").setter (e.engine, 1, 0.5f);
    partRow ("midi/melodyonly").setter (e.engine, 1, 0.4f);
    partRow ("automation/pan").setter (e.engine, 1, 0.3f);

    const auto& p = e.part (1);
    EXPECT_FLOAT_EQ (p.gainDb, -6.5f);
    // 0.25 is exact in both float and double, so widening the value loses nothing and the strict
    // comparison holds.
    EXPECT_DOUBLE_EQ (p.restProbability, 0.25);
    EXPECT_EQ (p.pitchRangeLow, 60);
    EXPECT_EQ (p.runNoteLength, GenerativePart::Run8th);
    EXPECT_TRUE (p.randomizeRunNoteLength);
    EXPECT_FALSE (p.midiMelodyOnly);
    EXPECT_FLOAT_EQ (p.automation[AutomationPan].chance, 0.3f);

    // The other part is untouched.
    EXPECT_FLOAT_EQ (e.part (0).gainDb, untouchedGain);
}

TEST (OscAddressSpace, MultiplierArpeggioPauseAndFreezeRules)
{
    EngineWithParts e (3);
    auto& p = e.part (0);

    // The value sent is a position in a list of multipliers, not the multiplier: 0 stores 0.25 and
    // 2 stores 1. A value of 9 ends up at the same 4 as position 4 instead of reading past the
    // list.
    struct Case { float value; float multiplier; };
    for (const auto& c : { Case { 0.0f, 0.25f }, Case { 2.0f, 1.0f }, Case { 4.0f, 4.0f }, Case { 9.0f, 4.0f } })
    {
        partRow ("clock").setter (e.engine, 0, c.value);
        partRow ("chord/rate").setter (e.engine, 0, c.value);
        EXPECT_FLOAT_EQ (p.tempoMultiplier, c.multiplier) << c.value;
        EXPECT_FLOAT_EQ (p.chordRate, c.multiplier) << c.value;
    }

    // One number sets two fields: the chance itself and the switch, which is on for 0.25 and off
    // for 0.
    partRow ("chord/arp").setter (e.engine, 0, 0.25f);
    EXPECT_TRUE (p.chordArpeggiate);
    EXPECT_FLOAT_EQ (p.chordArpeggiateProbability, 0.25f);
    partRow ("chord/arp").setter (e.engine, 0, 0.0f);
    EXPECT_FALSE (p.chordArpeggiate);

    // "pause/target" takes the choice index: 0 is None, k is part k (index k - 1).
    struct Pause { int part; float value; int stored; };
    // With three parts, 3 stores index 2, and the 0 after it clears that link to -1. For the part
    // at index 1, the value 2 means the part itself and 9 means index 8, which does not exist;
    // both store -1.
    for (const auto& c : { Pause { 0, 3.0f, 2 }, Pause { 0, 0.0f, -1 }, Pause { 1, 2.0f, -1 }, Pause { 1, 9.0f, -1 } })
    {
        partRow ("pause/target").setter (e.engine, c.part, c.value);
        EXPECT_EQ (e.part (c.part).pauseTargetPart, c.stored) << c.part << " " << c.value;
    }

    partRow ("reverb/freeze").setter (e.engine, 2, 1.0f);
    // There is no part 20 among three, so this call must do nothing rather than write out of
    // range.
    partRow ("reverb/freeze").setter (e.engine, 20, 1.0f);
    EXPECT_TRUE (e.engine.isPartReverbFreeze (2));
    EXPECT_FALSE (e.engine.isPartReverbFreeze (0));

    // Master setters share the part setters' signature; -1 fills the part argument, as no part is
    // meant.
    masterRow ("delay/time").setter (e.engine, -1, 480.0f);
    masterRow ("chorus/on").setter (e.engine, -1, 1.0f);
    EXPECT_FLOAT_EQ (e.engine.getLiveTemplate().masterEffectSettings.delayTimeMs, 480.0f);
    EXPECT_TRUE (e.engine.getLiveTemplate().masterEffectSettings.chorusEnabled);
}

TEST (OscAddressSpace, LookAheadRowsCheckTheWholeLink)
{
    EngineWithParts e (4);
    const auto& watch = partRow ("lookahead/watch");

    // A part cannot watch itself; a watched part beyond the part list is no link.
    linkPart (e.part (2), 0);
    watch.setter (e.engine, 2, 2.0f);
    EXPECT_EQ (e.part (2).lookAheadWatchPart, -1);
    watch.setter (e.engine, 2, 8.0f);
    EXPECT_EQ (e.part (2).lookAheadWatchPart, -1);
    // Here 0 is the first part and not "none", unlike in "pause/target".
    watch.setter (e.engine, 2, 0.0f);
    EXPECT_EQ (e.part (2).lookAheadWatchPart, 0);

    // Part 1 follows part 2 in sync; part 2 following part 1 in sync would close a loop, so its
    // link is kept but its sync switched off.
    linkPart (e.part (0), 1);
    linkPart (e.part (1), -1);
    // The parts are at index 0 and 1. The loop is broken at the part being set, index 1, while
    // index 0, which was following already, keeps its sync.
    watch.setter (e.engine, 1, 0.0f);
    EXPECT_EQ (e.part (1).lookAheadWatchPart, 0);
    EXPECT_FALSE (e.part (1).lookAheadSyncEnabled);
    EXPECT_TRUE (e.part (0).lookAheadSyncEnabled);

    // The chain stops at a part that does not follow in sync.
    linkPart (e.part (3), 2);
    linkPart (e.part (2), 0, true, false);
    // From index 3 the chain leads to index 2, whose sync is off, so the walk ends there and finds
    // no loop, although index 2 has a link of its own to index 0.
    partRow ("lookahead/sync").setter (e.engine, 3, 1.0f);
    EXPECT_TRUE (e.part (3).lookAheadSyncEnabled);

    // As with the arpeggio, the chance also drives the switch: 0 turns following off and 0.4 turns
    // it on again.
    partRow ("lookahead/chance").setter (e.engine, 3, 0.0f);
    EXPECT_FALSE (e.part (3).lookAheadEnabled);
    EXPECT_FLOAT_EQ (e.part (3).lookAheadProbability, 0.0f);
    partRow ("lookahead/chance").setter (e.engine, 3, 0.4f);
    EXPECT_TRUE (e.part (3).lookAheadEnabled);

    // The value is again a position in a list: 3 stores 8 measures, not 3.
    partRow ("lookahead/measures").setter (e.engine, 3, 3.0f);
    EXPECT_FLOAT_EQ (e.part (3).lookAheadMeasures, 8.0f);
    partRow ("lookahead/mode").setter (e.engine, 3, 1.0f);
    EXPECT_EQ (e.part (3).lookAheadMode, GenerativePart::Unison);

    // Any look-ahead row drops a stale link and clamps a stored probability.
    e.part (3).lookAheadWatchPart = 7;
    // Index 7 is past the four parts and 3.0 is above certainty. Setting the mode touches neither
    // field itself, so their repair shows that the row checks the whole link.
    e.part (3).lookAheadProbability = 3.0f;
    partRow ("lookahead/mode").setter (e.engine, 3, 0.0f);
    EXPECT_EQ (e.part (3).lookAheadWatchPart, -1);
    EXPECT_FLOAT_EQ (e.part (3).lookAheadProbability, 1.0f);
}

//==============================================================================
TEST (OscPatternMatcher, MatchesTheOscWildcards)
{
    struct Case
    {
        const char* pattern;
        const char* address;
        bool matches;
    };

    // A star stays inside one part of the address, so it takes "12" but not "1/x", and it may take
    // nothing: in "*e*o*" against "tempo" the stars take "t", "mp" and the empty end. Alternatives
    // in braces must fit to the end, so "key" leaves the "s" of "keys" over. A dash at the end of
    // a bracket set stands for itself. An unclosed bracket or brace still parses but matches
    // nothing, and a slash at the end of the pattern is ignored.
    const Case cases[] {
        { "/orvo/part/*/mute", "/orvo/part/12/mute", true },
        { "/orvo/part/*/mute", "/orvo/part/1/solo", false },
        { "/orvo/part/*/mute", "/orvo/part/1/x/mute", false },
        { "/orvo/part/*/Mute", "/orvo/part/1/mute", false },
        { "/orvo/part/?/mute", "/orvo/part/1/mute", true },
        { "/orvo/part/?/mute", "/orvo/part/10/mute", false },
        { "/orvo/part/[12]/volume", "/orvo/part/2/volume", true },
        { "/orvo/part/[12]/volume", "/orvo/part/3/volume", false },
        { "/orvo/part/[1-3]/volume", "/orvo/part/3/volume", true },
        { "/orvo/part/[!1-3]/volume", "/orvo/part/3/volume", false },
        { "/orvo/part/[!1-3]/volume", "/orvo/part/4/volume", true },
        { "/orvo/part/[a-]", "/orvo/part/-", true },
        { "/orvo/part/[-a]", "/orvo/part/a", false },
        { "/orvo/part/[12", "/orvo/part/1", false },
        { "/orvo/{tempo,key}", "/orvo/key", true },
        { "/orvo/{tempo,key}", "/orvo/keys", false },
        { "/orvo/{tempo,key", "/orvo/key", false },
        { "/orvo/*e*o*", "/orvo/tempo", true },
        { "/orvo/t**o", "/orvo/tempo", true },
        { "/orvo/*/", "/orvo/tempo", true },
        { "/orvo/template/*load", "/orvo/template/unload", true },
    };

    for (const auto& c : cases)
    {
        OscPatternMatcher matcher;
        juce::String error;
        ASSERT_TRUE (matcher.parse (c.pattern, error)) << c.pattern << ": " << error;
        EXPECT_EQ (matcher.matches (c.address), c.matches) << c.pattern << " against " << c.address;
    }
}

TEST (OscPatternMatcher, RefusesPatternsThatCouldStallTheMessageThread)
{
    struct Case
    {
        juce::String pattern;
        juce::String error;
    };

    const juce::String stars = juce::String::repeatedString ("*", 40);
    // This is 6 + 2 * 130 = 266 characters long and also has 130 question marks in one part. The
    // error expected is the one about length, so that limit is tested before the wildcard count,
    // and the message quotes only the first 256 characters.
    const juce::String longPattern = "/orvo/" + juce::String::repeatedString ("a?", 130);

    const Case cases[] {
        { "/orvo/part/1/" + stars + "x",
          "/orvo/part/1/" + stars + "x is refused: each part of an OSC address pattern may hold at most 8 wildcard characters" },
        { longPattern, longPattern.substring (0, 256) + "... is refused: an OSC address pattern may be at most 256 characters long" },
        { "/orvo/part/* /mute", "/orvo/part/* /mute is not a valid OSC address pattern" },
        { "/orvo/part/*#", "/orvo/part/*# is not a valid OSC address pattern" },
        { "orvo/*", "orvo/* is not a valid OSC address pattern" },
        { juce::String::fromUTF8 ("/orvo/t\xc3\xa9*"), juce::String::fromUTF8 ("/orvo/t\xc3\xa9* is not a valid OSC address pattern") },
    };

    for (const auto& c : cases)
    {
        OscPatternMatcher matcher;
        juce::String error;
        EXPECT_FALSE (matcher.parse (c.pattern, error));
        EXPECT_EQ (error, c.error);
        // A caller that overlooks the refusal must not reach any address through a half-read
        // pattern.
        EXPECT_FALSE (matcher.matches ("/orvo/tempo"));
    }

    // Eight wildcards in one part are fine, and many stars spread over parts too.
    OscPatternMatcher matcher;
    juce::String error;
    // Ten wildcards in all but at most six in one part, so the limit of eight is counted afresh
    // after each slash.
    EXPECT_TRUE (matcher.parse ("/*/**/*/*?*?**", error)) << error;
    // Exactly at the limit. The eight stars then have the single character "7" to share, so at
    // least seven of them match nothing.
    EXPECT_TRUE (matcher.parse ("/orvo/part/********/mute", error)) << error;
    EXPECT_TRUE (matcher.matches ("/orvo/part/7/mute"));
}

TEST (OscPatternMatcher, HostileTargetsStayFast)
{
    // Alternating stars against a long target that almost matches: a backtracking matcher tries
    // every placement of the four a's, some 10^13 of them, and never ends within the suite's time
    // limit; the matcher makes one pass per element. How long that pass takes is benchmarked.
    OscPatternMatcher matcher;
    juce::String error;
    // Five stars are within the limit of eight, so parsing lets the pattern through and the speed
    // has to come from the matching itself.
    ASSERT_TRUE (matcher.parse ("/*a*a*a*a*b", error)) << error;

    const auto target = "/" + juce::String::repeatedString ("a", 4000);
    EXPECT_FALSE (matcher.matches (target));
    // One "b" at the end turns the near miss into a match, so the refusal above was about the text
    // and not its size. The 256-character limit holds for patterns, not for the addresses they are
    // matched against.
    EXPECT_TRUE (matcher.matches (target + "b"));
}

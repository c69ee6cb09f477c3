/*
 * Checks the translation between the names used in template files and the numbers used in the
 * model, in both directions. The parsing tests pass small tables to expectParses, which runs one
 * parser over them; depending on the parser, an unknown name gives -1 or falls back to 0. The
 * writing test feeds numbers outside the tables to the name functions, and the last test joins
 * both directions by parsing each table name back to its index.
 */
#include "model/ModelNames.h"

#include <gtest/gtest.h>

namespace
{
struct ParseCase
{
    const char* text;
    int expected;
};

// Takes a plain function pointer, so a parser must have exactly this signature. The failure text
// puts quotes around the input to make leading and trailing spaces visible.
void expectParses (int (*parse) (const juce::String&), std::initializer_list<ParseCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (parse (juce::String::fromUTF8 (c.text)), c.expected) << "\"" << c.text << "\"";
}
} // namespace

// The letter may have either case, but the accidental may not: Cs is 1, while in CS and CB the
// second letter is ignored and the result is 0. Results wrap within the octave, so Cb goes from 0
// to 11 and B# from 11 to 0. Text after the accidental is ignored, as in C#m7.
TEST (ModelNames, PitchClassesReadLeniently)
{
    expectParses (parsePitchClassName, {
        { "c#", 1 }, { "Cs", 1 }, { "Db", 1 }, { " C# ", 1 }, { "CS", 0 }, { "CB", 0 },
        { "Cb", 11 }, { "B#", 0 }, { "E#", 5 }, { "Fb", 4 }, { "C#m7", 1 }, { "Gb7", 6 },
        { "Eb major", 3 }, { "A", 9 }, { "g", 7 },
        { "H", -1 }, { "", -1 }, { "   ", -1 }, { "2", -1 },
    });
}

// Mode names ignore case but must otherwise match whole; unlike pitch names, they are not trimmed,
// so one trailing space gives -1.
TEST (ModelNames, EveryModeNameReadsBackAndNearMissesDoNot)
{
    for (int mode = 0; mode < numModes; ++mode)
    {
        EXPECT_EQ (parseModeName (modeNames[mode]), mode) << modeNames[mode];
        EXPECT_EQ (parseModeName (juce::String (modeNames[mode]).toUpperCase()), mode) << modeNames[mode];
        EXPECT_EQ (parseModeName (juce::String (modeNames[mode]) + " "), -1) << modeNames[mode];
    }

    expectParses (parseModeName, { { "major", 0 }, { "Harmonic-Minor", -1 }, { "in sen", 31 }, { "1", -1 } });
}

TEST (ModelNames, EffectNamesAndSyncDivisions)
{
    expectParses (parseSyncDivisionName, {
        { "1/32", 0 }, { "1/4t", 6 }, { "1/4", 8 }, { "1/4 ", -1 }, { "1/16.", 4 }, { "1/1", 12 }, { "1/64", -1 },
    });
    expectParses (parseReverbTypeName, { { "hall", 1 }, { "Cathedral", 2 }, { "Plate", -1 } });
    expectParses (parseDelayTypeName, { { "tape", 2 }, { "Analog", 0 }, { "Tape ", -1 } });
    // The chorus and flanger cases are accepted with differing bracketed suffixes, but Tremolo
    // without its suffix is refused.
    expectParses (parseModulationTypeName, {
        { "chorus (ce-1)", 0 }, { "Flanger (Power Paramour)", 1 }, { "Chorus (Silver Cone Split)", 0 },
        { "Flanger (Electric Mistress)", 1 }, { "Tremolo", -1 }, { "Tremolo (Bowing)", 3 },
    });
    expectParses (parseSongSectionName, { { "verse", 2 }, { "Coda", 6 }, { "Refrain", -1 } });
}

// Neither parser reports an unknown name: both give 0, so a wrongly cased Loop silently becomes
// off for automation.
TEST (ModelNames, ScheduleEndIgnoresCaseButAutomationModeDoesNot)
{
    expectParses (parseKeyScaleScheduleEndName, { { "Loop", 1 }, { "END", 2 }, { "hold", 0 }, { "stop", 0 } });
    expectParses (parseAutomationModeName, { { "loop", 1 }, { "timeline", 2 }, { "Loop", 0 }, { "off", 0 } });
}

// Values below the range give the first name and values above it the last: pitch 14 is cut to 11
// and written as B.
TEST (ModelNames, WritersClampOutOfRangeValues)
{
    const struct { const char* written; const char* expected; } cases[] {
        { reverbTypeName (7), "Cathedral" },
        { reverbTypeName (-1), "Room" },
        { delayTypeName (3), "Tape" },
        { modulationTypeName (0), "Chorus" },
        { modulationTypeName (1), "Flanger" },
        { modulationTypeName (99), "Tremolo (Bowing)" },
        { syncDivisionName (20), "1/1" },
        { syncDivisionName (-4), "1/32" },
        { clampedName (14, pitchClassNames, numPitchClasses), "B" },
        { clampedName (-2, pitchClassNames, numPitchClasses), "C" },
        { clampedName (40, modeNames, numModes), "In Sen" },
        { clampedName (99, chordTypeNames, numChordTypes), "13th" },
        { clampedName (-1, voicingNames, numVoicings), "Close" },
        { clampedName (6, drumResolutionNames, numDrumResolutions), "1/16 Triplet" },
        { keyScaleScheduleEndName (5), "hold" },
        { automationModeName (-1), "off" },
        { automationTargetName (9), "cutoff" },
    };

    // Compares the characters, since both sides are pointers to C strings.
    for (const auto& c : cases)
        EXPECT_STREQ (c.written, c.expected);
}

TEST (ModelNames, EveryWrittenNameReadsBackToItsValue)
{
    const struct { const char* const* names; int count; } tables[] {
        { songSectionNames, numSongSections }, { partKindNames, numPartKinds },
        { midiQuantizeNames, numMidiQuantizes }, { runNoteLengthNames, numRunNoteLengths },
        { drumResolutionNames, numDrumResolutions }, { lookAheadModeNames, numLookAheadModes },
        { chordTypeNames, numChordTypes }, { arpStyleNames, numArpStyles }, { voicingNames, numVoicings },
    };

    // A name that occurred twice in a table would fail here, as one text cannot read back to two
    // values.
    for (const auto& table : tables)
        for (int value = 0; value < table.count; ++value)
            EXPECT_EQ (matchName (table.names[value], table.names, table.count), value) << table.names[value];

    for (int pitch = 0; pitch < numPitchClasses; ++pitch)
        EXPECT_EQ (parsePitchClassName (pitchClassNames[pitch]), pitch);

    // The bound must equal the number of divisions: 12 is 1/1, and 13 would be clamped to the same
    // name and read back as 12.
    for (int division = 0; division < 13; ++division)
        EXPECT_EQ (parseSyncDivisionName (syncDivisionName (division)), division);
}

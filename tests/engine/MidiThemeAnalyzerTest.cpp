#include "engine/MidiThemeAnalyzer.h"

#include "engine/MidiFileEventsFixtures.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
ThemeAnalysis analyzeTracks (const std::vector<TrackBytes>& tracks, int format = 1)
{
    TemporaryFolder folder;
    juce::String error = "stale";
    const auto file = writeMidiFile (folder.getChildFile ("theme.mid"), midiFileBytes (format, ticks, tracks));
    const auto analysis = MidiThemeAnalyzer::analyze (file, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return analysis;
}

TrackBytes melody (std::initializer_list<int> notes)
{
    TrackBytes track;

    for (const auto note : notes)
        track.noteOn (0, note).noteOff (ticks, note);

    return track.endOfTrack();
}
} // namespace

TEST (MidiThemeAnalyzer, ReadsTempoAndMeterDeclarationsLastInTrackOrderWins)
{
    // The later-in-time tempo sits in the first track, so only track order decides.
    auto first = TrackBytes().tempo (0, 500000).tempo (ticks * 4, 400000).timeSignature (0, 6, 3).endOfTrack();
    auto second = TrackBytes().tempo (0, 600000).endOfTrack();

    const auto analysis = analyzeTracks ({ first, second });
    EXPECT_DOUBLE_EQ (analysis.tempoBpm, 100.0);
    EXPECT_EQ (analysis.meterNumerator, 6);
    EXPECT_EQ (analysis.meterDenominator, 8);

    EXPECT_DOUBLE_EQ (analyzeTracks ({ TrackBytes().tempo (0, 500000).endOfTrack() }, 0).tempoBpm, 120.0);
}

TEST (MidiThemeAnalyzer, IgnoresDeclarationsThatAreZeroShortOrOutOfRange)
{
    auto track = TrackBytes()
                     .tempo (0, 750000)
                     .tempo (0, 0)                                  // a tempo of 0 stops nothing
                     .timeSignature (0, 3, 2)
                     .timeSignature (0, 5, 7)                       // a 128th-note beat: ignored
                     .timeSignature (0, 0, 2)                       // no beats per measure: ignored
                     .raw (0, { 0xff, 0x51, 2, 0x07, 0xa1 })        // tempo with two data bytes
                     .raw (0, { 0xff, 0x58, 1, 9 })                 // time signature without exponent
                     .raw (0, { 0xff, 0x59, 1, 3 })                 // key signature without mode
                     .endOfTrack();

    const auto analysis = analyzeTracks ({ track });
    EXPECT_DOUBLE_EQ (analysis.tempoBpm, 80.0);
    EXPECT_EQ (analysis.meterNumerator, 3);
    EXPECT_EQ (analysis.meterDenominator, 4);
    EXPECT_EQ (analysis.keyRoot, 0);
    EXPECT_FALSE (analysis.isMinor);
}

TEST (MidiThemeAnalyzer, MetaEventCutOffByTheEndOfTheFileIsIgnored)
{
    // A tempo event whose declared three data bytes run past the end of the track.
    auto track = TrackBytes().tempo (0, 600000).raw (0, { 0xff, 0x51, 3, 0x01 });
    const auto analysis = analyzeTracks ({ track });
    EXPECT_DOUBLE_EQ (analysis.tempoBpm, 100.0);
}

TEST (MidiThemeAnalyzer, KeySignaturesWithoutNotesGiveTheirKey)
{
    const struct { int sharps; bool minor; int root; } cases[] {
        { 3, false, 9 },    // A major
        { -2, true, 7 },    // G minor
        { 0, true, 9 },     // A minor
        { -7, false, 11 },  // C flat major is B
        { 7, true, 10 },    // A sharp minor
    };

    for (const auto& c : cases)
    {
        const auto analysis = analyzeTracks ({ TrackBytes().keySignature (0, c.sharps, c.minor).endOfTrack() });
        EXPECT_EQ (analysis.keyRoot, c.root) << c.sharps;
        EXPECT_EQ (analysis.isMinor, c.minor) << c.sharps;
    }
}

TEST (MidiThemeAnalyzer, DeclaredKeyGivesWayOnlyToAClearlyBetterEstimate)
{
    // A natural minor melody under a C major signature: both keys hold every note.
    auto aMinor = melody ({ 57, 59, 60, 62, 64, 65, 67, 69, 57, 64, 57 });
    auto declaredMajor = TrackBytes().keySignature (0, 0, false).endOfTrack();
    auto kept = analyzeTracks ({ declaredMajor, aMinor });
    EXPECT_EQ (kept.keyRoot, 0);
    EXPECT_FALSE (kept.isMinor);

    // C sharp, F and G sharp: only a third of them lie in C major.
    auto foreign = melody ({ 61, 65, 68, 61, 65, 68, 61 });
    auto replaced = analyzeTracks ({ declaredMajor, foreign });
    EXPECT_EQ (replaced.keyRoot, 1);
    EXPECT_FALSE (replaced.isMinor);
}

TEST (MidiThemeAnalyzer, EstimatesTheKeyFromWeightedPitchClasses)
{
    int root = -1;
    bool minor = true;

    MidiThemeAnalyzer::estimateKeyFromNotes ({}, root, minor);
    EXPECT_EQ (root, 0);
    EXPECT_FALSE (minor);

    MidiThemeAnalyzer::estimateKeyFromNotes ({ { 64, 100 } }, root, minor);
    EXPECT_EQ (root, 4);   // 6.35 beats the minor profile's 6.33
    EXPECT_FALSE (minor);

    std::vector<MidiThemeAnalyzer::NoteOn> chromatic;

    for (int note = 60; note < 72; ++note)
        chromatic.push_back ({ note, 90 });

    // Every minor profile sums higher than every major one; rounding picks among the minor keys.
    MidiThemeAnalyzer::estimateKeyFromNotes (chromatic, root, minor);
    EXPECT_TRUE (minor);

    // A loud A outweighs a soft C: A major wins; swap the velocities and C major wins.
    MidiThemeAnalyzer::estimateKeyFromNotes ({ { 60, 10 }, { 69, 127 } }, root, minor);
    EXPECT_EQ (root, 9);
    MidiThemeAnalyzer::estimateKeyFromNotes ({ { 60, 127 }, { 69, 10 } }, root, minor);
    EXPECT_EQ (root, 0);
}

TEST (MidiThemeAnalyzer, FractionInKeyCountsEachNoteOnceWhateverItsVelocity)
{
    const std::vector<MidiThemeAnalyzer::NoteOn> notes { { 60, 127 }, { 61, 1 }, { 71, 64 }, { 70, 64 } };
    EXPECT_DOUBLE_EQ (MidiThemeAnalyzer::fractionOfNotesInKey (notes, 0, false), 0.5);
    EXPECT_DOUBLE_EQ (MidiThemeAnalyzer::fractionOfNotesInKey (notes, 0, true), 0.75);   // leading tone counts in minor
    EXPECT_DOUBLE_EQ (MidiThemeAnalyzer::fractionOfNotesInKey ({}, 5, true), 1.0);
}

TEST (MidiThemeAnalyzer, UnreadableFilesGiveTheirSentenceAndTheDefaults)
{
    TemporaryFolder folder;
    const auto notMidi = folder.getChildFile ("notes.mid");
    writeText (notMidi, "these are not notes");

    const struct { juce::File file; const char* start; } cases[] {
        { folder.getChildFile ("missing.mid"), "MIDI file not found: " },
        { folder.getFolder(), "MIDI file not found: " },
        { notMidi, "Not a valid MIDI file: " },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto analysis = MidiThemeAnalyzer::analyze (c.file, error);
        EXPECT_EQ (error, c.start + c.file.getFullPathName());
        EXPECT_DOUBLE_EQ (analysis.tempoBpm, 120.0);
        EXPECT_EQ (analysis.meterNumerator, 4);
        EXPECT_EQ (analysis.keyRoot, 0);
    }
}

TEST (MidiThemeAnalyzer, CMajorScaleOfTheCorpusIsCMajor)
{
    juce::String error;
    const auto analysis = MidiThemeAnalyzer::analyze (testdataFolder().getChildFile ("midi-corpus/test-c-major-scale.mid"), error);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (analysis.keyRoot, 0);
    EXPECT_FALSE (analysis.isMinor);
    EXPECT_DOUBLE_EQ (analysis.tempoBpm, 120.0);
}

/*
 * Checks how AutoMapper turns a folder of samples into one FileResult per file, settles files that
 * compete for one place, and words the outcome for the user. The folder tests write small files
 * into a temporary folder and let analyseFolder list and judge them; the settling test builds its
 * results in memory, so its paths need not exist. A result carries its current place in rootNote
 * and outcome and the analysed one in autoRootNote and autoOutcome. Settling may run again after a
 * user's change, and a displaced file can return only because the analysed pair outlives its loss.
 */
#include "sampler/AutoMapper.h"

#include "sampler/SampleFolderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Result = AutoMapper::FileResult;

// Matches by bare name and returns the first hit, or nullptr. The pointer goes into the caller's
// vector, so it holds only while that vector is alive and unchanged.
const Result* find (const std::vector<Result>& results, const juce::String& fileName)
{
    for (const auto& result : results)
        if (result.file.getFileName() == fileName)
            return &result;

    return nullptr;
}

juce::StringArray fileNames (const std::vector<Result>& results)
{
    juce::StringArray names;

    for (const auto& result : results)
        names.add (result.file.getFileName());

    return names;
}

// Builds a result as the analysis would leave it, with the current and the analysed place alike,
// so that settling has something to restore. A rank of -1 stands for no velocity word and a take
// of 0 for no take number.
Result placed (const char* name, int root, int outcome, int rank = -1, int take = 0)
{
    Result result;
    result.file = juce::File ("/samples").getChildFile (name);
    result.rootNote = result.autoRootNote = root;
    result.outcome = result.autoOutcome = outcome;
    result.velocityRank = rank;
    result.roundRobin = take;
    return result;
}
} // namespace

// Note numbers count C4 as 60, so a 440 Hz tone is A4, note 69. Each pitch source judges the same
// eight files, which shows where the choice of source matters: only where name and audio disagree.
TEST (FolderAnalyzer, WeighsNameAgainstAudioUnderEachPitchSource)
{
    orvo::test::TemporaryFolder folder;
    const auto write = [&] (const char* name, double frequency, double seconds = 0.5)
    {
        // A frequency of 0 gives silence. The 0.015 s blip holds under seven periods of 440 Hz,
        // and the table expects no pitch to be detected from it.
        orvo::test::writeSineWav (folder.getChildFile (name), frequency, 44100.0, seconds);
    };

    // Velocity words keep the files that land on A4 from settling as duplicates of each other.
    write ("Sine_A4.wav", 440.0);       // agrees
    // A3 is 57, exactly 12 below the detected 69. FileNames keeps 57, CheckAgainstAudio takes 69.
    write ("Sine_A3_pp.wav", 440.0);    // an octave off
    // C2 is 36, which is 33 semitones from 69 and so no whole number of octaves.
    write ("Sine_C2_mf.wav", 440.0);    // off otherwise
    write ("Hum_ff.wav", 440.0);        // no name note
    write ("Pad_E2.wav", 0.0);       // silent
    write ("Pad.wav", 0.0);
    write ("Blip_G3.wav", 440.0, 0.015);
    orvo::test::writeText (folder.getChildFile ("Broken_C4.wav"), "not audio at all");

    // In the table -1 means no note. Broken_C4.wav still yields 60 from its name but gets no root,
    // because a file that can't be read is not placed whatever it is called.
    const struct { const char* file; int fromName; int detected; int rootByName; int outcomeByName; int rootByAudio; int outcomeByAudio; } cases[] {
        { "Sine_A4.wav",   69, 69, 69, AutoMapper::Agreed,        69, AutoMapper::Agreed },
        { "Sine_A3_pp.wav", 57, 69, 57, AutoMapper::KeptName,      69, AutoMapper::UsedDetected },
        { "Sine_C2_mf.wav", 36, 69, 36, AutoMapper::KeptName,      69, AutoMapper::UsedDetected },
        { "Hum_ff.wav",    -1, 69, 69, AutoMapper::DetectedOnly,  69, AutoMapper::DetectedOnly },
        { "Pad_E2.wav",    40, -1, 40, AutoMapper::NameUnchecked, 40, AutoMapper::NameUnchecked },
        { "Pad.wav",       -1, -1, -1, AutoMapper::NotPlaced,     -1, AutoMapper::NotPlaced },
        { "Blip_G3.wav",   55, -1, 55, AutoMapper::NameUnchecked, 55, AutoMapper::NameUnchecked },
        { "Broken_C4.wav", 60, -1, -1, AutoMapper::Unreadable,    -1, AutoMapper::Unreadable },
    };

    auto formats = orvo::test::basicFormats();

    for (const auto source : { AutoMapper::FileNames, AutoMapper::CheckAgainstAudio })
    {
        // Starts non-empty to show that a successful analysis clears the text of an earlier
        // failure.
        juce::String error { "stale" };
        const auto results = AutoMapper::analyseFolder (folder.getFolder(), *formats, source, error);
        EXPECT_TRUE (error.isEmpty());
        ASSERT_EQ (results.size(), std::size (cases));

        for (const auto& c : cases)
        {
            const auto* result = find (results, c.file);
            ASSERT_NE (result, nullptr) << c.file;
            const bool byName = source == AutoMapper::FileNames;
            EXPECT_EQ (result->noteFromName, c.fromName) << c.file;
            EXPECT_EQ (result->detectedNote, c.detected) << c.file;
            EXPECT_EQ (result->rootNote, byName ? c.rootByName : c.rootByAudio) << c.file;
            EXPECT_EQ (result->outcome, byName ? c.outcomeByName : c.outcomeByAudio) << c.file;
            // No file here loses its place to another, so the current pair must still equal the
            // analysed one.
            EXPECT_EQ (result->autoRootNote, result->rootNote) << c.file;
            EXPECT_EQ (result->autoOutcome, result->outcome) << c.file;
        }

        juce::StringArray unmatched, notes;
        AutoMapper::summariseResults (results, unmatched, notes);
        EXPECT_EQ (unmatched, (juce::StringArray { "Broken_C4.wav (couldn't be read as audio)", "Pad.wav" }));

        // Expected under both sources: without a note in the name, the detected pitch is used even
        // when names have priority.
        juce::StringArray expectedNotes { "Hum_ff.wav: no note name in filename, used detected pitch A4" };

        if (source == AutoMapper::CheckAgainstAudio)
            expectedNotes.addArray (juce::StringArray { "Sine_A3_pp.wav: filename suggested A3, detected A4 - used the detected pitch",
                                                        "Sine_C2_mf.wav: filename suggested C2, detected A4 - used the detected pitch" });
        // Both lists are sorted alike, so the check does not depend on the order in which notes
        // are added.
        expectedNotes.sort (false);
        notes.sort (false);
        EXPECT_EQ (notes, expectedNotes);
    }
}

// Digits compare as numbers and case is ignored: 2, 3, 10, where a plain comparison would put
// "Note 10" before "Note 2".
TEST (FolderAnalyzer, ListsSampleFilesInNaturalOrderSkippingDotFiles)
{
    orvo::test::TemporaryFolder folder;

    for (auto* name : { "Note 10.wav", "Note 2.wav", "note 3.flac", "._Piano_C4.wav", "Piano_C4.WAV", "x.ogg" })
        orvo::test::writeSineWav (folder.getChildFile (name), 0.0, 8000.0, 0.05);

    orvo::test::writeText (folder.getChildFile ("notes.txt"), "text");
    // Must not show up in the results: this analysis stays in the top folder and does not enter
    // subfolders.
    orvo::test::writeSineWav (folder.getChildFile ("Sub/Deep_C4.wav"), 0.0, 8000.0, 0.05);

    auto formats = orvo::test::basicFormats();
    juce::String error;
    const auto results = AutoMapper::analyseFolder (folder.getFolder(), *formats, AutoMapper::FileNames, error);
    EXPECT_EQ (fileNames (results), (juce::StringArray { "Note 2.wav", "note 3.flac", "Note 10.wav", "Piano_C4.WAV", "x.ogg" }));
}

TEST (FolderAnalyzer, FailsWithTheUsersSentenceForFoldersWithoutSamples)
{
    orvo::test::TemporaryFolder folder;
    auto formats = orvo::test::basicFormats();
    juce::String error;

    const auto missing = folder.getChildFile ("missing");
    EXPECT_TRUE (AutoMapper::analyseFolder (missing, *formats, AutoMapper::FileNames, error).empty());
    EXPECT_EQ (error, "Not a folder: " + missing.getFullPathName());

    // A default juce::File has an empty path, so the sentence ends right after the colon.
    EXPECT_TRUE (AutoMapper::analyseFolder ({}, *formats, AutoMapper::FileNames, error).empty());
    EXPECT_EQ (error, "Not a folder: ");

    orvo::test::writeText (folder.getChildFile ("notes.txt"), "text");
    orvo::test::writeText (folder.getChildFile ("cover.png"), "png");
    // Holds real audio, but its leading dot keeps it out, so the folder counts as one without
    // samples.
    orvo::test::writeSineWav (folder.getChildFile ("._Piano_C4.wav"), 0.0);
    EXPECT_TRUE (AutoMapper::analyseFolder (folder.getFolder(), *formats, AutoMapper::FileNames, error).empty());
    EXPECT_EQ (error, "Couldn't infer a root note for any audio file in this folder.");
}

// Files compete only when root, velocity rank and take number all match. Of two competitors the
// better founded outcome wins, and on a tie the earlier in the list.
TEST (FolderAnalyzer, SettlesDuplicatePlacesByHowWellTheyAreFounded)
{
    std::vector<Result> results {
        placed ("Piano_C4_a.wav", 60, AutoMapper::Agreed),
        placed ("Piano_C4_b.wav", 60, AutoMapper::Agreed),        // tie: the earlier keeps it
        placed ("A_D4.wav",       62, AutoMapper::KeptName),
        placed ("B_D4.wav",       62, AutoMapper::Agreed),        // better founded: takes it over
        placed ("Piano_E4_pp.wav", 64, AutoMapper::NameUnchecked, 1),
        placed ("Piano_E4_ff.wav", 64, AutoMapper::NameUnchecked, 7),
        placed ("Piano_F4_rr1.wav", 65, AutoMapper::NameUnchecked, -1, 1),
        placed ("Piano_F4_rr2.wav", 65, AutoMapper::NameUnchecked, -1, 2),
        placed ("Hum.wav",        -1, AutoMapper::NotPlaced),
    };

    AutoMapper::settleDuplicatesInResults (results);

    // The two E4 files both stay because their ranks differ, 1 and 7, and the two F4 files because
    // their takes differ, 1 and 2.
    const int expectedRoots[] { 60, -1, -1, 62, 64, 64, 65, 65, -1 };

    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ (results[i].rootNote, expectedRoots[i]) << results[i].file.getFileName();

    EXPECT_EQ (results[1].outcome, AutoMapper::Duplicate);
    // The loser's rootNote is now -1, but its analysed 60 remains, and the next settling can bring
    // it back from there.
    EXPECT_EQ (results[1].autoRootNote, 60);
    EXPECT_EQ (results[2].outcome, AutoMapper::Duplicate);
    EXPECT_EQ (results[8].outcome, AutoMapper::NotPlaced);

    juce::StringArray unmatched, notes;
    AutoMapper::summariseResults (results, unmatched, notes);
    EXPECT_EQ (unmatched, (juce::StringArray { "Piano_C4_b.wav (duplicate root note with another file)",
                                               "A_D4.wav (duplicate root note with another file)",
                                               "Hum.wav" }));
    EXPECT_TRUE (notes.isEmpty());

    // The user moves the winner away: the former duplicate comes back by itself.
    results[0].rootNote = 48;
    results[0].placedByUser = true;
    AutoMapper::settleDuplicatesInResults (results);
    EXPECT_EQ (results[1].rootNote, 60);
    EXPECT_EQ (results[1].outcome, AutoMapper::Agreed);

    // A hand placement beats the analysis, and a hand placement that loses to an earlier one stays out.
    results[3].rootNote = 48;
    // 48 is already held by results[0], also placed by hand, so position in the list decides
    // between them.
    results[3].placedByUser = true;
    AutoMapper::settleDuplicatesInResults (results);
    EXPECT_EQ (results[0].rootNote, 48);
    EXPECT_EQ (results[3].outcome, AutoMapper::Duplicate);
    results[0].rootNote = 50;
    AutoMapper::settleDuplicatesInResults (results);
    // Freeing 48 does not bring this one back: a hand placement that lost stays at -1 and returns
    // neither to 48 nor to its analysed 62.
    EXPECT_EQ (results[3].rootNote, -1);
    EXPECT_EQ (results[2].rootNote, 62);   // B_D4 was moved away from 62, so A_D4 holds it again
}

// Background jobs that fill a part from a sample folder or a Standard MIDI File.
#include "PartTestFixtures.h"
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "engine/MidiFileEventsFixtures.h"
#include "sampler/SampleFolderFixtures.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// Used both for the delta times below and for the file header, which must agree: one beat is 480
// ticks, so beat 8 starts at tick 3840.
constexpr int ticksPerQuarter = 480;

// Starts with a full stop because it is put straight after a phrase such as "starts with 2 empty
// measures".
const juce::String emptyMeasureAdvice =
    ". A MIDI file for ORVO should start on its first note and end where its last note ends: use the part's Arrange "
    "controls (Enter At, Play For, Rest For) to place it in the song. If it holds two themes with empty measures "
    "between them, export each theme as its own MIDI file.";

/** A one-track file of one-beat notes of pitch 60, starting at the given beats. */
juce::File writeNotesAt (const juce::File& file, std::vector<int> startBeats)
{
    TrackBytes track;
    // Tick at which the previous note ended, since event times in a MIDI track count from the
    // event before. For beats 8 and 9 the first note waits 3840 ticks and ends at 4320, so the
    // second waits 0. The beats must rise, at least one apart, or the unsigned subtraction wraps
    // round.
    std::uint32_t now = 0;

    for (const int beat : startBeats)
    {
        const auto start = (std::uint32_t) (beat * ticksPerQuarter);
        track.noteOn (start - now, 60).noteOff (ticksPerQuarter, 60);
        now = start + ticksPerQuarter;
    }

    track.endOfTrack();
    return writeMidiFile (file, midiFileBytes (0, ticksPerQuarter, { track }));
}

/** Remembers what one MIDI import reported. */
struct ImportResult
{
    bool called = false;
    bool ok = false;
    juce::String error, warnings;

    LiveTemplateJobs::MidiImportCallback callback()
    {
        // The lambda holds a pointer to this object, so the result must stay in place until the
        // import has reported or been dropped.
        return [this] (bool success, const juce::String& errorText, const juce::String& warningText, int, bool)
        {
            called = true;
            ok = success;
            error = errorText;
            warnings = warningText;
        };
    }
};

// Builds an import from start and length pairs in beats, with no file or parser involved. The
// total length is given separately, so a case can have silence after its last note.
ParsedMidiImport importOf (std::vector<std::pair<double, double>> notes, double lengthBeats)
{
    ParsedMidiImport import;

    for (const auto& [start, length] : notes)
        import.notes.push_back ({ start, length, 60, 100 });

    import.lengthBeats = lengthBeats;
    return import;
}
} // namespace

//==============================================================================
TEST (ImportJobs, EmptyMeasureWarningsNameLeadingTrailingAndInnerSilence)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> notes;
        double lengthBeats;
        int numerator, denominator;
        const char* phrases;
    };

    // A measure lasts numerator x 4 / denominator beats: 4 in 4/4, 3 in 6/8 and 16 in 4/1, so a
    // note at beat 6 in 6/8 has two empty measures before it. Between notes, one empty measure is
    // accepted and two are reported. In the joined case the notes fall in measures 2 and 5 and
    // beat 25 lies in measure 7, which leaves measure 1, measures 3 and 4, and measures 6 and 7
    // empty.
    const std::vector<Case> cases {
        { "notes from measure 3", { { 8, 1 } }, 9, 4, 4, "starts with 2 empty measures" },
        { "one leading measure", { { 4, 1 } }, 5, 4, 4, "starts with 1 empty measure" },
        { "notes in measures 1 and 4", { { 0, 1 }, { 12, 1 } }, 13, 4, 4, "has 2 empty measures in a row from measure 2" },
        { "one empty measure between notes", { { 0, 1 }, { 8, 1 } }, 9, 4, 4, "" },
        { "three measures long, notes in the first", { { 0, 1 } }, 12, 4, 4, "ends with 2 empty measures" },
        { "6/8 measures three beats", { { 6, 1 } }, 7, 6, 8, "starts with 2 empty measures" },
        { "denominator 1 measures numerator x 4 beats", { { 32, 1 } }, 33, 4, 1, "starts with 2 empty measures" },
        { "all three, joined", { { 4, 1 }, { 16, 1 } }, 25, 4, 4,
          "starts with 1 empty measure, and ends with 2 empty measures, and has 2 empty measures in a row from measure 3" },
        { "the earliest of equal gaps", { { 0, 1 }, { 12, 1 }, { 24, 1 } }, 25, 4, 4, "has 2 empty measures in a row from measure 2" },
        { "no notes", {}, 16, 4, 4, "" },
    };

    // The file need not exist: only its name without the extension goes into the text.
    const juce::File file ("/music/Theme.mid");

    for (const auto& c : cases)
    {
        const juce::String phrases (c.phrases);
        const auto expected = phrases.isEmpty() ? juce::String() : "\"Theme\" " + phrases + emptyMeasureAdvice;
        EXPECT_EQ (LiveTemplateJobs::midiImportWarnings (file, importOf (c.notes, c.lengthBeats), c.numerator, c.denominator),
                   expected) << c.name;
    }
}

TEST (ImportJobs, AKeyConflictIsWarnedFirst)
{
    // The note at beat 8 gives two empty measures as well, so both warnings are due. Key roots
    // count semitones from C, so 1 is C# and 9 is A.
    auto import = importOf ({ { 8, 1 } }, 9);
    import.keyConflict = true;
    import.keyRoot = 1;
    import.isMinor = false;
    import.analyzerKeyRoot = 9;
    import.analyzerIsMinor = true;

    const auto keyWarning = juce::String ("\"Theme C# Major\" is named as C# Major, but its own notes look like A Minor - the "
                                          "filename's key is what's actually being used. If the melody sounds off, this file "
                                          "may be mislabeled.");

    EXPECT_EQ (LiveTemplateJobs::midiImportWarnings (juce::File ("/music/Theme C# Major.mid"), import, 4, 4),
               keyWarning + "\n\n\"Theme C# Major\" starts with 2 empty measures" + emptyMeasureAdvice);

    import.notes.front().startBeats = 0.0;
    import.lengthBeats = 1.0;
    // With the note moved to beat 0 and a length of 1, no measure is empty, and the key warning
    // stands alone without the blank line after it.
    EXPECT_EQ (LiveTemplateJobs::midiImportWarnings (juce::File ("/music/Theme C# Major.mid"), import, 4, 4), keyWarning);
}

TEST (ImportJobs, AnImportedFileTurnsTheSelectedPartIntoAMidiPartAndReportsItsWarnings)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative });
    h->parameterMirror.selectGenerativePartAndLoad (1);

    // Both files go into the same part, so the second import also shows that a part already
    // holding a file takes a new one.
    for (const auto& [name, beats, phrase] : std::vector<std::tuple<const char*, std::vector<int>, const char*>> {
             { "Late Start", { 8, 9 }, "starts with 2 empty measures" },
             { "Two Themes", { 0, 12 }, "has 2 empty measures in a row from measure 2" } })
    {
        const auto file = writeNotesAt (folder.getChildFile (juce::String (name) + ".mid"), beats);
        ImportResult result;
        h->templateJobs.loadImportedMidiAsync (file, result.callback());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return result.called; }, 10000)) << name;

        EXPECT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.warnings, "\"" + juce::String (name) + "\" " + phrase + emptyMeasureAdvice);
        EXPECT_EQ (partAt (h, 1).kind, GenerativePart::MidiImport);
        EXPECT_EQ (partAt (h, 1).importedMidi, file);
        ASSERT_EQ (h->generativeEngine.getMidiImports()[1].notes.size(), 2u);
        EXPECT_NEAR (h->generativeEngine.getMidiImports()[1].notes[1].startBeats, (double) beats[1], 0.001);
    }

    EXPECT_EQ (partAt (h, 0).kind, GenerativePart::Generative);
}

TEST (ImportJobs, ASupersededImportChangesNothingAndOnlyTheLaterOneCallsBack)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative });

    const auto earlierFile = writeNotesAt (folder.getChildFile ("Earlier.mid"), { 0, 1, 2 });
    const auto laterFile = writeNotesAt (folder.getChildFile ("Later.mid"), { 0 });

    ImportResult earlier, later;
    // Both imports start before the test runs the message loop, so the second replaces the first
    // before the first can report. The selection changes in between, so the two are meant for
    // different parts.
    h->templateJobs.loadImportedMidiAsync (earlierFile, earlier.callback());
    h->parameterMirror.selectGenerativePartAndLoad (1);
    h->templateJobs.loadImportedMidiAsync (laterFile, later.callback());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return later.called; }, 10000));
    // Gives a late callback from the first import time to arrive; without it, earlier.called could
    // be false just because it was too soon to tell.
    runMessageLoopFor (100);

    EXPECT_FALSE (earlier.called);
    EXPECT_TRUE (later.ok) << later.error;

    // The first part never received the earlier file's notes, so it must not claim the file.
    EXPECT_EQ (partAt (h, 0).kind, GenerativePart::Generative);
    EXPECT_EQ (partAt (h, 0).importedMidi, juce::File());
    EXPECT_TRUE (h->generativeEngine.getMidiImports()[0].notes.empty());

    EXPECT_EQ (partAt (h, 1).kind, GenerativePart::MidiImport);
    EXPECT_EQ (partAt (h, 1).importedMidi, laterFile);
    // Earlier.mid has three notes and Later.mid one, so the count tells which file was used.
    EXPECT_EQ (h->generativeEngine.getMidiImports()[1].notes.size(), 1u);
}

TEST (ImportJobs, ReplacingAPartsFileKeepsTheOldOneWhenTheNewOneFails)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Generative });

    ImportResult refused;
    h->templateJobs.replaceSelectedPartMidiAsync (folder.getChildFile ("Any.mid"), refused.callback());
    // No message loop has run and Any.mid was never written: the refusal comes from inside the
    // call and depends on the part's kind, not on the file.
    EXPECT_TRUE (refused.called);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.error, "Select a MIDI part first. Replace works on a part that already holds a MIDI file.");

    const auto good = writeNotesAt (folder.getChildFile ("Good.mid"), { 0, 1 });
    ImportResult first;
    h->templateJobs.loadImportedMidiAsync (good, first.callback());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.called; }, 10000));
    ASSERT_TRUE (first.ok) << first.error;

    const auto broken = folder.getChildFile ("Broken.mid");
    writeText (broken, "not a MIDI file at all");
    ImportResult replaced;
    h->templateJobs.replaceSelectedPartMidiAsync (broken, replaced.callback());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return replaced.called; }, 10000));

    EXPECT_FALSE (replaced.ok);
    EXPECT_EQ (replaced.error, "Not a valid MIDI file: " + broken.getFullPathName());
    // Kind, file and notes must all stay together, or the part would name a file it does not play.
    EXPECT_EQ (partAt (h, 0).kind, GenerativePart::MidiImport);
    EXPECT_EQ (partAt (h, 0).importedMidi, good);
    EXPECT_EQ (h->generativeEngine.getMidiImports()[0].notes.size(), 2u);
}

//==============================================================================
TEST (ImportJobs, DiscardingAnAutoMapBringsBackOnlyTheOwningPartsOwnInstrument)
{
    struct Case
    {
        const char* name;
        bool hadInstrument;
        bool selectionMoves;
        bool expectReload;
    };

    for (const auto& c : { Case { "an instrument before", true, false, true },
                           Case { "nothing before", false, false, false },
                           Case { "selection moved on", true, true, false } })
    {
        ProcessorHarness h;
        TemporaryFolder folder;
        installParts (h, { GenerativePart::Generative, GenerativePart::Generative });
        int externalChanges = 0;
        h->onHistoryChanged = [&] { ++externalChanges; };

        // Written in every case, even where it is never loaded, as its path is what the reload
        // check compares with.
        const auto before = writeSineInstrument (folder.getChildFile ("Before"), "Before");

        if (c.hadInstrument)
        {
            LoadResult load;
            h->templateJobs.loadInstrumentAsync (before, load.callback());
            ASSERT_TRUE (runMessageLoopUntil ([&] { return load.called; }, 10000)) << c.name;
            ASSERT_TRUE (load.ok) << load.error;
        }

        const auto samples = folder.getChildFile ("Samples");
        writeSineWav (samples.getChildFile ("Pad_C4.wav"), 261.63);
        writeSineWav (samples.getChildFile ("Pad_C5.wav"), 523.25);

        LoadResult mapped;
        h->templateJobs.loadInstrumentFromFolderAsync (samples, AutoMapper::FileNames, AutoMapper::Melodic, mapped.callback());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return mapped.called; }, 10000)) << c.name;
        ASSERT_TRUE (mapped.ok) << mapped.error;
        EXPECT_EQ (h->channelInstruments.getInstrumentFile (1), samples.getFullPathName()) << c.name;
        // The path is remembered when the folder is mapped, and is what cancelAutoMapImport goes
        // back to. It is empty if the channel had no instrument.
        EXPECT_EQ (h->templateJobs.getPathBeforeAutoMap(), c.hadInstrument ? before.getFullPathName() : juce::String()) << c.name;

        if (c.selectionMoves)
            h->parameterMirror.selectGenerativePartAndLoad (1);

        // Loading and mapping may have raised the count already; only changes from the discard
        // onwards matter.
        externalChanges = 0;
        h->templateJobs.cancelAutoMapImport();

        // The mapped instrument is gone as soon as the call returns. The old one comes back
        // through a load that finishes later, while the message loop runs.
        EXPECT_FALSE (h->samplerEngine.getChannel (1).instrumentLoaded) << c.name;
        EXPECT_TRUE (h->channelInstruments.getInstrumentFile (1).isEmpty()) << c.name;
        EXPECT_TRUE (h->samplerEngine.getLastAutoMappedInstrument() == nullptr) << c.name;
        EXPECT_TRUE (h->templateJobs.getPathBeforeAutoMap().isEmpty()) << c.name;

        // Where a reload is expected, the wait ends as soon as the old path is back. In the other
        // cases it runs to its short limit, to give an unwanted reload time to show.
        const bool reloaded = runMessageLoopUntil ([&] { return h->channelInstruments.getInstrumentFile (1) == before.getFullPathName(); }, c.expectReload ? 10000 : 200);
        EXPECT_EQ (reloaded, c.expectReload) << c.name;
        EXPECT_EQ (externalChanges > 0, c.expectReload) << c.name;

        // A second discard has nothing left to throw away, so the reloaded instrument stays.
        h->templateJobs.cancelAutoMapImport();
        EXPECT_EQ (h->samplerEngine.getChannel (1).instrumentLoaded, c.expectReload) << c.name;
    }
}

/*
 * Puts sample files that cannot be decoded beside playable sine files and checks what the loaders
 * make of the mix: the bad file is reported with its reason, the others still play, and a load
 * with nothing playable fails and leaves the channel as it was. Instrument files go through load,
 * folders through mapFolder, and both return a LoadOutcome for the tests to check. Asynchronous
 * calls complete while the test pumps the message loop. Each test declares its TemporaryFolder
 * before the engines, so the files are deleted only after the engines are gone.
 */
#include "sampler/UndecodableSamples.h"

#include "sampler/SampleFolderFixtures.h"
#include "sampler/SamplerEngineAsync.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "sampler/SamplerSound.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using orvo::test::Undecodable;

// The entry expected from instrument loads and preparations, which give the full path. Folder
// mapping reports the bare file name, so those tests spell out their own entries.
juce::String leftOutEntry (const juce::File& sample)
{
    return sample.getFullPathName() + " (couldn't be read as audio)";
}

/** Writes an instrument description (JSON or SFZ, by the extension of fileName) with one zone
    per sample, the i-th alone on key 60 + 2i. */
juce::File writeInstrument (const juce::File& folder, const juce::String& fileName, const juce::StringArray& samples)
{
    const auto file = folder.getChildFile (fileName);
    juce::String text;

    for (int i = 0; i < samples.size(); ++i)
    {
        // Root, low and high are the same key, so two samples sit on 60 and 62 and share no note.
        // A range of 60 to 60 therefore picks out the first zone alone.
        const auto key = juce::String (60 + 2 * i);

        if (file.hasFileExtension ("sfz"))
            text << "<region> sample=" << samples[i] << " pitch_keycenter=" << key << " lokey=" << key << " hikey=" << key << "\n";
        else
            text << (i == 0 ? "" : ",") << "{\"file\":\"" << samples[i] << "\",\"rootNote\":" << key
                 << ",\"loNote\":" << key << ",\"hiNote\":" << key << "}";
    }

    // The commas were put before every zone but the first, so the list can be wrapped as it is.
    // Only the JSON states a name, the file's base name; the load test expects that same name from
    // the SFZ file too.
    if (! file.hasFileExtension ("sfz"))
        text = "{\"name\":\"" + file.getFileNameWithoutExtension() + "\",\"zones\":[" + text + "]}";

    orvo::test::writeText (file, text);
    return file;
}

// What a load reported, in one form for both ways of loading. ok starts out false, so an outcome
// that was never filled in reads as a failure.
struct LoadOutcome
{
    bool ok = false;
    juce::StringArray leftOut, notes;
    juce::String error;
};

/** Loads the file into the channel, synchronously or through the asynchronous load, and waits
    for the completion. */
LoadOutcome load (SamplerEngine& engine, SamplerEngineAsync& async, bool asynchronous, int channel, const juce::File& file)
{
    LoadOutcome outcome;

    if (! asynchronous)
    {
        // This call has no output for notes, so notes stays empty on the synchronous path.
        outcome.ok = engine.loadInstrumentForChannel (channel, file, outcome.error, outcome.leftOut);
        return outcome;
    }

    bool called = false;
    async.loadInstrumentForChannelAsync (channel, file, [&] (bool ok, const juce::StringArray& u, const juce::StringArray& n, const juce::String& e)
    {
        // The values must follow the member order of LoadOutcome. leftOut and notes have the same
        // type, so swapping them would still compile.
        outcome = { ok, u, n, e };
        called = true;
    });
    // EXPECT because ASSERT can't be used in a function that returns a value. After 20 seconds
    // without a completion the outcome still holds its defaults: not ok, and no error text.
    EXPECT_TRUE (orvo::test::runMessageLoopUntil ([&] { return called; }, 20000));
    return outcome;
}

/** Maps the folder into the channel through the asynchronous import and waits for its completion. */
LoadOutcome mapFolder (SamplerEngineAsync& async, int channel, const juce::File& folder, AutoMapper::MappingMode mode)
{
    LoadOutcome outcome;
    bool called = false;
    async.loadInstrumentFromFolderForChannelAsync (channel, folder, AutoMapper::FileNames, mode,
        [&] (bool ok, const juce::StringArray& u, const juce::StringArray& n, const juce::String& e)
        {
            outcome = { ok, u, n, e };
            called = true;
        });
    EXPECT_TRUE (orvo::test::runMessageLoopUntil ([&] { return called; }, 20000));
    return outcome;
}
} // namespace

// Secures the ground for the tests below: a shape that could be read after all would make their
// left-out lists and key ranges wrong for reasons that have nothing to do with the loaders.
TEST (UndecodableSamples, NoShapeHoldsAudioThoughTheFlacAudioPlaysUnderItsOwnName)
{
    orvo::test::TemporaryFolder folder;
    auto formats = orvo::test::basicFormats();

    for (const auto& [shape, what] : orvo::test::undecodableShapes())
    {
        const auto file = folder.getChildFile ("C4.wav");
        orvo::test::writeUndecodableSample (file, shape);
        EXPECT_FALSE (SamplerSound::fileHoldsAudio (file, *formats)) << what;

        // The format manager chooses the reader by the extension and never tries the others on
        // the bytes: the same FLAC audio named ".flac" plays.
        if (shape == Undecodable::FlacNamedWav)
        {
            const auto renamed = folder.getChildFile ("C4.flac");
            ASSERT_TRUE (file.copyFileTo (renamed));
            EXPECT_TRUE (SamplerSound::fileHoldsAudio (renamed, *formats));
        }
    }
}

// Runs eight loads per shape: two ways of loading, two file formats and two zone lists. A good
// instrument is loaded first each time, so a success has something to replace and a failure
// something to keep.
TEST (UndecodableSamples, AnInstrumentLoadLeavesOutWhatCannotBeDecodedAndFailsWhenNothingCan)
{
    orvo::test::TemporaryFolder folder;
    const auto samples = folder.getFolder();
    orvo::test::writeSineWav (samples.getChildFile ("Good.wav"), 261.63, 44100.0, 0.1);
    // The descriptions name their samples without a folder, so they are written right beside them.
    // The messages checked below hold the full path all the same.
    const auto previous = writeInstrument (samples, "Previous.json", { "Good.wav" });
    const auto bad = samples.getChildFile ("Bad.wav");

    // Both cases expect one zone, but not the same one: after the failure it is the previous
    // instrument's, after the success it is Good.wav in the new one. The zone count alone can't
    // tell them apart, so the checks below also compare the name and the source path.
    const struct { const char* what; juce::StringArray zones; bool ok; int zoneCount; } cases[] {
        { "every sample bad", { "Bad.wav" },             false, 1 },   // the previous instrument's one zone
        { "one sample bad",   { "Good.wav", "Bad.wav" }, true,  1 },
    };

    for (const bool asynchronous : { false, true })
    {
        for (const auto& [shape, what] : orvo::test::undecodableShapes())
        {
            orvo::test::writeUndecodableSample (bad, shape);

            for (const auto* extension : { ".json", ".sfz" })
            {
                for (const auto& c : cases)
                {
                    const auto context = juce::String (asynchronous ? "async " : "sync ") + what + " " + extension + ": " + c.what;
                    const auto file = writeInstrument (samples, juce::String ("Loaded") + extension, c.zones);

                    // A new engine for each case keeps the outcome of one from showing up in the
                    // next. The async wrapper refers to the engine, so it is declared second and
                    // destroyed first.
                    SamplerEngine engine;
                    SamplerEngineAsync async (engine);
                    ASSERT_TRUE (load (engine, async, asynchronous, 3, previous).ok) << context;

                    const auto outcome = load (engine, async, asynchronous, 3, file);
                    const auto& channel = engine.getChannel (3);
                    EXPECT_EQ (outcome.ok, c.ok) << context;
                    EXPECT_EQ (engine.getInstrumentFactsForChannel (3).zoneCount, c.zoneCount) << context;
                    EXPECT_TRUE (outcome.notes.isEmpty()) << context;

                    // The bad sample is named in exactly one place: in leftOut when the rest of
                    // the instrument loads, in the error when nothing does.
                    if (c.ok)
                    {
                        EXPECT_EQ (outcome.leftOut, juce::StringArray (leftOutEntry (bad))) << context;
                        EXPECT_EQ (channel.instrumentNames, file.getFileNameWithoutExtension()) << context;
                        EXPECT_EQ (channel.sources.path, file.getFullPathName()) << context;
                        EXPECT_TRUE (outcome.error.isEmpty()) << context;
                    }
                    else
                    {
                        // The sentence names the sample; the channel plays on what it had.
                        EXPECT_EQ (outcome.error, "None of the instrument's samples could be played. Couldn't read "
                                                      + bad.getFullPathName() + " as audio.") << context;
                        EXPECT_TRUE (outcome.leftOut.isEmpty()) << context;
                        EXPECT_EQ (channel.instrumentNames, "Previous") << context;
                        EXPECT_EQ (channel.sources.path, previous.getFullPathName()) << context;
                    }
                }
            }
        }
    }
}

// Maps the same folder twice for each shape, first directly into channel 1 and then through the
// asynchronous import into channel 2, and expects the same key ranges from both.
TEST (UndecodableSamples, AMelodicAutoMapLeavesOutAFileItCannotReadAndItsKeysGoToTheOthers)
{
    orvo::test::TemporaryFolder folder;
    const auto keys = folder.getChildFile ("Keys");
    orvo::test::writeSineWav (keys.getChildFile ("Keys_C4.wav"), 261.63);
    orvo::test::writeSineWav (keys.getChildFile ("Keys_C5.wav"), 523.25);

    for (const auto& [shape, what] : orvo::test::undecodableShapes())
    {
        // Placed by its name, D5 would take keys 74..127 and leave them silent.
        orvo::test::writeUndecodableSample (keys.getChildFile ("Keys_D5.wav"), shape);
        const juce::StringArray expectedLeftOut ("Keys_D5.wav (couldn't be read as audio)");
        // The two readable files have roots 60 and 72 and share the keyboard around the middle: 66
        // is the last key of C4, 67 the first of C5. Had D5 on 74 taken part, C5 would have ended
        // at 73.
        const std::vector<std::pair<int, int>> expectedRanges { { 0, 66 }, { 67, 127 } };

        SamplerEngine engine;
        juce::StringArray unmatched, notes;
        juce::String error;
        ASSERT_TRUE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (engine, 1, keys, AutoMapper::FileNames,
                                                                               unmatched, notes, error)) << what << ": " << error;
        EXPECT_EQ (unmatched, expectedLeftOut) << what;
        ASSERT_NE (engine.getLastAutoMappedInstrument(), nullptr);
        EXPECT_EQ (orvo::test::keyRangesOf (*engine.getLastAutoMappedInstrument()), expectedRanges) << what;
        EXPECT_EQ (engine.getInstrumentFactsForChannel (1).zoneCount, 2) << what;

        // The import goes into another channel of the same engine, so the two zones counted there
        // can't be left over from the first mapping.
        SamplerEngineAsync async (engine);
        const auto imported = mapFolder (async, 2, keys, AutoMapper::Melodic);
        EXPECT_TRUE (imported.ok) << what << ": " << imported.error;
        EXPECT_EQ (imported.leftOut, expectedLeftOut) << what;
        EXPECT_EQ (orvo::test::keyRangesOf (*engine.getLastAutoMappedInstrument()), expectedRanges) << what;
        EXPECT_EQ (engine.getInstrumentFactsForChannel (2).zoneCount, 2) << what;

        // The review shows the file as left out, and no choice of pitch source brings it back.
        const auto& results = engine.getLastAutoMapResults();
        // Results include the file that was left out, so three files give three entries. The size
        // is asserted because results[2] is read next.
        ASSERT_EQ (results.size(), 3u);
        EXPECT_EQ (results[2].file.getFileName(), "Keys_D5.wav");
        EXPECT_EQ (results[2].outcome, AutoMapper::Unreadable) << what;
        // The name is still understood, as D5 is note 74, but a file that can't be read gets no
        // root, which shows as -1.
        EXPECT_EQ (results[2].rootNote, -1) << what;
        EXPECT_EQ (results[2].noteFromName, 74) << what;
    }
}

// Checks the mapper on its own first, where the zones can be looked at directly, and then the
// whole import, where the channel's facts stand in for them.
TEST (UndecodableSamples, ADrumKitLeavesOutAFileItCannotReadBeforeItTakesAKey)
{
    orvo::test::TemporaryFolder folder;
    const auto kit = folder.getChildFile ("Kit");
    orvo::test::writeSineWav (kit.getChildFile ("Kick_2.wav"), 60.0, 44100.0, 0.1);
    orvo::test::writeSineWav (kit.getChildFile ("Snare.wav"), 200.0, 44100.0, 0.1);
    auto formats = orvo::test::basicFormats();

    for (const auto& [shape, what] : orvo::test::undecodableShapes())
    {
        // The first take of the kick would win key 36 and push the playable second take out.
        orvo::test::writeUndecodableSample (kit.getChildFile ("Kick_1.wav"), shape);
        const juce::StringArray expectedLeftOut ("Kick_1.wav (couldn't be read as audio)");
        // Only files that were placed get a note. Kick_1.wav appears in the left-out list and
        // nowhere else.
        const juce::StringArray expectedNotes { "Kick_2.wav: no key in the name, put on C2 (key 36) from its name",
                                                "Snare.wav: no key in the name, put on D2 (key 38) from its name" };

        juce::StringArray unmatched, notes;
        juce::String error;
        const auto instrument = AutoMapper::buildFromFolder (kit, *formats, AutoMapper::FileNames, unmatched, notes, error,
                                                             AutoMapper::DrumKit);
        ASSERT_NE (instrument, nullptr) << what << ": " << error;
        EXPECT_EQ (unmatched, expectedLeftOut) << what;
        EXPECT_EQ (notes, expectedNotes) << what;
        ASSERT_EQ (instrument->zones.size(), 2u) << what;
        EXPECT_EQ (instrument->zones[0].sampleFile.getFileName(), "Kick_2.wav") << what;
        EXPECT_EQ (instrument->zones[0].rootNote, 36) << what;

        SamplerEngine engine;
        SamplerEngineAsync async (engine);
        const auto imported = mapFolder (async, 4, kit, AutoMapper::DrumKit);
        EXPECT_TRUE (imported.ok) << what << ": " << imported.error;
        EXPECT_EQ (imported.leftOut, expectedLeftOut) << what;
        const auto facts = engine.getInstrumentFactsForChannel (4);
        EXPECT_EQ (facts.zoneCount, 2) << what;
        // The snare sits on 38, so a lowest root of 36 shows that the second kick take got the
        // kick's key.
        EXPECT_EQ (facts.lowestRoot, 36) << what;
    }
}

TEST (UndecodableSamples, AFolderWithoutOneReadableFileFailsAndTheChannelPlaysOn)
{
    orvo::test::TemporaryFolder folder;
    // Good.wav lies beside the Keys and Kit folders and not in them, so the previous instrument
    // can play while neither mapped folder holds anything readable.
    orvo::test::writeSineWav (folder.getChildFile ("Good.wav"), 261.63, 44100.0, 0.1);
    const auto previous = writeInstrument (folder.getFolder(), "Previous.json", { "Good.wav" });

    const auto keys = folder.getChildFile ("Keys");
    const auto kit = folder.getChildFile ("Kit");
    orvo::test::writeUndecodableSample (keys.getChildFile ("Keys_C4.wav"), Undecodable::Text);
    orvo::test::writeUndecodableSample (keys.getChildFile ("Keys_D4.wav"), Undecodable::HeaderOnly);
    orvo::test::writeUndecodableSample (kit.getChildFile ("Kick.wav"), Undecodable::Empty);

    // named is the one file the error has to mention. Keys holds two bad files, and the first by
    // name is expected.
    const struct { juce::File folder; AutoMapper::MappingMode mode; juce::File named; } cases[] {
        { keys, AutoMapper::Melodic, keys.getChildFile ("Keys_C4.wav") },
        { kit,  AutoMapper::DrumKit, kit.getChildFile ("Kick.wav") },
    };

    for (const auto& c : cases)
    {
        SamplerEngine engine;
        SamplerEngineAsync async (engine);
        juce::String error;
        ASSERT_TRUE (engine.loadInstrumentForChannel (5, previous, error)) << error;

        const auto imported = mapFolder (async, 5, c.folder, c.mode);
        EXPECT_FALSE (imported.ok) << c.folder.getFileName();
        EXPECT_EQ (imported.error, "None of the instrument's samples could be played. Couldn't read "
                                       + c.named.getFullPathName() + " as audio.");
        EXPECT_EQ (engine.getChannel (5).instrumentNames, "Previous");
        EXPECT_EQ (engine.getInstrumentFactsForChannel (5).zoneCount, 1);
        // A failed mapping isn't recorded as the engine's last one: the channel stays 0 and
        // doesn't become 5.
        EXPECT_EQ (engine.getLastAutoMappedChannel(), 0);
    }
}

TEST (UndecodableSamples, APreparationNamesTheSamplesOfItsKeyRangeThatCouldNotBeDecoded)
{
    orvo::test::TemporaryFolder folder;
    const auto samples = folder.getFolder();
    orvo::test::writeSineWav (samples.getChildFile ("Good.wav"), 261.63, 44100.0, 0.1);
    orvo::test::writeUndecodableSample (samples.getChildFile ("Bad.wav"), Undecodable::FlacNamedWav);
    const auto file = writeInstrument (samples, "Mixed.json", { "Good.wav", "Bad.wav" });   // keys 60 and 62

    SamplerEngine engine;
    SamplerEngineAsync async (engine);

    // Each range ends with one sound, for three different reasons. 0 to 127 tries both zones and
    // one decodes; 62 to 62 covers only the bad zone, so the good one comes in through the
    // fallback; 60 to 60 covers only the good zone and has nothing to report.
    const struct { int low, high; int sounds; juce::StringArray leftOut; } cases[] {
        { 0, 127, 1, juce::StringArray (leftOutEntry (samples.getChildFile ("Bad.wav"))) },
        { 62, 62, 1, juce::StringArray (leftOutEntry (samples.getChildFile ("Bad.wav"))) },   // falls back to every zone
        { 60, 60, 1, {} },                                                                     // the bad zone never tried
    };

    for (const auto& c : cases)
    {
        std::shared_ptr<SamplerEngineAsync::PreparedSounds> prepared;
        bool done = false;
        async.prepareSoundsAsync (1, file, [&] (auto result, const juce::String&) { prepared = result; done = true; },
                                  c.low, c.high, {});
        // Waits for done and not for prepared, so a completion that delivers null ends the wait at
        // once and fails the next check instead of running into the timeout.
        ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return done; }, 20000));
        ASSERT_NE (prepared, nullptr) << c.low;
        EXPECT_EQ ((int) prepared->sounds.size(), c.sounds) << c.low;
        EXPECT_EQ (prepared->leftOut, c.leftOut) << c.low;
    }
}

/*
 * Tests loading instruments and preparing sounds in the background against a real engine, with
 * small files written to a temporary folder. A test starts a request, runs the message loop until
 * the callback has reported, and then looks at both the report and the engine's channel. Where a
 * callback must stay silent, the test drains the engine's job pool first, since a count of zero
 * means nothing while work is still queued. Callbacks write into reports on the test's stack, so a
 * report has to outlive the request that uses it.
 */
#include "sampler/SamplerEngineAsync.h"

#include "sampler/SampleFolderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Keeps what a load callback delivered, so a test can check it after the message loop has run. The
// callback captures this object's address, so the report must not be copied or moved while a load
// is pending.
struct LoadReport
{
    // A count and not a flag, so that a second call would show up as well as a missing one.
    int calls = 0;
    bool ok = false;
    juce::StringArray unmatched, notes;
    juce::String error;

    SamplerEngineAsync::LoadCallback callback()
    {
        return [this] (bool success, const juce::StringArray& u, const juce::StringArray& n, const juce::String& e)
        {
            ++calls;
            ok = success;
            unmatched = u;
            notes = n;
            error = e;
        };
    }
};

/** A JSON instrument of one sine zone per root, written next to its samples. */
juce::File writeInstrument (const juce::File& folder, const juce::String& name, std::initializer_list<int> roots)
{
    // Zones name their samples by bare file name, which works because the JSON file lands in the
    // same folder.
    juce::String zones;

    for (int root : roots)
    {
        const auto sample = name + "_" + juce::String (root) + ".wav";
        orvo::test::writeSineWav (folder.getChildFile (sample), 220.0, 44100.0, 0.1);
        // A zone reaches two keys to either side of its root: root 40 covers 38 to 42. Roots at
        // least five apart therefore never overlap.
        zones << (zones.isEmpty() ? "" : ",") << "{\"file\":\"" << sample << "\",\"rootNote\":" << root
              << ",\"loNote\":" << root - 2 << ",\"hiNote\":" << root + 2 << "}";
    }

    const auto file = folder.getChildFile (name + ".json");
    orvo::test::writeText (file, "{\"name\":\"" + name + "\",\"zones\":[" + zones + "]}");
    return file;
}

// Waits for the first call only. A test that must rule out further calls, or calls to another
// report, also needs drain.
bool finished (const LoadReport& report)
{
    return orvo::test::runMessageLoopUntil ([&] { return report.calls > 0; }, 20000);
}

/** Lets every job queued so far finish and deliver its completion. */
void drain (SamplerEngine& engine)
{
    bool idle = false;
    // The job posts a message instead of setting the flag itself. That message queues behind
    // completions already posted, so they are delivered before idle turns true, and the flag is
    // touched on the message thread alone.
    engine.pool.addJob ([&] { juce::MessageManager::callAsync ([&] { idle = true; }); });
    orvo::test::runMessageLoopUntil ([&] { return idle; }, 20000);
}
} // namespace

TEST (SamplerEngineAsync, OnlyTheNewestOfTwoQuickLoadsCompletes)
{
    orvo::test::TemporaryFolder folder;
    const auto first = writeInstrument (folder.getFolder(), "First", { 40, 50 });
    const auto second = writeInstrument (folder.getFolder(), "Second", { 60 });

    // The engine is declared before the async object that refers to it, so it is destroyed after
    // it.
    SamplerEngine engine;
    SamplerEngineAsync async (engine);
    LoadReport older, newer;

    // The message loop does not run between these two calls, so the first load cannot have
    // delivered its completion when the second replaces it.
    async.loadInstrumentForChannelAsync (3, first, older.callback());
    async.loadInstrumentForChannelAsync (3, second, newer.callback());
    ASSERT_TRUE (finished (newer));
    // Gives the older load its chance to report; without this the zero below could just mean that
    // it was still running.
    drain (engine);

    EXPECT_EQ (older.calls, 0);
    EXPECT_EQ (newer.calls, 1);
    EXPECT_TRUE (newer.ok);
    // Both loads were accepted and counted, even though only one completed.
    EXPECT_EQ (engine.loadGeneration.load(), 2u);
    EXPECT_EQ (engine.getChannel (3).instrumentNames, "Second");
    // One zone can only be the second instrument, as the first has two.
    EXPECT_EQ (engine.getInstrumentFactsForChannel (3).zoneCount, 1);
    EXPECT_EQ (engine.getChannel (3).sources.path, second.getFullPathName());
    EXPECT_EQ (engine.getChannel (3).sources.size, second.getSize());

    // A folder load makes a pending file load stale too.
    orvo::test::writeSineWav (folder.getChildFile ("Pads/Pad_C4.wav"), 0.0);
    // The two loads target different channels, 4 and 5, so this also shows that the newest load
    // wins across the whole engine and not per channel.
    LoadReport file, mapped;
    async.loadInstrumentForChannelAsync (4, first, file.callback());
    async.loadInstrumentFromFolderForChannelAsync (5, folder.getChildFile ("Pads"), AutoMapper::FileNames,
                                                   AutoMapper::Melodic, mapped.callback());
    ASSERT_TRUE (finished (mapped));
    drain (engine);
    EXPECT_EQ (file.calls, 0);
    EXPECT_FALSE (engine.getChannel (4).instrumentLoaded);
    EXPECT_TRUE (engine.getChannel (5).instrumentLoaded);
}

TEST (SamplerEngineAsync, RefusesAnInvalidChannelBeforeTheCallReturns)
{
    orvo::test::TemporaryFolder folder;
    const auto file = writeInstrument (folder.getFolder(), "Any", { 60 });

    SamplerEngine engine;
    SamplerEngineAsync async (engine);

    for (int channel : { 0, 17, -1 })
    {
        LoadReport fileLoad, folderLoad;
        async.loadInstrumentForChannelAsync (channel, file, fileLoad.callback());
        async.loadInstrumentFromFolderForChannelAsync (channel, folder.getFolder(), AutoMapper::FileNames,
                                                       AutoMapper::DrumKit, folderLoad.callback());

        int prepared = 0;
        juce::String preparedError;
        async.prepareSoundsAsync (channel, file, [&] (std::shared_ptr<SamplerEngineAsync::PreparedSounds> result, const juce::String& e)
        {
            // Adds 1 for a null result and 100 for a real one, so a total of 1 proves a single
            // call without sounds: two refusals would give 2.
            prepared += result == nullptr ? 1 : 100;
            preparedError = e;
        }, 0, 127, {});

        // The message loop has not run since the requests were made, so a count of 1 here means
        // the callback ran inside the call itself.
        for (const auto* report : { &fileLoad, &folderLoad })
        {
            EXPECT_EQ (report->calls, 1) << channel;
            EXPECT_FALSE (report->ok);
            EXPECT_EQ (report->error, "Invalid channel.");
            EXPECT_TRUE (report->unmatched.isEmpty());
        }

        EXPECT_EQ (prepared, 1);
        EXPECT_EQ (preparedError, "Invalid channel.");
    }

    // Refused requests do not advance the generation, whereas two accepted loads in the test above
    // brought it to 2.
    EXPECT_EQ (engine.loadGeneration.load(), 0u);

    // Empty callbacks are simply not called.
    async.loadInstrumentForChannelAsync (0, file, {});
    async.prepareSoundsAsync (17, file, {}, 0, 127, {});
}

TEST (SamplerEngineAsync, ReportsReaderAndMapperFailuresAndKeepsTheChannel)
{
    orvo::test::TemporaryFolder folder;
    SamplerEngine engine;
    SamplerEngineAsync async (engine);

    // The channel needs a working instrument first, so that the failures below have something they
    // could wrongly replace.
    const auto good = writeInstrument (folder.getFolder(), "Good", { 60 });
    LoadReport first;
    async.loadInstrumentForChannelAsync (2, good, first.callback());
    ASSERT_TRUE (finished (first));

    LoadReport missing;
    const auto nowhere = folder.getChildFile ("nowhere.json");
    async.loadInstrumentForChannelAsync (2, nowhere, missing.callback());
    ASSERT_TRUE (finished (missing));
    EXPECT_FALSE (missing.ok);
    EXPECT_TRUE (missing.error.contains (nowhere.getFullPathName())) << missing.error;
    EXPECT_EQ (engine.getChannel (2).instrumentNames, "Good");

    const auto kit = folder.getChildFile ("Kit");
    // The name holds no drum word that the mapper knows, so the kit ends up with no key for its
    // only file.
    orvo::test::writeText (kit.getChildFile ("Boom.wav"), "");
    LoadReport drums;
    async.loadInstrumentFromFolderForChannelAsync (2, kit, AutoMapper::FileNames, AutoMapper::DrumKit, drums.callback());
    ASSERT_TRUE (finished (drums));
    EXPECT_FALSE (drums.ok);
    EXPECT_EQ (drums.unmatched, juce::StringArray ("Boom.wav"));
    EXPECT_TRUE (drums.error.startsWith ("Couldn't work out a key for any audio file."));
    EXPECT_EQ (engine.getChannel (2).instrumentNames, "Good");
    // A failed import is not remembered as the last auto-mapped channel; 0 stands for none.
    EXPECT_EQ (engine.getLastAutoMappedChannel(), 0);
}

TEST (SamplerEngineAsync, FolderImportKeepsItsResultsForTheReview)
{
    orvo::test::TemporaryFolder folder;
    const auto pads = folder.getChildFile ("Pads");
    // Silence is enough for these two because their names give the note. Hum has no note name but
    // a 440 Hz tone, so its pitch decides, and Pad has neither and stays unmatched.
    orvo::test::writeSineWav (pads.getChildFile ("Pad_C3.wav"), 0.0);
    orvo::test::writeSineWav (pads.getChildFile ("Pad_C4.wav"), 0.0);
    orvo::test::writeSineWav (pads.getChildFile ("Hum.wav"), 440.0);
    orvo::test::writeSineWav (pads.getChildFile ("Pad.wav"), 0.0);

    SamplerEngine engine;
    SamplerEngineAsync async (engine);
    // Plants a transpose of 5, so that the 0 expected after the import shows it was reset and not
    // merely left at its default.
    engine.rememberAutoMap (0, nullptr, {}, 5);

    LoadReport report;
    async.loadInstrumentFromFolderForChannelAsync (7, pads, AutoMapper::FileNames, AutoMapper::Melodic, report.callback());
    ASSERT_TRUE (finished (report));

    EXPECT_TRUE (report.ok);
    EXPECT_TRUE (report.error.isEmpty());
    EXPECT_EQ (report.unmatched, juce::StringArray ("Pad.wav"));
    EXPECT_EQ (report.notes, juce::StringArray ("Hum.wav: no note name in filename, used detected pitch A4"));
    EXPECT_EQ (engine.getLastAutoMappedChannel(), 7);
    ASSERT_NE (engine.getLastAutoMappedInstrument(), nullptr);
    // Three of the four files became zones, while the results below list all four, the unmatched
    // one included.
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->zones.size(), 3u);
    EXPECT_EQ (engine.getLastAutoMapResults().size(), 4u);
    EXPECT_EQ (engine.getLastAutoMapTranspose(), 0);
    EXPECT_EQ (engine.getChannel (7).instrumentNames, "Pads");
    EXPECT_EQ (engine.getInstrumentFactsForChannel (7).zoneCount, 3);

    // Nothing placeable still installs an empty instrument named after the folder.
    const auto unnamed = folder.getChildFile ("Unnamed");
    orvo::test::writeSineWav (unnamed.getChildFile ("Pad.wav"), 0.0);
    LoadReport empty;
    async.loadInstrumentFromFolderForChannelAsync (7, unnamed, AutoMapper::CheckAgainstAudio, AutoMapper::Melodic, empty.callback());
    ASSERT_TRUE (finished (empty));
    // A melodic import succeeds even with no zones, unlike the drum kit in the test above, which
    // fails when no file gets a key.
    EXPECT_TRUE (empty.ok);
    EXPECT_EQ (empty.unmatched, juce::StringArray ("Pad.wav"));
    EXPECT_EQ (engine.getChannel (7).instrumentNames, "Unnamed");
    EXPECT_EQ (engine.getInstrumentFactsForChannel (7).zoneCount, 0);
    EXPECT_EQ (engine.getLastAutoMapResults().size(), 1u);

    // A drum kit keeps no results.
    const auto kit = folder.getChildFile ("Kit");
    orvo::test::writeSineWav (kit.getChildFile ("Kick.wav"), 0.0);
    LoadReport drums;
    async.loadInstrumentFromFolderForChannelAsync (7, kit, AutoMapper::FileNames, AutoMapper::DrumKit, drums.callback());
    ASSERT_TRUE (finished (drums));
    EXPECT_TRUE (drums.ok);
    // The melodic import before this left one result, so an empty list shows that the kit import
    // cleared it.
    EXPECT_TRUE (engine.getLastAutoMapResults().empty());
    EXPECT_EQ (engine.getInstrumentFactsForChannel (7).lowestRoot, 36);
}

// The roots 30, 36, 42 and 47 give zones over keys 28-32, 34-38, 40-44 and 45-49. A requested
// range decodes just the zones it touches; when it touches none, the whole instrument is decoded.
TEST (SamplerEngineAsync, PreparesSoundsForAKeyRangeFallingBackToEveryZone)
{
    orvo::test::TemporaryFolder folder;
    const auto low = writeInstrument (folder.getFolder(), "Low", { 30, 36, 42, 47 });

    SamplerEngine engine;
    SamplerEngineAsync async (engine);

    // What one request reported. progressAfterDone latches, so a single progress call arriving
    // after the completion is not lost among later ones.
    struct Outcome { std::shared_ptr<SamplerEngineAsync::PreparedSounds> result; juce::String error; bool done = false; std::vector<float> progress; bool progressAfterDone = false; };

    const auto prepare = [&] (const juce::File& file, int lowKey, int highKey)
    {
        // Shared with both callbacks, so the outcome stays alive for a call that comes after this
        // lambda has returned.
        auto outcome = std::make_shared<Outcome>();
        async.prepareSoundsAsync (4, file, [outcome] (auto result, const juce::String& error)
        {
            outcome->result = result;
            outcome->error = error;
            outcome->done = true;
        }, lowKey, highKey, [outcome] (float fraction)
        {
            outcome->progress.push_back (fraction);
            outcome->progressAfterDone = outcome->progressAfterDone || outcome->done;
        });
        orvo::test::runMessageLoopUntil ([outcome] { return outcome->done; }, 20000);
        // Lets a late progress call arrive before the outcome is examined.
        drain (engine);
        return outcome;
    };

    const auto reaching = prepare (low, 40, 44);
    ASSERT_NE (reaching->result, nullptr);
    // Keys 40 to 44 touch the zone of root 42 alone; the next one starts at 45.
    EXPECT_EQ (reaching->result->sounds.size(), 1u);
    EXPECT_EQ (reaching->result->decodedLow, 40);
    EXPECT_EQ (reaching->result->decodedHigh, 44);
    // 0.1 s at 44100 Hz is 4410 frames of two bytes, 8820 in total.
    EXPECT_EQ (reaching->result->totalBytes, 2 * 4410);   // 16-bit mono, 0.1 s

    const auto outside = prepare (low, 60, 72);
    ASSERT_NE (outside->result, nullptr);
    // No zone reaches 60 to 72, so all four are decoded and the reported range widens to 0 to 127.
    EXPECT_EQ (outside->result->sounds.size(), 4u);
    EXPECT_EQ (outside->result->decodedLow, 0);
    EXPECT_EQ (outside->result->decodedHigh, 127);
    EXPECT_EQ (outside->result->channel, 4);
    EXPECT_EQ (outside->result->name, "Low");
    EXPECT_EQ (outside->result->sourcePath, low.getFullPathName());

    // Progress stays below 1; the end is told by the completion callback instead.
    for (float fraction : outside->progress)
        EXPECT_LT (fraction, 1.0f);

    EXPECT_FALSE (outside->progressAfterDone);
    EXPECT_FALSE (engine.getChannel (4).instrumentLoaded);   // preparing touches no channel
    EXPECT_EQ (engine.loadGeneration.load(), 0u);

    // Zones that all fail to decode give no result.
    const auto broken = folder.getChildFile ("Broken.json");
    orvo::test::writeText (folder.getChildFile ("bad.wav"), "not audio");
    orvo::test::writeText (broken, "{\"name\":\"Broken\",\"zones\":[{\"file\":\"bad.wav\"}]}");
    const auto none = prepare (broken, 0, 127);
    // Failure shows as a null result with the reason in the error text, which names the instrument
    // file and not the sample.
    EXPECT_EQ (none->result, nullptr);
    EXPECT_EQ (none->error, "No playable samples in Broken.json");
}

TEST (SamplerEngineAsync, DropsCompletionsOnceItsOwnerHasGone)
{
    orvo::test::TemporaryFolder folder;
    const auto file = writeInstrument (folder.getFolder(), "Late", { 60 });

    SamplerEngine engine;
    LoadReport report;

    {
        SamplerEngineAsync async (engine);
        async.loadInstrumentForChannelAsync (1, file, report.callback());
    }

    drain (engine);
    EXPECT_EQ (report.calls, 0);
    // The loaded instrument is dropped together with the callback, so the channel stays as it was.
    EXPECT_FALSE (engine.getChannel (1).instrumentLoaded);
}

/*
 * Drives template preloading by OSC messages and by direct calls on the processor's preloader,
 * with sine instruments written to a temporary library. Each test writes a template, asks for a
 * preload, checks what already holds when the call returns, then pumps the message loop until no
 * preload is in progress and checks the outcome. OSC requests answer into two shared lists filled
 * by a reply handler, while direct calls report into a Heard. Checks placed before the wait cover
 * the state while decoding still runs, so they lose their meaning if moved below it.
 */
#include "control/OscCommands.h"
#include "base/AppFolders.h"
#include "processor/ProcessorHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using orvo::test::ProcessorHarness;
using orvo::test::runMessageLoopUntil;
using orvo::test::TemporaryFolder;
using orvo::test::writeSineInstrument;

namespace
{
/** What a preload reported, in order: progress values and "done". */
struct Heard
{
    std::vector<float> progress;
    // A count rather than a flag, so a second call would show up as 2.
    int done = 0;
    // Mixes both kinds of call in one list, which is what lets a test see that no progress follows
    // "done".
    juce::StringArray order;

    // The returned function captures this, so the Heard has to stay in place and outlive the
    // preload it was handed to.
    std::function<void (float)> onProgress()
    {
        return [this] (float p) { progress.push_back (p); order.add ("progress"); };
    }

    std::function<void()> onDone()
    {
        return [this] { ++done; order.add ("done"); };
    }
};

/** A library with sine instruments and templates made of them; the processor answers through
    its reply handler instead of the network. */
class TemplatePreloadTest : public ::testing::Test
{
protected:
    TemplatePreloadTest()
    {
        // The members, the processor among them, are built before this body runs. saveIfNeeded
        // puts the library root on disk here, ahead of the first request a test makes.
        juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
        settings.setValue ("orvoLibraryRoot", library.getFolder().getFullPathName());
        settings.saveIfNeeded();

        templates = library.getChildFile ("Templates");
        instruments = library.getChildFile ("Instruments");

        harness->remoteControl.setReplyHandler ([this] (const juce::String& address, const std::vector<osc::Arg>& args)
        {
            // Keeps the last part of the address and the first argument: an address ending in
            // "/ready" with "Harbour" is stored as "ready Harbour". Every reply must therefore
            // carry at least one argument.
            replies.add (address.fromLastOccurrenceOf ("/", false, false) + " " + args.front().text);

            // Only replies with a second argument count as progress, so the difference in size
            // between the two lists is the number of replies without a value.
            if (args.size() > 1)
                progressReplies.push_back ((float) args[1].number);
        });
    }

    // Writes the instrument on first use and returns the existing file afterwards. For a name
    // already written, the seconds argument has no effect.
    juce::File instrument (const juce::String& name, double seconds = 1.0)
    {
        const auto file = instruments.getChildFile (name + ".json");
        return file.existsAsFile() ? file : writeSineInstrument (instruments, name, 60, 0.5f, 44100.0, seconds);
    }

    /** A template whose part n plays parts[n] = (instrument, channel). */
    juce::File writeTemplate (const juce::String& name, const std::vector<std::pair<juce::File, int>>& parts)
    {
        GenerativeEngine engine;
        engine.newBlankTemplate();

        for (const auto& [file, channel] : parts)
        {
            // The new part is reached as parts.back() after each addPart, so the template keeps
            // the order of the argument. An empty juce::File leaves the part without an
            // instrument.
            engine.addPart();
            engine.getLiveTemplate().parts.back().instrument = file;
            engine.getLiveTemplate().parts.back().midiChannel = channel;
        }

        const auto templateFile = templates.getChildFile (name + ".otp");
        templates.createDirectory();
        juce::String error;
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE (engine.getLiveTemplate().writeToJsonFile (templateFile, error)) << error;
        return templateFile;
    }

    // Applies the message directly on the calling thread, so whatever the command does at once is
    // visible on return. An empty name sends no argument at all, the form used for unload_all.
    void sendOsc (const juce::String& address, const juce::String& name = {})
    {
        osc::Message message { address, {}, "10.0.0.7" };

        if (name.isNotEmpty())
        {
            osc::Arg arg;
            arg.type = 's';
            arg.text = name;
            message.args.push_back (arg);
        }

        OscCommands::apply (*harness, message);
    }

    // True once no preload is in progress, which also holds before one was started, so the request
    // must come first. False means the timeout passed.
    bool waitUntilIdle (int timeoutMs = 20000)
    {
        return runMessageLoopUntil ([this] { return harness->templatePreload.getNumPreloadsInProgress() == 0; }, timeoutMs);
    }

    // Returned by value, so a test can keep one state of the log and compare it with a later one.
    juce::StringArray logLines()
    {
        return harness->templatePreload.getPreloadLog();
    }

    // Declared before the harness and so destroyed after it: the folder outlives the processor
    // that reads from it.
    TemporaryFolder library;
    juce::File templates, instruments;
    ProcessorHarness harness;
    juce::StringArray replies;
    std::vector<float> progressReplies;
};
} // namespace

TEST_F (TemplatePreloadTest, OscPreloadReportsRisingProgressThenOneReady)
{
    writeTemplate ("Harbour", { { instrument ("Low", 2.0), 1 }, { instrument ("High", 2.0), 2 }, { instrument ("Mid", 2.0), 3 } });

    sendOsc ("/orvo/template/preload", "Harbour");
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    EXPECT_TRUE (harness->templatePreload.isTemplateBeingPreloaded (templates.getChildFile ("Harbour.otp")));
    ASSERT_TRUE (waitUntilIdle());

    ASSERT_FALSE (replies.isEmpty());
    EXPECT_EQ (replies.strings.getLast(), "ready Harbour");
    // Exactly one reply had no progress value. As the last reply is "ready Harbour", that is the
    // one: with four progress replies, 5 - 4 = 1.
    EXPECT_EQ (replies.size() - (int) progressReplies.size(), 1);
    ASSERT_FALSE (progressReplies.empty());

    // Values may repeat but not fall, and stay below 1, so completion is told by "ready" alone and
    // not by a progress of 1.
    for (size_t n = 0; n < progressReplies.size(); ++n)
    {
        EXPECT_LT (progressReplies[n], 1.0f);
        EXPECT_GE (progressReplies[n], n > 0 ? progressReplies[n - 1] : 0.0f);
    }

    ASSERT_EQ (harness->templatePreload.getPreloadCache().getEntries().size(), 1u);
    EXPECT_EQ (harness->templatePreload.getPreloadCache().getEntries().front().items.size(), 3u);

    // For three instruments the log is a header at 0, one decode line each at 1 to 3, a total at 4
    // and the stage times at 5. Another instrument in the template would shift the last two.
    const auto lines = logLines();
    ASSERT_GE (lines.size(), 6);
    EXPECT_EQ (lines[0], "ORVO preload \"Harbour\": 3 instruments to decode, low memory off");
    EXPECT_TRUE (lines[1].startsWith ("ORVO preload \"Harbour\": ")) << lines[1];
    EXPECT_TRUE (lines[1].contains (" (0 MB on disk) decoded after ")) << lines[1];
    EXPECT_TRUE (lines[4].startsWith ("ORVO preload \"Harbour\": all decoded after ")) << lines[4];
    EXPECT_TRUE (lines[5].startsWith ("ORVO preload \"Harbour\": stages in ms: read ")) << lines[5];
    EXPECT_TRUE (lines[5].contains ("; zones decoded ")) << lines[5];

    // Cached and unchanged: only ready, at once, with no new decode.
    replies.clear();
    progressReplies.clear();
    // The name is sent in lower case: it still finds the cached template, and the reply repeats it
    // as it was sent.
    sendOsc ("/orvo/template/preload", "harbour");
    EXPECT_EQ (replies, juce::StringArray ({ "ready harbour" }));
    EXPECT_EQ (harness->templatePreload.getNumPreloadsInProgress(), 0u);
    EXPECT_EQ (logLines().size(), lines.size());
}

TEST_F (TemplatePreloadTest, UnloadAllDuringTwoPreloadsDropsBothWithoutReady)
{
    writeTemplate ("Dawn", { { instrument ("A", 3.0), 1 } });
    writeTemplate ("Dusk", { { instrument ("B", 3.0), 1 }, { instrument ("C", 3.0), 2 } });

    sendOsc ("/orvo/template/preload", "Dawn");
    sendOsc ("/orvo/template/preload", "Dusk");
    EXPECT_EQ (harness->templatePreload.getNumPreloadsInProgress(), 2u);

    sendOsc ("/orvo/template/unload_all");
    EXPECT_EQ (harness->remoteControl.getLastProblem(), "");
    // Unloading does not end a running decode. The template still counts as being preloaded until
    // its jobs have drained, which is why the wait below is needed.
    EXPECT_TRUE (harness->templatePreload.isTemplateBeingPreloaded (templates.getChildFile ("Dawn.otp")));

    ASSERT_TRUE (waitUntilIdle());
    EXPECT_FALSE (replies.contains ("ready Dawn"));
    EXPECT_FALSE (replies.contains ("ready Dusk"));
    EXPECT_TRUE (harness->templatePreload.getPreloadCache().getEntries().empty());
    // The marks for cancelled preloads and the waiting listeners must go too, or a later preload
    // of the same file could meet leftovers of this one.
    EXPECT_FALSE (harness->templatePreload.hasCancelledPreloads());
    EXPECT_FALSE (harness->templatePreload.hasWaitingListeners());
}

TEST_F (TemplatePreloadTest, UnloadCancelsUntilAnotherRequestRevivesThePreload)
{
    const auto file = writeTemplate ("Tide", { { instrument ("A", 2.0), 1 } });
    Heard first, waiting, revived;

    EXPECT_EQ (harness->templatePreload.preloadTemplate (file, first.onProgress(), first.onDone()), "");
    // Adds a second listener to the same preload, so the unload has to drop both the caller that
    // started it and one that joined later.
    harness->templatePreload.runWhenPreloaded (file, waiting.onDone());
    harness->templatePreload.unloadPreloadedTemplate (file);
    EXPECT_TRUE (harness->templatePreload.isTemplateBeingPreloaded (file));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (first.done + waiting.done, 0);
    EXPECT_FALSE (harness->templatePreload.getPreloadCache().contains (file));

    // Preload, unload and preload again run without pumping messages in between, so the third call
    // meets a cancelled preload and takes it back. The first call passes empty callbacks.
    EXPECT_EQ (harness->templatePreload.preloadTemplate (file, {}, {}), "");
    harness->templatePreload.unloadPreloadedTemplate (file);
    EXPECT_EQ (harness->templatePreload.preloadTemplate (file, revived.onProgress(), revived.onDone()), "");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (revived.done, 1);
    EXPECT_EQ (revived.order.strings.getLast(), "done");
    EXPECT_TRUE (harness->templatePreload.getPreloadCache().contains (file));
}

TEST_F (TemplatePreloadTest, NeedsAreSharedPerChannelAndInstrument)
{
    const auto piano = instrument ("Piano");
    // Needs are keyed by channel and instrument: (2, Piano) twice and (5, Piano) once make two
    // needs, as the log line and the two cached items show.
    const auto first = writeTemplate ("First", { { piano, 2 }, { piano, 2 }, { piano, 5 } });
    Heard heard;

    EXPECT_EQ (harness->templatePreload.preloadTemplate (first, heard.onProgress(), heard.onDone()), "");
    EXPECT_EQ (logLines()[0], "ORVO preload \"First\": 2 instruments to decode, low memory off");
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (heard.done, 1);
    ASSERT_TRUE (harness->templatePreload.getPreloadCache().contains (first));
    EXPECT_EQ (harness->templatePreload.getPreloadCache().getEntries().front().items.size(), 2u);

    // A second template with the same instrument on channel 5 shares the decoded sounds and is
    // cached before the call returns, without a line in the log.
    const auto linesBefore = logLines().size();
    // The part on channel 6 names no instrument and adds no need. The other need, (5, Piano), is
    // already in the cache, so nothing is left to decode.
    const auto second = writeTemplate ("Second", { { piano, 5 }, { juce::File(), 6 } });
    Heard shared;
    EXPECT_EQ (harness->templatePreload.preloadTemplate (second, shared.onProgress(), shared.onDone()), "");
    // Checked without a wait: on a full cache hit the done callback runs inside preloadTemplate,
    // with no progress before it.
    EXPECT_EQ (shared.done, 1);
    EXPECT_TRUE (shared.progress.empty());
    EXPECT_EQ (logLines().size(), linesBefore);

    const auto& entries = harness->templatePreload.getPreloadCache().getEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[1].items.front().sounds, harness->templatePreload.getPreloadCache().findItem (5, piano.getFullPathName())->sounds);
}

TEST_F (TemplatePreloadTest, AJoinedDecodeIsWaitedForAndLoggedOnce)
{
    const auto strings = instrument ("Strings", 3.0);
    const auto a = writeTemplate ("A", { { strings, 3 } });
    const auto b = writeTemplate ("B", { { strings, 3 }, { instrument ("Horn"), 4 } });
    Heard heardA, heardB;

    EXPECT_EQ (harness->templatePreload.preloadTemplate (a, heardA.onProgress(), heardA.onDone()), "");
    EXPECT_EQ (harness->templatePreload.preloadTemplate (b, heardB.onProgress(), heardB.onDone()), "");
    // The two templates have three needs between them, Strings on channel 3 twice and Horn on 4,
    // yet only two decodes run because B joins the one A started.
    EXPECT_EQ (harness->templatePreload.getNumDecodesRunning(), 2u);
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (heardA.done, 1);
    EXPECT_EQ (heardB.done, 1);

    const auto lines = logLines();
    // Counts the decode lines for Strings. The single line carries the name of A, the template
    // that started the decode, and none is written for B.
    int stringsLines = 0;
    for (const auto& line : lines)
        if (line.contains ("Strings.json ("))
        {
            ++stringsLines;
            EXPECT_TRUE (line.startsWith ("ORVO preload \"A\": ")) << line;
        }
    EXPECT_EQ (stringsLines, 1);
    EXPECT_EQ (harness->templatePreload.getPreloadCache().findItem (3, strings.getFullPathName())->sounds,
               harness->templatePreload.getPreloadCache().getEntries().back().items.front().sounds);
}

TEST_F (TemplatePreloadTest, FailuresAreReportedWithoutStoppingThePreload)
{
    // An unreadable template is reported through the return value at once, and no preload is left
    // in progress for it.
    EXPECT_TRUE (harness->templatePreload.preloadTemplate (templates.getChildFile ("Missing.otp"), {}, {})
                     .startsWith ("the template could not be read: "));
    EXPECT_EQ (harness->templatePreload.getNumPreloadsInProgress(), 0u);

    const auto gone = instruments.getChildFile ("Gone.json");
    const auto junk = instruments.getChildFile ("Junk.json");
    // The result is not used here. This puts a file in the Instruments folder before junk is
    // written there, and the later call with the same name returns this file.
    instrument ("Here");
    junk.replaceWithText ("this is no instrument");
    const auto file = writeTemplate ("Patchy", { { instrument ("Here"), 1 }, { gone, 2 }, { junk, 3 } });
    Heard heard;

    EXPECT_EQ (harness->templatePreload.preloadTemplate (file, heard.onProgress(), heard.onDone()), "");
    ASSERT_TRUE (waitUntilIdle());
    // One good, one absent and one unparsable instrument: done still comes once, and the failure
    // is told through the last problem instead of the return value, which was empty.
    EXPECT_EQ (heard.done, 1);
    EXPECT_TRUE (harness->remoteControl.getLastProblem().startsWith ("/orvo/template/preload: \"Patchy\" uses ")) << harness->remoteControl.getLastProblem();
    EXPECT_TRUE (harness->remoteControl.getLastProblem().contains (", which could not be loaded (")) << harness->remoteControl.getLastProblem();

    ASSERT_TRUE (harness->templatePreload.getPreloadCache().contains (file));
    // The entry exists with one item for three parts, so contains() alone does not say that a
    // template is complete.
    EXPECT_EQ (harness->templatePreload.getPreloadCache().getEntries().front().items.size(), 1u);
    EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("Gone.json (0 MB on disk) FAILED after ")) << logLines().joinIntoString ("\n");

    // Never a cache hit while an instrument is missing: the next preload decodes it again.
    EXPECT_EQ (harness->templatePreload.preloadTemplate (file, {}, {}), "");
    EXPECT_TRUE (harness->templatePreload.isTemplateBeingPreloaded (file));
    ASSERT_TRUE (waitUntilIdle());
}

TEST_F (TemplatePreloadTest, AnOscLoadWaitsForTheRunningPreload)
{
    const auto file = writeTemplate ("Quay", { { instrument ("Bass", 2.0), 1 } });

    sendOsc ("/orvo/template/preload", "Quay");
    sendOsc ("/orvo/template/load", "Quay");
    // The load is held back: right after the message no template is current, and it becomes so
    // only once the preload has finished.
    EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), "");
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (harness->liveTemplate.getCurrentTemplateFile(), file.getFullPathName());
    // Two requests give two "ready" replies with a progress reply between them, so the load
    // answers for itself and is not folded into the preload's reply.
    EXPECT_EQ (replies.strings.getLast(), "ready Quay");
    EXPECT_EQ (replies.strings[replies.size() - 2], "progress Quay");
    EXPECT_EQ (replies.strings[replies.size() - 3], "ready Quay");
    EXPECT_EQ (harness->channelInstruments.getInstrumentFile (1), instruments.getChildFile ("Bass.json").getFullPathName());
}

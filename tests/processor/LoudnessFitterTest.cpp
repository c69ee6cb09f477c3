// The loudness fitter: the offline render and its failures, the trim rules, and the fit's thread
// with its progress, cancellation and results that land only for the template still playing.
#include "processor/LoudnessFitter.h"

#include "processor/ProcessorHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvo::test;

namespace
{
// Shared by two failure cases below, a part with no instrument and a render shorter than one
// gating block, since both end with nothing to measure.
const juce::String nothingAudibleText ("Nothing audible came out of this template (are its instruments loaded?), "
                                   "so there is nothing to fit.");

// Counts the *.otp files directly inside the system's temporary directory, without searching its
// subfolders. Tests expect zero after a success, a failure, a cancel and a destroyed fitter, so an
// .otp file left there by anything else fails them too.
int temporaryTemplateCount()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNumberOfChildFiles (juce::File::findFiles, "*.otp");
}
} // namespace

/** A one-part template that composes with the rules a new part gets, on a looped sine. */
class LoudnessFitterTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    GenerativeTemplate song;

    // A fatal failure in here makes GoogleTest skip the test body, so no test runs with a song
    // that lacks its part.
    void SetUp() override
    {
        auto part = partOnChannel ("Lead", 1);
        // The rule is derived from the song's mode, so a test that changes the mode afterwards
        // keeps a rule made for the old one.
        part.scaleRule = GenerativeTemplate::defaultScaleRule (song.mode);
        part.nextNoteRule = { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 };
        part.harmonyRule = { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 };
        part.rhythmRule = { 10, 15, 30, 25, 70, 20, 60, 15, 25 };
        part.instrument = writeSineInstrument (folder.getFolder(), "Sine", 69, 0.5f, 44100.0, 1.0);
        // Checked here because a missing instrument would otherwise only show up later as a silent
        // render.
        ASSERT_TRUE (part.instrument.existsAsFile());
        song.parts.push_back (part);
    }

    // Renders on the calling thread and returns when done. The defaults, 3 seconds and one pass,
    // match what the threaded tests pass to start(), which lets them compare results exactly.
    static LoudnessFitter::Measurement measure (const GenerativeTemplate& t, double seconds = 3.0, int passes = 1,
                                                const std::function<bool (double)>& onProgress = {})
    {
        return LoudnessFitter::measureNow (t, seconds, passes, onProgress);
    }
};

TEST_F (LoudnessFitterTest, RendersRepeatablyAndHearsTheTemplatesTrim)
{
    const auto first = measure (song);
    ASSERT_TRUE (first.ok) << first.error;
    EXPECT_GT (first.loudnessLufs, -60.0);
    EXPECT_GT (first.peak, 0.0);

    // Fixed seeds: the same notes every run. Passes below 1 run one pass.
    for (int passes : { 1, 0, -3 })
    {
        const auto again = measure (song, 3.0, passes);
        // Exact equality is intended: a tolerance would hide a render that is not repeatable, and
        // the threaded test relies on two separate renders agreeing to the last bit.
        EXPECT_EQ (again.loudnessLufs, first.loudnessLufs) << passes;
        EXPECT_EQ (again.peak, first.peak) << passes;
    }

    // The trim gains the whole output, so it shows one for one in loudness and peak.
    auto louder = song;
    louder.loudnessTrimDb = 6.0f;
    const auto trimmed = measure (louder);
    ASSERT_TRUE (trimmed.ok) << trimmed.error;
    EXPECT_NEAR (trimmed.loudnessLufs, first.loudnessLufs + 6.0, 0.01);
    // The peak is linear, so the ratio is turned into decibels first: a gain of 6 dB makes the
    // peak about 1.995 times as large.
    EXPECT_NEAR (20.0 * std::log10 (trimmed.peak / first.peak), 6.0, 0.01);

    EXPECT_EQ (temporaryTemplateCount(), 0);
}

TEST_F (LoudnessFitterTest, FailuresSayWhyAndLeaveNoFileBehind)
{
    auto silent = song;
    silent.parts[0].instrument = juce::File();

    std::vector<double> fractions;
    // Returns true for the first report and false for the second, which cancels the render there.
    // It holds the vector by reference, so the copy stored in the case table still fills this one;
    // only one case may use it, or the reports would mix.
    const auto stopAtSecondReport = [&fractions] (double f)
    {
        fractions.push_back (f);
        return fractions.size() < 2;
    };

    struct Case
    {
        const char* name;
        GenerativeTemplate templ;
        double seconds;
        std::function<bool (double)> onProgress;
        juce::String error;
    };

    // The third case uses 0.39 s because loudness gating works on blocks of 400 ms, so not even
    // one block gets filled although the instrument sounds.
    const Case cases[] = {
        { "no parts", GenerativeTemplate(), 3.0, {}, "This template has no parts to measure." },
        { "no instrument", silent, 3.0, {}, nothingAudibleText },
        { "shorter than one gating block", song, 0.39, {}, nothingAudibleText },
        { "cancelled by its progress callback", song, 3.0, stopAtSecondReport, "Cancelled." },
    };

    for (const auto& c : cases)
    {
        const auto m = measure (c.templ, c.seconds, 1, c.onProgress);
        EXPECT_FALSE (m.ok) << c.name;
        EXPECT_EQ (m.error, c.error) << c.name;
        EXPECT_EQ (temporaryTemplateCount(), 0) << c.name;
    }

    // Reports come every 64 blocks of the 258 that 3 s make.
    EXPECT_EQ (fractions, (std::vector<double> { 0.0, 64.0 / 258.0 }));
}

// The wanted trim is the current trim plus the distance from the measured loudness to -21 LUFS,
// rounded to half decibels, lowered for the peak and clamped to 24 dB either way. For "lowered
// until the peak stays under -3 dBFS", -30 LUFS asks for +9 dB, which would put the -9.6 dB peak
// at -0.6. At +7 it is still -2.6, so +6.5 is chosen and gives -3.1.
TEST (LoudnessFitterTrim, FitsInHalfDecibelStepsUnderThePeakCeilingWithinTheRange)
{
    struct Case
    {
        const char* name;
        double current, lufs, peakDb;
        double trim;
        bool limited;
        double predictedPeakDb;
    };

    // The peak was measured with the current trim already applied, so only the change in trim
    // moves it. With a current trim of 1.3 and a new one of 1.5, a peak of -20 becomes -19.8.
    const Case cases[] = {
        { "at the target: the current trim", 0.0, -21.0, -20.0, 0.0, false, -20.0 },
        { "at the target: current trim to the nearest step", 1.3, -21.0, -20.0, 1.5, false, -19.8 },
        { "a quarter step up rounds away from zero", 0.0, -21.25, -20.0, 0.5, false, -19.5 },
        { "a quarter step down rounds away from zero", 0.0, -20.75, -20.0, -0.5, false, -20.5 },
        { "quiet: raised", -2.0, -30.0, -20.0, 7.0, false, -11.0 },
        { "lowered until the peak stays under -3 dBFS", 0.0, -30.0, -9.6, 6.5, true, -3.1 },
        { "lowered in whole steps", 0.0, -30.0, -10.3, 7.0, true, -3.3 },
        { "peak already over the ceiling", 0.0, -21.0, -0.8, -2.5, true, -3.3 },
        { "clamped at +24 dB", 0.0, -60.0, -70.0, 24.0, false, -46.0 },
        { "clamped at -24 dB", 0.0, 10.0, -40.0, -24.0, false, -64.0 },
        { "clamp leaves the peak over the ceiling", 0.0, -21.0, 30.0, -24.0, true, 6.0 },
    };

    for (const auto& c : cases)
    {
        // The table lists peaks in decibels but fitTrim takes a linear peak, so -20 becomes 0.1.
        // The round trip through the logarithm is why the predicted peak is compared with a small
        // tolerance.
        const auto r = LoudnessFitter::fitTrim (c.current, c.lufs, std::pow (10.0, c.peakDb / 20.0));
        EXPECT_TRUE (r.ok) << c.name;
        // Multiples of 0.5 have an exact binary form, so the trim can be compared without a wider
        // tolerance.
        EXPECT_DOUBLE_EQ (r.suggestedTrimDb, c.trim) << c.name;
        EXPECT_EQ (r.limitedByPeak, c.limited) << c.name;
        EXPECT_NEAR (r.predictedPeakDb, c.predictedPeakDb, 1.0e-9) << c.name;
        EXPECT_NEAR (r.predictedLufs, c.lufs + c.trim - c.current, 1.0e-9) << c.name;
        EXPECT_EQ (r.currentTrimDb, c.current) << c.name;
        EXPECT_EQ (r.measuredLufs, c.lufs) << c.name;
    }

    // A peak of zero has no finite value in decibels, so the result must carry the noLevel marker
    // instead.
    EXPECT_EQ (LoudnessFitter::fitTrim (0.0, -21.0, 0.0).measuredPeakDb, LoudnessFitter::noLevel);
}

//==============================================================================
/** The same template, measured on the fitter's own thread. */
class LoudnessFitterThreads : public LoudnessFitterTest
{
};

namespace
{
/** Every result a fit's callback heard, and on which thread. */
struct HeardFits
{
    std::vector<LoudnessFitter::Result> results;
    // Sticky: one call on a wrong thread keeps it set, whatever later calls do.
    bool offMessageThread = false;

    // The returned function points at this object, so the object must still be at the same address
    // whenever a fit calls back.
    LoudnessFitter::ResultCallback callback()
    {
        return [this] (const LoudnessFitter::Result& r)
        {
            offMessageThread = offMessageThread || ! juce::MessageManager::getInstance()->isThisTheMessageThread();
            results.push_back (r);
        };
    }
};

// A cancelled fit is told apart by its flag and has an empty error, unlike measureNow, which
// reports "Cancelled." as its error text.
void expectClearedAndCancelled (const LoudnessFitter::Result& r)
{
    EXPECT_TRUE (r.cancelled);
    EXPECT_FALSE (r.ok);
    EXPECT_TRUE (r.error.isEmpty());
    EXPECT_EQ (r.measuredLufs, LoudnessFitter::noLevel);
    EXPECT_EQ (r.measuredPeakDb, LoudnessFitter::noLevel);
    EXPECT_EQ (r.suggestedTrimDb, 0.0);
}
} // namespace

TEST_F (LoudnessFitterThreads, DeliversTheFitOnTheMessageThreadWhileItsTemplateIsStillLive)
{
    // Stands in for the identity of the playing template. The fitter reads it through the
    // reference, so changing the number makes a running fit stale.
    int64_t liveTemplate = 1;
    LoudnessFitter fitter ([&liveTemplate] { return liveTemplate; });
    HeardFits heard;

    song.loudnessTrimDb = 2.0f;
    fitter.start (song, heard.callback(), 3.0, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! heard.results.empty(); }, 60000));

    // The same render made directly gives the expected values. The trim of 2.0 passed to fitTrim
    // has to equal the song's own, because the render already includes it.
    const auto direct = measure (song);
    const auto expected = LoudnessFitter::fitTrim (2.0, direct.loudnessLufs, direct.peak);
    const auto& r = heard.results.front();
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_FALSE (r.cancelled);
    EXPECT_EQ (r.measuredLufs, expected.measuredLufs);
    EXPECT_EQ (r.suggestedTrimDb, expected.suggestedTrimDb);
    EXPECT_EQ (r.currentTrimDb, 2.0);
    EXPECT_FALSE (heard.offMessageThread);
    EXPECT_TRUE (fitter.isFinished());
    EXPECT_EQ (fitter.getProgress(), 1.0);
    EXPECT_EQ (fitter.getResult().suggestedTrimDb, expected.suggestedTrimDb);

    // The live template is replaced while the next fit runs: its result is published for polling
    // but never reaches the callback.
    fitter.start (song, heard.callback(), 3.0, 1);
    // Nothing has run the message loop since start(), so the first result cannot have been
    // delivered before this change.
    ++liveTemplate;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fitter.isFinished(); }, 60000));
    // A fit can be finished before its callback would arrive, so the loop runs on for a while to
    // let a wrong delivery show itself.
    runMessageLoopFor (200);
    EXPECT_EQ (heard.results.size(), 1u);
    EXPECT_TRUE (fitter.getResult().ok);

    // A failure lands like a success, with its reason.
    fitter.start (GenerativeTemplate(), heard.callback(), 3.0, 1);
    // The count reaches two with the first fit's result and this one; the stale fit added none.
    // The identity stays unchanged during this fit, so it may land.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return heard.results.size() == 2; }, 60000));
    EXPECT_EQ (heard.results.back().error, "This template has no parts to measure.");
}

TEST_F (LoudnessFitterThreads, CancellingPublishesTheClearedStateAndNewerFitsSupersedeOlderOnes)
{
    LoudnessFitter fitter;
    HeardFits cancelled, superseded, latest;

    // Cancelled mid-render.
    fitter.start (song, cancelled.callback(), 600.0, 3);
    // The first report is 0, so a value above it proves that rendering is under way and not just
    // starting.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fitter.getProgress() > 0.0; }, 60000));
    fitter.cancel();

    // Checked before the message loop runs again: cancel() itself must publish the finished state,
    // while the callback comes later through the loop.
    EXPECT_TRUE (fitter.isFinished());
    EXPECT_FALSE (fitter.isRunning());
    EXPECT_EQ (fitter.getProgress(), 1.0);
    expectClearedAndCancelled (fitter.getResult());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! cancelled.results.empty(); }, 5000));
    // Leaves time for a second callback, which the exact count below would catch.
    runMessageLoopFor (100);
    ASSERT_EQ (cancelled.results.size(), 1u);
    expectClearedAndCancelled (cancelled.results.front());

    // A start while a fit runs stops it; only the newer fit calls back.
    fitter.start (song, superseded.callback(), 600.0, 3);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fitter.getProgress() > 0.0; }, 60000));
    fitter.start (song, latest.callback(), 1.0, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! latest.results.empty(); }, 60000));
    runMessageLoopFor (100);
    // Unlike an explicit cancel, which calls back once with the cleared result, being replaced by
    // a newer fit is silent.
    EXPECT_TRUE (superseded.results.empty());
    EXPECT_TRUE (latest.results.front().ok) << latest.results.front().error;
}

TEST_F (LoudnessFitterThreads, AFitterDestroyedMidRenderNeverCallsBack)
{
    // Declared outside the fitter's scope so that a late callback would still find it and be
    // counted.
    HeardFits heard;

    {
        LoudnessFitter fitter;
        fitter.start (song, heard.callback(), 600.0, 3);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return fitter.getProgress() > 0.0; }, 60000));
    }

    runMessageLoopFor (200);
    EXPECT_TRUE (heard.results.empty());
    EXPECT_EQ (temporaryTemplateCount(), 0);
}

TEST (LoudnessFitterLiveTemplate, TheProcessorsTemplateNameChangesWhenAResultWouldBeStale)
{
    ProcessorHarness h;
    const auto name = LoudnessFitter::liveTemplateOf (h->templateJobs);

    h->templateEdits.addGenerativePart();
    h->templateEdits.addGenerativePart();
    auto before = name();
    h->templateEdits.setGenerativeTemplateMoods ({ "Calm" });
    EXPECT_EQ (name(), before) << "an edit keeps the template";

    h->templateEdits.moveGenerativePart (1, 2);
    EXPECT_NE (name(), before) << "a reorder";

    // Read again after the reorder, so that the next check depends on the new template alone.
    before = name();
    h->liveTemplate.newGenerativeTemplate();
    EXPECT_NE (name(), before) << "a new template";
}

TEST_F (LoudnessFitterTest, AStopRequestEndsTheLoadingOfInstrumentsBetweenTwoOfThem)
{
    // The template load asks before each instrument and leaves the rest once told to stop.
    auto twoParts = song;
    twoParts.parts.push_back (twoParts.parts.front());
    // A channel of its own lets the checks below tell which of the two instruments was loaded.
    twoParts.parts.back().midiChannel = 2;
    const auto file = folder.getFolder().getChildFile ("Two.otp");
    juce::String error;
    ASSERT_TRUE (twoParts.writeToJsonFile (file, error)) << error;

    ProcessorHarness h;
    int asked = 0;
    // The callback answers false the first time and true the second, so channel 1 gets its
    // instrument and channel 2 does not. The load still returns true: stopping early is not a
    // failure.
    ASSERT_TRUE (h->liveTemplate.loadGenerativeTemplate (file, error, false, [&asked] { return ++asked > 1; })) << error;
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (h->samplerEngine.getChannel (1).instrumentLoaded);
    EXPECT_FALSE (h->samplerEngine.getChannel (2).instrumentLoaded);

    // A fit's thread asked to stop before its instruments are loaded renders nothing at all.
    struct StoppedFit : juce::Thread
    {
        explicit StoppedFit (const GenerativeTemplate& t) : juce::Thread ("stopped fit"), templ (t) {}
        void run() override
        {
            // Raising the thread's own exit flag before measuring makes the stop independent of
            // timing. The progress callback returns true, so the cancellation can come only from
            // this flag.
            signalThreadShouldExit();
            measurement = LoudnessFitter::measureNow (templ, 3.0, 1, [this] (double) { ++reports; return true; });
        }
        // Only a reference, so the template must outlive the thread; twoParts is declared earlier
        // in the test and does.
        const GenerativeTemplate& templ;
        LoudnessFitter::Measurement measurement;
        // A plain int is enough, because the test reads it only after the thread has exited.
        int reports = 0;
    } fit (twoParts);

    // The message thread stays blocked meanwhile, as the fitter's owner is while it stops a fit.
    ASSERT_TRUE (fit.startThread());
    // A render that waited for the message thread would hang here and fail after 30 s.
    ASSERT_TRUE (fit.waitForThreadToExit (30000));
    EXPECT_EQ (fit.measurement.error, "Cancelled.");
    EXPECT_EQ (fit.reports, 0);
    EXPECT_EQ (temporaryTemplateCount(), 0);
}

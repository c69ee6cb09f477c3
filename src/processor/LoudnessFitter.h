#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class LiveTemplateJobs;
class OrvoSamplerAudioProcessor;

/**
    Finds the loudness trim that makes a template play at -21 LUFS with its loudest peak at or
    below -3 dBFS, without disturbing what the user hears.

    On its own low-priority thread it writes a copy of the template to a temporary file, loads that
    into a second, offline processor, and renders the template there silently for a fixed time, a
    few passes with fixed random seeds so that the engine's note choices repeat from run to run.
    A LoudnessMeter measures each pass; the trim is fitted in 0.5 dB steps, lowered while the
    expected peak would pass the ceiling, and kept within -24..+24 dB. Every measurement is taken
    at the companion player's default volume, 2 dB below the output, because that is where the
    template will mostly be heard.

    The fitter knows which template it was asked for: its owner gives it a function that names the
    live template (a value that changes whenever the live template is replaced), it notes that name
    when a fit starts and, on the message thread, hands the result to the fit's callback only while
    the name is still the same. A fit superseded by a newer start, or whose fitter is gone, never
    calls back; a fit stopped by cancel() reports that it was cancelled and nothing else.

    Threads: start, cancel and the callbacks run on the message thread. The offline processor, its
    engines and the temporary file belong to the fitter's thread from construction to destruction;
    the live processor is never touched. The owner may poll getProgress() and isFinished() at any
    time; the published result is guarded by a lock.
*/
class LoudnessFitter : private juce::Thread
{
public:
    static constexpr double targetLufs = -21.0;
    static constexpr double peakCeilingDb = -3.0;
    static constexpr double trimStepDb = 0.5;
    static constexpr double lowestTrimDb = -24.0;
    static constexpr double highestTrimDb = 24.0;
    /** The companion player's default volume of -2 dB, at which every measurement is taken. */
    static constexpr double measurementGain = 0.7943282347242815;
    /** Below this integrated loudness the render counts as silent. */
    static constexpr double quietestAudibleLufs = -100.0;
    /** The loudness and peak published when there is none to tell. */
    static constexpr double noLevel = -200.0;

    /** What one render of a template measured. */
    struct Measurement
    {
        bool ok = false;
        juce::String error;
        double loudnessLufs = noLevel;  // mean integrated loudness of the passes
        double peak = 0.0;              // largest scaled sample magnitude of all passes, linear
    };

    /** The published outcome of a fit; the defaults are the cleared state. */
    struct Result
    {
        bool ok = false;
        bool cancelled = false;
        juce::String error;             // empty when it succeeded or was cancelled
        double currentTrimDb = 0.0;     // the template's trim when measured
        double measuredLufs = noLevel;
        double measuredPeakDb = noLevel;
        double suggestedTrimDb = 0.0;
        double predictedLufs = 0.0;     // expected with the suggested trim
        double predictedPeakDb = 0.0;
        bool limitedByPeak = false;     // the peak ceiling lowered the suggestion
    };

    using ResultCallback = std::function<void (const Result&)>;

    /** An idle fitter. liveTemplateName names the live template (see above); an empty function
        lets every result land. */
    explicit LoudnessFitter (std::function<int64_t()> liveTemplateName = {});

    /** The name of the live template for a fitter: it changes whenever a template
        load, a new template, a restored state or a reorder makes a result of the old one stale. */
    static std::function<int64_t()> liveTemplateOf (const LiveTemplateJobs& templateJobs);

    /** Stops a running fit, waiting for it to end; its callback is not called. */
    ~LoudnessFitter() override;

    /** Starts measuring a copy of the template: renderSeconds per pass, passes below 1 counting as
        1. A fit still running is stopped first and never calls back. onResult hears the result on
        the message thread (see above); it may be empty. Message thread. */
    void start (const GenerativeTemplate& templ, ResultCallback onResult, double renderSeconds = 600.0, int passes = 3);

    /** Stops a running fit and waits for it to end, without a time limit and without killing the
        thread; it publishes the cleared state marked as cancelled and its callback hears that.
        Nothing when no fit runs. Message thread. */
    void cancel();

    /** True from start until the fit has published its result. */
    bool isRunning() const            { return isThreadRunning() && ! finished.load(); }

    /** 0..1 while a fit renders, 1 once it has published its result. */
    double getProgress() const noexcept   { return progress.load(); }

    /** True once the last fit has published its result. */
    bool isFinished() const noexcept      { return finished.load(); }

    /** The last published result; the cleared state before the first one. */
    Result getResult() const;

    /** Renders the template in an offline processor and measures it (the work of a fit's thread).
        onProgress hears the overall fraction 0..1 every 64 blocks and returns false to cancel;
        an empty function never cancels. Run on a juce::Thread, a stop request of that thread
        also ends the loading of the instruments, between two of them. */
    static Measurement measureNow (const GenerativeTemplate& templ, double renderSeconds, int passes,
                                   const std::function<bool (double)>& onProgress);

    /** The trim that brings a measured loudness to the target within the peak ceiling, for a
        template measured with the given trim; peak is linear, as measured. */
    static Result fitTrim (double currentTrimDb, double loudnessLufs, double peak);

private:
    void run() override;
    void stopRunningFit();
    void deliver (const Result& result);

    std::function<int64_t()> liveTemplateName;

    // Written by the message thread only while no fit runs; read by the fit's thread.
    GenerativeTemplate templateToMeasure;
    double renderSeconds = 600.0;
    int passes = 3;

    // Message thread only.
    ResultCallback onResult;
    int64_t templateName = 0;
    uint64_t fitNumber = 0;

    std::atomic<bool> finished { false };
    std::atomic<double> progress { 0.0 };

    mutable std::mutex resultLock;
    Result published;

    // Results travel to the message thread after the fitter may have gone; they check this first.
    std::shared_ptr<LoudnessFitter*> self = std::make_shared<LoudnessFitter*> (this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessFitter)
};

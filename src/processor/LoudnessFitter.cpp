#include "processor/LoudnessFitter.h"

#include "processor/LoudnessMeter.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr double fitSampleRate = 44100.0;
constexpr int fitBlockSize = 512;
constexpr int fitBlocksPerProgressReport = 64;
/** Pass p seeds the engine's generator with p + firstPassSeed, so every run makes the same notes. */
constexpr int firstPassSeed = 7;

LoudnessFitter::Measurement failedMeasurement (const juce::String& error)
{
    LoudnessFitter::Measurement m;
    m.error = error;
    return m;
}

/**
    The offline processor of one measurement, built and destroyed on the measuring thread while
    the message thread is held off: its parameter tree runs a timer on the message thread, which
    must never fire into a tree that is half built or half destroyed. A measuring thread that is
    asked to exit does not wait for the lock; its owner is then blocked in stopping it and runs no
    timers meanwhile.
*/
class OfflineProcessor
{
public:
    OfflineProcessor()
    {
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
    }

    ~OfflineProcessor()
    {
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());
        processor.reset();
    }

    OrvoSamplerAudioProcessor& get() noexcept { return *processor; }

private:
    std::unique_ptr<OrvoSamplerAudioProcessor> processor;

    JUCE_DECLARE_NON_COPYABLE (OfflineProcessor)
};

const juce::String nothingAudible ("Nothing audible came out of this template (are its instruments loaded?), "
                                   "so there is nothing to fit.");
} // namespace

//==============================================================================
LoudnessFitter::LoudnessFitter (std::function<int64_t()> nameOfLiveTemplate)
    : juce::Thread ("ORVO loudness fit"),
      liveTemplateName (std::move (nameOfLiveTemplate))
{
}

std::function<int64_t()> LoudnessFitter::liveTemplateOf (const LiveTemplateJobs& templateJobs)
{
    return [&templateJobs] { return (int64_t) templateJobs.getJobGeneration(); };
}

LoudnessFitter::~LoudnessFitter()
{
    // A result the stopped fit posted finds `self` gone and is dropped.
    stopRunningFit();
}

void LoudnessFitter::start (const GenerativeTemplate& templ, ResultCallback callback, double seconds, int numPasses)
{
    stopRunningFit();

    // The fit just stopped, if any, posted its result under the old number; raising the number
    // keeps it from reaching the new callback.
    ++fitNumber;
    templateToMeasure = templ;
    renderSeconds = seconds;
    passes = numPasses;
    onResult = std::move (callback);
    templateName = liveTemplateName != nullptr ? liveTemplateName() : 0;

    {
        const std::lock_guard<std::mutex> lock (resultLock);
        published = {};
    }

    progress.store (0.0);
    finished.store (false);
    startThread (juce::Thread::Priority::low);
}

void LoudnessFitter::cancel()
{
    stopRunningFit();
}

void LoudnessFitter::stopRunningFit()
{
    // The fit looks at the request between two instruments while loading and every 64 blocks
    // while rendering, so it ends soon. It is waited for without a time limit: a thread killed
    // while it holds the offline processor, a decoder or the allocator's lock would take the
    // whole application down with it.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

LoudnessFitter::Result LoudnessFitter::getResult() const
{
    const std::lock_guard<std::mutex> lock (resultLock);
    return published;
}

//==============================================================================
void LoudnessFitter::run()
{
    const double currentTrim = templateToMeasure.loudnessTrimDb;

    const auto measurement = measureNow (templateToMeasure, renderSeconds, passes, [this] (double fraction)
    {
        progress.store (fraction);
        return ! threadShouldExit();
    });

    Result result;

    if (threadShouldExit())
    {
        // Whatever the render got to, a stopped fit tells nothing but that it was stopped.
        result.cancelled = true;
    }
    else if (measurement.ok)
    {
        result = fitTrim (currentTrim, measurement.loudnessLufs, measurement.peak);
    }
    else
    {
        result.error = measurement.error;
        result.currentTrimDb = currentTrim;
    }

    {
        const std::lock_guard<std::mutex> lock (resultLock);
        published = result;
    }

    progress.store (1.0);
    finished.store (true);

    juce::MessageManager::callAsync ([weakSelf = std::weak_ptr<LoudnessFitter*> (self), number = fitNumber, result]
    {
        // Fitters are destroyed on the message thread, so one found here stays alive for the call.
        if (const auto fitter = weakSelf.lock(); fitter != nullptr && (*fitter)->fitNumber == number)
            (*fitter)->deliver (result);
    });
}

void LoudnessFitter::deliver (const Result& result)
{
    // A result measured for a template that has since been replaced would set the new
    // template's gain from somebody else's music.
    if (liveTemplateName != nullptr && liveTemplateName() != templateName)
        return;

    if (onResult != nullptr)
    {
        // The callback may start the next fit, which replaces onResult.
        const auto callback = onResult;
        callback (result);
    }
}

//==============================================================================
LoudnessFitter::Result LoudnessFitter::fitTrim (double currentTrimDb, double loudnessLufs, double peak)
{
    const double steps = 1.0 / trimStepDb;
    const double peakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : noLevel;

    Result r;
    r.ok = true;
    r.currentTrimDb = currentTrimDb;
    r.measuredLufs = loudnessLufs;
    r.measuredPeakDb = peakDb;

    // std::round takes halves away from zero.
    double trim = std::round ((currentTrimDb + targetLufs - loudnessLufs) * steps) / steps;
    const double expectedPeak = trim - currentTrimDb + peakDb;

    if (expectedPeak > peakCeilingDb)
    {
        trim -= std::ceil ((expectedPeak - peakCeilingDb) * steps) / steps;
        r.limitedByPeak = true;
    }

    // The clamp comes last: a template too loud in its peaks for even the lowest trim keeps
    // that trim, and its expected peak stays above the ceiling.
    trim = juce::jlimit (lowestTrimDb, highestTrimDb, trim);

    const double change = trim - currentTrimDb;
    r.suggestedTrimDb = trim;
    r.predictedLufs = loudnessLufs + change;
    r.predictedPeakDb = peakDb + change;
    return r;
}

//==============================================================================
LoudnessFitter::Measurement LoudnessFitter::measureNow (const GenerativeTemplate& templ, double renderSeconds,
                                                        int numPasses, const std::function<bool (double)>& onProgress)
{
    if (templ.parts.empty())
        return failedMeasurement ("This template has no parts to measure.");

    // Declared before the processor so that it goes after it, on every path.
    const juce::TemporaryFile templateFile (".otp");

    if (! templateFile.getFile().replaceWithText (juce::JSON::toString (templ.toJsonVar(), false)))
        return failedMeasurement ("Could not write the temporary template used for measuring.");

    // A stop request of the fit's thread; false on any other thread.
    const auto stopRequested = [] { return juce::Thread::currentThreadShouldExit(); };
    const auto cancelled = failedMeasurement ("Cancelled.");

    OfflineProcessor offlineProcessor;
    auto& processor = offlineProcessor.get();
    processor.setPlayConfigDetails (0, 2, fitSampleRate, fitBlockSize);
    processor.prepareToPlay (fitSampleRate, fitBlockSize);

    juce::String loadError;

    if (! processor.liveTemplate.loadGenerativeTemplate (templateFile.getFile(), loadError, false, stopRequested))
        return failedMeasurement ("Could not load the template for measuring: " + loadError);

    if (stopRequested())
        return cancelled;

    const int passes = juce::jmax (1, numPasses);
    const auto blocks = (int64_t) (renderSeconds * fitSampleRate / fitBlockSize);
    const juce::dsp::ProcessSpec spec { fitSampleRate, (juce::uint32) fitBlockSize, 2 };

    LoudnessMeter meter (fitSampleRate, measurementGain);
    meter.reserve ((double) blocks * fitBlockSize / fitSampleRate);

    double loudnessSum = 0.0;
    float peak = 0.0f;

    for (int p = 0; p < passes; ++p)
    {
        processor.samplerEngine.synth.allNotesOff (0, false);
        processor.masterEffects.prepare (spec);
        processor.samplerEngine.resetEffectsChainsState (spec);
        processor.generativeEngine.reset();
        processor.generativeEngine.setRandomSeed (p + firstPassSeed);
        meter.reset();

        juce::AudioBuffer<float> buffer (2, fitBlockSize);
        juce::MidiBuffer midi;

        for (int64_t b = 0; b < blocks; ++b)
        {
            if (b % fitBlocksPerProgressReport == 0 && onProgress != nullptr
                && ! onProgress ((p + (double) b / (double) blocks) / passes))
                return cancelled;

            buffer.clear();
            midi.clear();
            processor.parameterMirror.updateEngineParameters();
            processor.effectLines.serveRequests();
            processor.generativeEngine.renderNextBlock (midi, fitBlockSize);
            processor.samplerEngine.renderNextBlock (buffer, midi, 0, fitBlockSize, nullptr, processor.output.getTrimGainLinear());
            processor.masterEffects.process (buffer);

            meter.process (buffer.getReadPointer (0), buffer.getReadPointer (1), fitBlockSize);
        }

        const auto loudness = meter.getIntegratedLoudness();

        if (! loudness.has_value() || *loudness < quietestAudibleLufs)
            return failedMeasurement (nothingAudible);

        loudnessSum += *loudness;
        peak = juce::jmax (peak, meter.getSamplePeak());
    }

    Measurement m;
    m.ok = true;
    m.loudnessLufs = loudnessSum / passes;
    m.peak = peak;
    return m;
}

#include "ThreadCpuTime.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"
#include "processor/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// The whole audio block of the processor at 48 kHz: idle; a full template of 15 composing parts
// with every voice sounding and every chain running its heaviest effects; and the same with the
// metronome and a recording on. The full runs take, inside the measured blocks, the two moments
// that ask the most of a block: a third of the way in every part's reverb freezes at once, and two
// thirds of the way in the template starts again, a quarter of a second after a template of the
// same parts without effects took over, so that the start switches every effect on.
//
// The blocks are the application's: the lines an effect asks for while playing (the frozen comb
// lines of a reverb's first freeze) are allocated between two blocks, as the application's
// message thread does, not inside the block that asked. That thread serves them within 50 ms;
// here they come right after the block that asked, so that the freeze itself, in the next block,
// falls among the blocks timed as the freeze's. The offline cases keep the offline render's own
// way, which allocates them inside that block: it has no deadline, and its figures are for the
// time a render takes, not for a block's. Loading a template also runs between two blocks on the
// same thread (in use the message thread loads it while the audio thread waits).
//
// Each block is timed by the CPU time of the thread that renders it (CLOCK_THREAD_CPUTIME_ID), so
// that time the scheduler gives to other programs does not count; a neighbour evicting the caches
// or the host pausing the core still can, so run it pinned to a quiet core. The idle case's
// slowest block, which has almost nothing to do, shows what the machine adds to any block. Every
// benchmark plays its run three times, each on a fresh processor with the engine seeded alike, so
// that the three play the same notes and every event is timed three times.
//
// Counters, as shares of the block's duration (0.05 = 5 % of one core's real time), of the blocks
// of all three runs as timed: the median, the 99.9th percentile and the slowest block; and the
// slowest of the blocks right after the freeze, after the template without effects took over and
// after the full template's start.
namespace processor_bench
{
constexpr double sampleRate = 48000.0;
constexpr int numParts = 15;

// The blocks after an event that count as its own.
constexpr int blocksAfterEvent = 8;

// Each benchmark plays the same run this many times, each on a fresh processor.
constexpr int runs = 3;

enum class Load
{
    idle,
    fullTemplate,
    fullTemplateRecording
};

/** Where the lines that effects ask for while playing are allocated. */
enum class Lines
{
    betweenBlocks,  // as the application's message thread does
    inBlock         // as the offline render does
};

using orvo::bench::threadCpuSeconds;

/** Fifteen composing parts, each on its own channel with the instrument and, with `effects`, a
    Flanger, a Tape delay and a Cathedral reverb, written as a template file. */
juce::String writeTemplate (const juce::File& file, const juce::File& instrument, bool effects)
{
    GenerativeTemplate full;

    for (int i = 0; i < numParts; ++i)
    {
        auto part = orvo::test::partOnChannel ("Part " + juce::String (i + 1), i + 1);
        part.gainDb = -18.0f;
        part.release = 0.3f;
        part.effects.chorusEnabled = effects;
        part.effects.chorusType = ModulationEffect::Flanger;
        part.effects.delayEnabled = effects;
        part.effects.delayType = EffectsChain::Tape;
        part.effects.delayTimeMs = 375.0f;
        part.effects.delayFeedback = 0.45f;
        part.effects.reverbEnabled = effects;
        part.effects.reverbType = ReverbEngine::Cathedral;
        part.effects.reverbRoomSize = 0.8f;
        part.instrument = instrument;
        full.parts.push_back (part);
    }

    juce::String error;
    full.writeToJsonFile (file, error);
    return error;
}

/** Loads the template and starts it with notes held until all 64 voices sound; returns the
    notes, which the caller plays in the next block. */
juce::String startTemplate (OrvoSamplerAudioProcessor& processor, const juce::File& file, juce::MidiBuffer& notes)
{
    juce::String error;

    if (! processor.liveTemplate.loadGenerativeTemplate (file, error, false))
        return error;

    if (! processor.liveTemplate.getMissingInstrumentFiles().isEmpty())
        return "missing instruments: " + processor.liveTemplate.getMissingInstrumentFiles().joinIntoString (", ");

    // The same notes in every run, so that runs before and after a change play the same.
    processor.generativeEngine.setRandomSeed (7);
    processor.transport.requestStart();
    notes.clear();

    for (int voice = 0; voice < 70; ++voice)
        notes.addEvent (juce::MidiMessage::noteOn (voice % numParts + 1, 40 + voice, 0.8f), 0);

    return {};
}

/** Switches every part's reverb freeze on; the selected part's switch is also a parameter,
    written back every block, so the parameters follow. */
void freezeEveryReverb (OrvoSamplerAudioProcessor& processor)
{
    for (int i = 0; i < numParts; ++i)
        processor.generativeEngine.setPartReverbFreeze (i, true);

    processor.parameterMirror.loadSelectedPartIntoParameters();
}

int soundingVoices (OrvoSamplerAudioProcessor& processor)
{
    auto& synth = processor.samplerEngine.synth;
    int count = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    return count;
}

/** The slowest of the blocks after an event at `index` of every run. */
double slowestAfter (const std::vector<double>& seconds, size_t blocksPerRun, size_t index)
{
    double slowest = 0.0;

    for (size_t from = index; from < seconds.size(); from += blocksPerRun)
    {
        const auto end = std::min (seconds.size(), from + (size_t) blocksAfterEvent);
        slowest = std::max (slowest, *std::max_element (seconds.begin() + (std::ptrdiff_t) from, seconds.begin() + (std::ptrdiff_t) end));
    }

    return slowest;
}

/** A fresh processor, prepared, with the full template started and played for a second (so that
    the reverbs fill and the voices settle) and, for a recording run, the metronome and the
    recorder on. It is an offline processor, which starts no server, timer or library copy of its
    own; where the lines come between blocks its owner serves them, as the message thread would. */
juce::String setUpRun (std::unique_ptr<OrvoSamplerAudioProcessor>& processor, Load load, Lines lines, int blockSize,
                       const juce::File& templateFile, const juce::File& take, juce::AudioBuffer<float>& block, juce::MidiBuffer& notes)
{
    processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
    processor->effectLines.serveInAudioBlock (lines == Lines::inBlock);
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    if (load == Load::idle)
        return {};

    if (const auto error = startTemplate (*processor, templateFile, notes); error.isNotEmpty())
        return error;

    for (int b = 0; b < (int) (sampleRate / blockSize); ++b)
    {
        auto midi = b == 0 ? notes : juce::MidiBuffer();
        processor->processBlock (block, midi);
        processor->effectLines.serveRequests();
    }

    if (load != Load::fullTemplateRecording)
        return {};

    processor->parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
    processor->recordingThread.startThread (juce::Thread::Priority::normal);
    return processor->recorder.start (take, PerformanceRecorder::WAV, sampleRate, 2);
}

/** Ends a run's recording; returns the blocks the recorder dropped. */
int finishRun (OrvoSamplerAudioProcessor& processor, Load load)
{
    if (load != Load::fullTemplateRecording)
        return 0;

    processor.recorder.stop();
    const int dropped = processor.recorder.getDroppedBlockCount();
    processor.recordingThread.stopThread (2000);
    return dropped;
}

void runProcessorBlocks (benchmark::State& state, Load load, Lines lines)
{
    const int blockSize = (int) state.range (0);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvo-processor-bench", {}, false);
    folder.createDirectory();
    const auto templateFile = folder.getChildFile ("Full.otp");
    const auto plainFile = folder.getChildFile ("Plain.otp");

    auto fail = [&] (const juce::String& error)
    {
        state.SkipWithError (error.toRawUTF8());
        folder.deleteRecursively();
    };

    if (load != Load::idle)
    {
        const auto instrument = orvo::test::writeSineInstrument (folder, "Wave", 60, 0.3f, sampleRate, 2.0);
        auto error = writeTemplate (templateFile, instrument, true);

        if (error.isEmpty())
            error = writeTemplate (plainFile, instrument, false);

        if (error.isNotEmpty())
            return fail (error);
    }

    const auto total = (size_t) state.max_iterations;
    const auto blocks = total / (size_t) runs;
    const size_t freezeAt = load == Load::idle ? blocks : blocks / 3;
    const size_t startAt = load == Load::idle ? blocks : 2 * blocks / 3;
    const size_t plainAt = load == Load::idle ? blocks : startAt - (size_t) (0.25 * sampleRate / blockSize);

    std::unique_ptr<OrvoSamplerAudioProcessor> processor;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer notes;
    std::vector<double> seconds;
    seconds.reserve (total);
    double voiceSum = 0.0;
    int dropped = 0;

    for (auto _ : state)
    {
        const auto index = seconds.size() % blocks;
        juce::MidiBuffer midi;

        if (index == 0)
        {
            state.PauseTiming();

            if (processor != nullptr)
                dropped += finishRun (*processor, load);

            const auto take = folder.getChildFile ("take" + juce::String ((int) (seconds.size() / blocks)) + ".wav");
            const auto error = setUpRun (processor, load, lines, blockSize, templateFile, take, block, notes);
            state.ResumeTiming();

            if (error.isNotEmpty())
                return fail (error);
        }

        if (index == freezeAt)
            freezeEveryReverb (*processor);

        if (index == plainAt || index == startAt)
        {
            state.PauseTiming();
            const auto error = startTemplate (*processor, index == startAt ? templateFile : plainFile, notes);
            state.ResumeTiming();

            if (error.isNotEmpty())
                return fail (error);

            midi = notes;
        }

        const double start = threadCpuSeconds();
        processor->processBlock (block, midi);
        const double elapsed = threadCpuSeconds() - start;

        state.SetIterationTime (elapsed);
        seconds.push_back (elapsed);
        benchmark::DoNotOptimize (block.getReadPointer (0));

        // The message thread's part, after the block that asked (an offline render's block has
        // served the requests already, and this finds none).
        processor->effectLines.serveRequests();

        voiceSum += soundingVoices (*processor);
    }

    if (processor != nullptr)
        dropped += finishRun (*processor, load);

    processor.reset();
    folder.deleteRecursively();

    if (seconds.size() < total)
        return;

    const double blockSeconds = blockSize / sampleRate;

    if (load != Load::idle)
    {
        state.counters["freeze_share"] = slowestAfter (seconds, blocks, freezeAt) / blockSeconds;
        state.counters["plain_start_share"] = slowestAfter (seconds, blocks, plainAt) / blockSeconds;
        state.counters["start_share"] = slowestAfter (seconds, blocks, startAt) / blockSeconds;
    }

    if (load == Load::fullTemplateRecording)
        state.counters["dropped_blocks"] = dropped;

    state.counters["voices"] = voiceSum / (double) seconds.size();

    std::sort (seconds.begin(), seconds.end());
    const auto percentile = [&seconds] (double p) { return seconds[std::min (seconds.size() - 1, (size_t) (p * (double) seconds.size()))]; };
    state.counters["median_share"] = percentile (0.5) / blockSeconds;
    state.counters["p999_share"] = percentile (0.999) / blockSeconds;
    state.counters["slowest_share"] = seconds.back() / blockSeconds;
}

static void processorIdle (benchmark::State& state)                   { runProcessorBlocks (state, Load::idle, Lines::betweenBlocks); }
static void processorFullTemplate (benchmark::State& state)           { runProcessorBlocks (state, Load::fullTemplate, Lines::betweenBlocks); }
static void processorFullTemplateRecording (benchmark::State& state)  { runProcessorBlocks (state, Load::fullTemplateRecording, Lines::betweenBlocks); }
static void processorOfflineFullTemplate (benchmark::State& state)    { runProcessorBlocks (state, Load::fullTemplate, Lines::inBlock); }

// Ten seconds of audio per block size and run, so that the slowest block includes the engine's
// busiest decisions and the recorder's disk thread waking up.
BENCHMARK (processorIdle)->Arg (512)->Iterations (runs * 938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorIdle)->Arg (64)->Iterations (runs * 7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplate)->Arg (512)->Iterations (runs * 938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplate)->Arg (64)->Iterations (runs * 7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplateRecording)->Arg (512)->Iterations (runs * 938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplateRecording)->Arg (64)->Iterations (runs * 7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorOfflineFullTemplate)->Arg (512)->Iterations (runs * 938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorOfflineFullTemplate)->Arg (64)->Iterations (runs * 7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace processor_bench

#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"
#include "processor/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

// The whole audio block of the processor at 48 kHz: idle; a full template of 15 composing parts
// with every voice sounding and every chain running its heaviest effects; and the same with the
// metronome and a recording on. Each block is timed by hand; the counters give the median and the
// slowest block as a share of the block's duration (0.05 = 5 % of one core's real time).
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numParts = 15;

enum class Load
{
    idle,
    fullTemplate,
    fullTemplateRecording
};

/** Fifteen composing parts, each on its own channel with the instrument, a Flanger, a Tape delay
    and a frozen Cathedral reverb, and notes held until all 64 voices sound. */
juce::String setUpFullTemplate (OrvoSamplerAudioProcessor& processor, const juce::File& instrument, int blockSize)
{
    auto& engine = processor.generativeEngine;

    for (int i = 0; i < numParts; ++i)
    {
        engine.addPart();
        auto& part = engine.getLiveTemplate().parts.back();
        part.gainDb = -18.0f;
        part.release = 0.3f;
        part.effects.chorusEnabled = true;
        part.effects.chorusType = ModulationEffect::Flanger;
        part.effects.delayEnabled = true;
        part.effects.delayType = EffectsChain::Tape;
        part.effects.delayTimeMs = 375.0f;
        part.effects.delayFeedback = 0.45f;
        part.effects.reverbEnabled = true;
        part.effects.reverbType = ReverbEngine::Cathedral;
        part.effects.reverbRoomSize = 0.8f;
        part.instrument = instrument;

        juce::String error;

        if (! processor.samplerEngine.loadInstrumentForChannel (part.midiChannel, instrument, error))
            return error;
    }

    // Let the reverbs fill before they freeze, as they would in use.
    juce::MidiBuffer notes;

    for (int voice = 0; voice < 70; ++voice)
        notes.addEvent (juce::MidiMessage::noteOn (voice % numParts + 1, 40 + voice, 0.8f), 0);

    juce::AudioBuffer<float> block (2, blockSize);
    processor.parameterMirror.loadSelectedPartIntoParameters();
    processor.transport.requestStart();

    for (int b = 0; b < (int) (sampleRate / blockSize); ++b)
    {
        auto midi = b == 0 ? notes : juce::MidiBuffer();
        processor.processBlock (block, midi);
    }

    for (int i = 0; i < numParts; ++i)
        engine.setPartReverbFreeze (i, true);

    // The selected part's freeze switch is also a parameter, written back every block.
    processor.parameterMirror.loadSelectedPartIntoParameters();
    return {};
}

int soundingVoices (OrvoSamplerAudioProcessor& processor)
{
    auto& synth = processor.samplerEngine.synth;
    int count = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    return count;
}

void runProcessorBlocks (benchmark::State& state, Load load)
{
    const int blockSize = (int) state.range (0);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvo-processor-bench", {}, false);
    folder.createDirectory();

    {
        OrvoSamplerAudioProcessor processor (true);
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        if (load != Load::idle)
        {
            const auto error = setUpFullTemplate (processor, orvo::test::writeSineInstrument (folder, "Wave", 60, 0.3f, sampleRate, 2.0), blockSize);

            if (error.isNotEmpty())
            {
                state.SkipWithError (error.toRawUTF8());
                folder.deleteRecursively();
                return;
            }
        }

        if (load == Load::fullTemplateRecording)
        {
            processor.parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
            processor.recordingThread.startThread (juce::Thread::Priority::normal);
            const auto error = processor.recorder.start (folder.getChildFile ("take.wav"), PerformanceRecorder::WAV, sampleRate, 2);

            if (error.isNotEmpty())
            {
                state.SkipWithError (error.toRawUTF8());
                folder.deleteRecursively();
                return;
            }
        }

        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<double> seconds;
        seconds.reserve ((size_t) state.max_iterations);
        double voiceSum = 0.0;

        for (auto _ : state)
        {
            juce::MidiBuffer midi;
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock (block, midi);
            const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

            state.SetIterationTime (elapsed);
            seconds.push_back (elapsed);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            voiceSum += soundingVoices (processor);
        }

        if (load == Load::fullTemplateRecording)
        {
            processor.recorder.stop();
            state.counters["dropped_blocks"] = processor.recorder.getDroppedBlockCount();
            processor.recordingThread.stopThread (2000);
        }

        if (! seconds.empty())
        {
            const double blockSeconds = blockSize / sampleRate;
            std::sort (seconds.begin(), seconds.end());
            state.counters["median_share"] = seconds[seconds.size() / 2] / blockSeconds;
            state.counters["slowest_share"] = seconds.back() / blockSeconds;
            state.counters["voices"] = voiceSum / (double) seconds.size();
        }
    }

    folder.deleteRecursively();
}
} // namespace

static void processorIdle (benchmark::State& state)               { runProcessorBlocks (state, Load::idle); }
static void processorFullTemplate (benchmark::State& state)       { runProcessorBlocks (state, Load::fullTemplate); }
static void processorFullTemplateRecording (benchmark::State& state) { runProcessorBlocks (state, Load::fullTemplateRecording); }

// Ten seconds of audio per block size, so that the slowest block includes the engine's busiest
// decisions and the recorder's disk thread waking up.
BENCHMARK (processorIdle)->Arg (512)->Iterations (938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorIdle)->Arg (64)->Iterations (7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplate)->Arg (512)->Iterations (938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplate)->Arg (64)->Iterations (7500)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplateRecording)->Arg (512)->Iterations (938)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processorFullTemplateRecording)->Arg (64)->Iterations (7500)->UseManualTime()->Unit (benchmark::kMicrosecond);

#include "ResidentMemory.h"
#include "StarterLibrary.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

// The resident memory the processor takes: empty, prepared for 48 kHz in 512-sample blocks and
// run for a second; and with each starter template loaded and playing for two seconds, against
// the bytes its instruments decode to, each template in a process of its own. Every figure is a
// difference of the process's resident size around the step, taken with freed memory handed back
// first (ResidentMemory::settle), so that neither the fixtures nor an earlier step lend the step
// memory that was already resident. "resident" counts everything, the program's code pages the
// step touches for the first time included (run ProcessorMemoryEmpty alone for the figure of a
// fresh process); "anonymous" counts the heap and stacks alone.
//
// The processor is the offline kind, which the application's differs from by an OSC socket, a
// recording thread and timers; none of them holds memory worth counting here.
namespace processor_memory_bench
{
using orvo::bench::ResidentMemory;
using orvo::bench::StarterLibrary;
using orvo::bench::mebibyte;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Names the starter template that the process measuring it alone loads.
constexpr const char* templateVariable = "ORVO_MEMORY_TEMPLATE";

std::unique_ptr<OrvoSamplerAudioProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void render (OrvoSamplerAudioProcessor& processor, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
    {
        midi.clear();
        processor.processBlock (block, midi);
    }
}

/** The growth of the process's memory since the reading before, after handing freed memory back,
    in MiB, as the counters of the benchmark; "resident" is returned. */
double countGrowthSince (const ResidentMemory& before, benchmark::State& state)
{
    ResidentMemory::settle();
    const auto now = ResidentMemory::read();
    const auto resident = (double) (now.resident - before.resident) / mebibyte;
    state.counters["resident_MiB"] = resident;
    state.counters["anonymous_MiB"] = (double) (now.anonymous - before.anonymous) / mebibyte;
    state.counters["allocated_MiB"] = (double) (now.allocated - before.allocated) / mebibyte;
    return resident;
}

/** Bytes of decoded audio behind the sampler's sounds, each shared copy counted once. */
int64_t decodedBytes (SamplerEngine& sampler)
{
    std::set<const SamplerSound::Audio*> counted;
    int64_t bytes = 0;

    for (int i = 0; i < sampler.synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<SamplerSound*> (sampler.synth.getSound (i).get()))
            if (sound->audio != nullptr && counted.insert (sound->audio.get()).second)
                for (const auto& channel : sound->audio->channelBytes)
                    bytes += (int64_t) channel.size();

    return bytes;
}

static void ProcessorMemoryEmpty (benchmark::State& state)
{
    for (auto _ : state)
    {
        ResidentMemory::settle();
        const auto before = ResidentMemory::read();
        auto processor = makePreparedProcessor();
        render (*processor, 1.0);
        countGrowthSince (before, state);
        state.counters["target_MiB"] = 12.0;
    }
}

// In a process of its own (see ProcessorMemoryStarterTemplate): the process with an empty processor
// prepared and run for a second, then the starter template loaded and played for two seconds.
static void ProcessorMemoryTemplateAlone (benchmark::State& state)
{
    const StarterLibrary library;
    const int number = juce::SystemStats::getEnvironmentVariable (templateVariable, "-1").getIntValue();

    if (! juce::isPositiveAndBelow (number, library.templates.size()))
    {
        state.SkipWithError (library.templates.isEmpty() ? "the starter content is not built (target orvo_resources)"
                                                         : "no starter template of that number");
        return;
    }

    const auto file = library.templates[number];
    state.SetLabel (file.getFileNameWithoutExtension().toStdString());

    for (auto _ : state)
    {
        auto processor = makePreparedProcessor();
        render (*processor, 1.0);
        ResidentMemory::settle();
        const auto empty = ResidentMemory::read();

        juce::String error;
        auto& live = processor->liveTemplate;

        if (! live.loadGenerativeTemplate (file, error, false) || ! live.getMissingInstrumentFiles().isEmpty())
        {
            state.SkipWithError ((error + live.getMissingInstrumentFiles().joinIntoString (", ")).toRawUTF8());
            return;
        }

        processor->transport.requestStart();
        render (*processor, 2.0);
        countGrowthSince (empty, state);
        ResidentMemory::settle();
        state.counters["process_MiB"] = (double) ResidentMemory::read().resident / mebibyte;
        state.counters["empty_process_MiB"] = (double) empty.resident / mebibyte;
        state.counters["samples_MiB"] = (double) decodedBytes (processor->samplerEngine) / mebibyte;
    }
}

// Each starter template measured in a process of its own: the benchmark runs this program again
// with only ProcessorMemoryTemplateAlone, for the template's number, and reports what it found.
// In one process the templates measured before would lend a later one pages that are already
// resident: the code that decodes and plays, and freed heap that the allocator keeps.
//
// Counters, in MiB: "process" is the whole process with the template playing, "empty_process"
// the same process before the template came; "template" (resident) is what the template added,
// of which "samples" are the decoded samples and "fixed" the rest (effect lines, the parts'
// state, code touched for the first time); "per_samples" is template / samples.
static void ProcessorMemoryStarterTemplate (benchmark::State& state)
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    for (auto _ : state)
    {
        juce::ChildProcess child;
        setenv (templateVariable, juce::String (state.range (0)).toRawUTF8(), 1);
        const bool started = child.start (juce::StringArray { program.getFullPathName(), "--benchmark_filter=^ProcessorMemoryTemplateAlone/",
                                                              "--benchmark_format=json" }, juce::ChildProcess::wantStdOut);
        unsetenv (templateVariable);

        const auto output = started ? child.readAllProcessOutput() : juce::String();
        const auto report = juce::JSON::parse (output.fromFirstOccurrenceOf ("{", true, false))["benchmarks"][0];

        if (! started || report.isVoid())
        {
            state.SkipWithError ("the measuring process did not report");
            return;
        }

        if (report["error_occurred"])
        {
            state.SkipWithError (report["error_message"].toString().toRawUTF8());
            return;
        }

        const double resident = report["resident_MiB"], samples = report["samples_MiB"];
        state.SetLabel (report["label"].toString().toStdString());
        state.counters["process_MiB"] = (double) report["process_MiB"];
        state.counters["empty_process_MiB"] = (double) report["empty_process_MiB"];
        state.counters["template_MiB"] = resident;
        state.counters["template_anonymous_MiB"] = (double) report["anonymous_MiB"];
        state.counters["samples_MiB"] = samples;
        state.counters["fixed_MiB"] = resident - samples;
        state.counters["per_samples"] = samples > 0.0 ? resident / samples : 0.0;
        state.counters["target_per_samples"] = 1.5;
    }
}

BENCHMARK (ProcessorMemoryEmpty)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (ProcessorMemoryStarterTemplate)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->Iterations (1);

// Only in the process the benchmark above starts.
static const bool templateAloneRegistered = []
{
    if (std::getenv (templateVariable) != nullptr)
        benchmark::RegisterBenchmark ("ProcessorMemoryTemplateAlone", ProcessorMemoryTemplateAlone)->Unit (benchmark::kMillisecond)->Iterations (1);

    return true;
}();
} // namespace processor_memory_bench

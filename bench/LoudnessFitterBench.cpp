// Speed of the loudness fitter's offline render: each starter template is measured for two minutes
// of audio in one pass, loading included, on the calling thread. "x_realtime" is the seconds of
// template audio rendered per second of that thread's CPU time; a fit of 3 x 600 s at 20x takes
// 90 s of one core.
#include "ThreadCpuTime.h"
#include "base/OrvoLibrary.h"
#include "engine/MidiThemeAnalyzer.h"
#include "processor/LoudnessFitter.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace loudness_fitter_bench
{
constexpr double renderSeconds = 120.0;

using orvo::bench::threadCpuSeconds;

/** A starter template as the build bundles it, its parts pointed at the bundled instruments (the
    template names them where the library installation would put them). */
std::optional<GenerativeTemplate> loadStarterTemplate (const juce::String& relativePath, juce::String& error)
{
    const auto starter = OrvoLibrary::findBundledStarterContentFolder();

    if (! starter.isDirectory())
    {
        error = "no bundled starter content beside the benchmark; build the orvo_resources target";
        return std::nullopt;
    }

    auto templ = GenerativeTemplate::loadFromJson (starter.getChildFile ("Templates").getChildFile (relativePath), error,
                                                   MidiThemeAnalyzer::analyzeThemeFile);

    if (! templ.has_value())
        return std::nullopt;

    for (auto& part : templ->parts)
    {
        if (part.instrument == juce::File())
            continue;

        const auto name = part.instrument.getFileName();
        part.instrument = starter.getChildFile ("Instruments").getChildFile (name);

        if (! part.instrument.existsAsFile())
            part.instrument = starter.getChildFile ("Extra Instruments").getChildFile (name);
    }

    return templ;
}

void measureStarterTemplate (benchmark::State& state, const char* relativePath)
{
    juce::String error;
    const auto templ = loadStarterTemplate (relativePath, error);

    if (! templ.has_value())
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    double cpuSeconds = 0.0;
    double loudness = 0.0;

    for (auto _ : state)
    {
        const double start = threadCpuSeconds();
        const auto measurement = LoudnessFitter::measureNow (*templ, renderSeconds, 1, {});
        cpuSeconds += threadCpuSeconds() - start;

        if (! measurement.ok)
        {
            state.SkipWithError (measurement.error.toRawUTF8());
            return;
        }

        loudness = measurement.loudnessLufs;
    }

    state.counters["x_realtime"] = renderSeconds * (double) state.iterations() / cpuSeconds;
    state.counters["lufs"] = loudness;
}

BENCHMARK_CAPTURE (measureStarterTemplate, glassGarden, "Ambient/Glass Garden/Glass Garden.otp")->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measureStarterTemplate, harbourLights, "Cinematic/Harbour Lights/Harbour Lights.otp")->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measureStarterTemplate, dungeonCrawl, "Game Audio/Dungeon Crawl/Dungeon Crawl.otp")->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measureStarterTemplate, nightDrive, "Grooves/Night Drive/Night Drive.otp")->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (measureStarterTemplate, studioSession, "Grooves/Studio Session/Studio Session.otp")->Iterations (1)->Unit (benchmark::kSecond);
} // namespace loudness_fitter_bench

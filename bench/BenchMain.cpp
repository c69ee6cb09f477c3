#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Benchmarks run with JUCE initialised, as the application does, so that code using the message
// manager or the shared timer thread behaves as it does in use.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

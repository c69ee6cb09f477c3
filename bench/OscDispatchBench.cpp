#include "osc/OscCodec.h"
#include "control/OscCommands.h"
#include "control/OscPatternMatcher.h"
#include "processor/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <vector>

// Handling one received datagram on the message thread, as the server's batch does: decode, then
// OscCommands::apply for every message, against a live template of 15 parts (the largest address
// space). Each datagram is a bundle just under the 65,536-byte limit packed with short messages: as
// much work as one datagram can hand the message thread in a single callback.
namespace osc_dispatch_bench
{
constexpr int numParts = 15;
constexpr int messagesPerBundle = 8000;

void appendElement (juce::MemoryBlock& bundle, const juce::MemoryBlock& element)
{
    const auto size = (uint32_t) element.getSize();
    const uint8_t sizeBytes[] { uint8_t (size >> 24), uint8_t (size >> 16), uint8_t (size >> 8), uint8_t (size) };
    bundle.append (sizeBytes, 4);
    bundle.append (element.getData(), element.getSize());
}

/** A bundle of `count` copies of one message. */
juce::MemoryBlock bundleOf (const juce::MemoryBlock& message, int count)
{
    juce::MemoryBlock bundle ("#bundle\0\0\0\0\0\0\0\0\1", 16);

    for (int n = 0; n < count; ++n)
        appendElement (bundle, message);

    return bundle;
}

/** A four-byte message: an address of two characters and no type tag string. */
juce::MemoryBlock shortMessage (const char* address)
{
    juce::MemoryBlock message (4, true);
    message.copyFrom (address, 0, 2);
    return message;
}

void handleDatagram (benchmark::State& state, const juce::MemoryBlock& datagram)
{
    orvo::test::ProcessorHarness harness;

    for (int n = 0; n < numParts; ++n)
        harness->generativeEngine.addPart();

    state.counters["bytes"] = (double) datagram.getSize();

    for (auto _ : state)
    {
        std::vector<osc::Message> messages;
        juce::String error;
        osc::readDatagram (datagram.getData(), datagram.getSize(), messages, error);

        for (const auto& message : messages)
            OscCommands::apply (*harness, message);

        benchmark::DoNotOptimize (harness->remoteControl.getLastProblem());
    }
}

/** 8,000 messages to an address that names no control: each is looked up and reported. */
void oscBundleOfShortUnknownAddresses (benchmark::State& state)
{
    handleDatagram (state, bundleOf (shortMessage ("/x"), messagesPerBundle));
}

/** 2,000 exact part-control addresses with a value, the most common real traffic. */
void oscBundleOfPartControls (benchmark::State& state)
{
    osc::Arg value;
    value.type = 'f';
    value.number = -6.0;
    handleDatagram (state, bundleOf (osc::makeMessage ("/orvo/part/9/volume", { value }), 2000));
}

/** 8,000 patterns that match nothing: each is compared with the whole address space. */
void oscBundleOfShortPatterns (benchmark::State& state)
{
    handleDatagram (state, bundleOf (shortMessage ("/*"), messagesPerBundle));
}

/** Patterns of 2,000 stars, as many as fill a datagram: each is refused by its length before it
    is compared with any address. */
void oscBundleOfRefusedStarFloods (benchmark::State& state)
{
    osc::Arg on;
    on.type = 'T';
    on.number = 1.0;
    const auto message = osc::makeMessage ("/orvo/" + juce::String::repeatedString ("*", 2000), { on });
    handleDatagram (state, bundleOf (message, 65000 / ((int) message.getSize() + 4)));
}

/** One pattern of alternating stars against a target of 4,000 characters that almost matches it:
    a backtracking matcher takes exponential time here, the matcher one pass per element. */
void oscPatternAgainstALongAlmostMatchingTarget (benchmark::State& state)
{
    OscPatternMatcher matcher;
    juce::String error;
    matcher.parse ("/*a*a*a*a*b", error);
    const auto target = OscPatternMatcher::splitAddress ("/" + juce::String::repeatedString ("a", 4000));

    for (auto _ : state)
        benchmark::DoNotOptimize (matcher.matches (target));
}

BENCHMARK (oscBundleOfShortUnknownAddresses)->Unit (benchmark::kMillisecond);
BENCHMARK (oscBundleOfPartControls)->Unit (benchmark::kMillisecond);
BENCHMARK (oscBundleOfShortPatterns)->Unit (benchmark::kMillisecond);
BENCHMARK (oscBundleOfRefusedStarFloods)->Unit (benchmark::kMillisecond);
BENCHMARK (oscPatternAgainstALongAlmostMatchingTarget)->Unit (benchmark::kMicrosecond);
} // namespace osc_dispatch_bench

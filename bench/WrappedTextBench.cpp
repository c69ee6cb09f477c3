#include "ui/WrappedText.h"

#include <benchmark/benchmark.h>

// Breaking a long text into lines, and drawing it into two lines of room, as the OSC window's
// problem and last-received lines do with whatever address a datagram brought: an address of
// "/abc" pieces (broken after its slashes) and plain words (broken at their spaces), of 8,000 and
// 64,000 characters. The wrap walks the text once, so the 64,000-character figures should be about
// eight times the 8,000-character ones; "per character" shows that directly.
namespace wrapped_text_bench
{
constexpr float width = 400.0f;

juce::String addressOf (int length)
{
    return juce::String::repeatedString ("/abc", length / 4);
}

juce::String wordsOf (int length)
{
    const juce::String sentence ("the quick brown fox jumps over a lazy dog again ");
    return juce::String::repeatedString (sentence, length / sentence.length() + 1).substring (0, length);
}

void countCharacters (benchmark::State& state, const juce::String& text)
{
    state.counters["per character"] = benchmark::Counter ((double) state.iterations() * text.length(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void wrap (benchmark::State& state, juce::String (*textOf) (int))
{
    const auto text = textOf ((int) state.range (0));
    const juce::Font font (13.0f);

    for (auto _ : state)
        benchmark::DoNotOptimize (WrappedText::lines (text, font, width));

    countCharacters (state, text);
}

void drawInTwoLines (benchmark::State& state, juce::String (*textOf) (int))
{
    const auto text = textOf ((int) state.range (0));
    const juce::Font font (13.0f);
    juce::Image image (juce::Image::ARGB, (int) width, 40, true);
    juce::Graphics g (image);
    g.setFont (font);
    g.setColour (juce::Colours::white);

    for (auto _ : state)
        WrappedText::draw (g, text, { 0.0f, 0.0f, width, 2.0f * font.getHeight() }, juce::Justification::topLeft);

    countCharacters (state, text);
}

BENCHMARK_CAPTURE (wrap, address, addressOf)->Arg (8000)->Arg (64000)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (wrap, words, wordsOf)->Arg (8000)->Arg (64000)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (drawInTwoLines, address, addressOf)->Arg (8000)->Arg (64000)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (drawInTwoLines, words, wordsOf)->Arg (8000)->Arg (64000)->Unit (benchmark::kMillisecond);
} // namespace wrapped_text_bench

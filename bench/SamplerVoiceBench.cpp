// Cost of the sampler's voices: 64 voices of looped stereo 24-bit zones with glide active, at
// 48 kHz in 512-sample blocks, reported as CPU time per voice-second of audio; once with the
// filter at work and once wide open, where the voices leave it out.

#include "sampler/PolySynth.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace sampler_voice_bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** One second of a stereo 24-bit WAV with a slightly different tone on each side. */
juce::File writeStereo24BitZone (const juce::File& file)
{
    juce::MemoryOutputStream out;
    const int frames = 48000;
    const int dataBytes = frames * 2 * 3;

    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) sampleRate * 6);
    out.writeShort (6);
    out.writeShort (24);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (int i = 0; i < frames; ++i)
    {
        for (const double frequency : { 220.0, 221.0 })
        {
            const int v = (int) std::lround (0.5 * 8388607.0 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
            out.writeByte ((char) (v & 0xff));
            out.writeByte ((char) ((v >> 8) & 0xff));
            out.writeByte ((char) ((v >> 16) & 0xff));
        }
    }

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

void renderHeldVoices (benchmark::State& state, float cutoffHz, float resonance)
{
    juce::TemporaryFile sample (".wav");
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    PolySynth synth;
    synth.addSamplerVoices (PolySynth::numVoices);
    synth.setCurrentPlaybackSampleRate (sampleRate);

    Zone zone;
    zone.sampleFile = writeStereo24BitZone (sample.getFile());
    zone.loopEnabled = true;
    zone.loopStart = 1000;
    zone.loopEnd = 47000;

    synth.prepareChannelBuffers (2, blockSize);

    for (int channel = 1; channel <= 16; ++channel)
    {
        synth.addSound (new SamplerSound (zone, formats, channel));
        synth.setChannelFilter (channel, cutoffHz, resonance);
        synth.setChannelGlide (channel, true, 30.0f);   // long enough to glide through the whole run
        synth.noteOn (channel, 40, 1.0f);               // arms the glide of the channel's next notes
    }

    synth.allNotesOff (0, false);

    for (int v = 0; v < PolySynth::numVoices; ++v)
        synth.noteOn (1 + v % 16, 48 + v, 0.8f);

    juce::AudioBuffer<float> ignored (2, blockSize);
    const juce::MidiBuffer noMidi;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        synth.prepareChannelBuffers (2, blockSize);   // silences every channel's buffer, as the engine does per block
        synth.renderNextBlock (ignored, noMidi, 0, blockSize);
        benchmark::DoNotOptimize (synth.getChannelState (1).channelBuffers.getReadPointer (0)[blockSize - 1]);
    }

    int active = 0;

    for (int v = 0; v < synth.getNumVoices(); ++v)
        active += synth.getVoice (v)->isVoiceActive() ? 1 : 0;

    if (active != PolySynth::numVoices)
        state.SkipWithError ("not every voice was sounding");

    // Seconds of CPU per second of one voice's audio (shown as a time per voice-second).
    state.counters["per_voice_second"] = benchmark::Counter (PolySynth::numVoices * blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SamplerVoices64LoopedStereo24BitFilterAndGlide (benchmark::State& state)      { renderHeldVoices (state, 3000.0f, 1.2f); }
void SamplerVoices64LoopedStereo24BitWideOpenAndGlide (benchmark::State& state)    { renderHeldVoices (state, 20000.0f, 0.7071f); }

BENCHMARK (SamplerVoices64LoopedStereo24BitFilterAndGlide)->Unit (benchmark::kMicrosecond);
BENCHMARK (SamplerVoices64LoopedStereo24BitWideOpenAndGlide)->Unit (benchmark::kMicrosecond);
} // namespace sampler_voice_bench

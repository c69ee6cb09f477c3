#include "ThreadCpuTime.h"
#include "sampler/SamplerEngine.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <ctime>

// A minute of held notes on one channel of the sampler: an instrument of looped 16-bit 44.1 kHz
// zones, one root per octave (the form most sample libraries take), mono or, with
// ORVO_HELD_NOTES_STEREO=1, stereo; the channel filter on, no effects, rendered at 48 kHz in
// 512-sample blocks. It is the workload that bench/compare-peer.sh also gives another sampler, so
// the cost is counted the way that script counts it for an outside program: CPU time of the
// rendering thread, less the same time spent rendering as long without any note, divided by the
// voice-seconds that sounded from the first note-on until the first note-off. Loading and the
// release tail are outside the count.
//
// The notes come from the Standard MIDI File named by ORVO_HELD_NOTES_MIDI when it is set (the
// script passes the very file the other program plays), else from the same sequence built here:
// keys 33 to 96 at velocity 100, all struck at once and released after 60 seconds.
namespace sampler_held_notes_bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channel = 1;

constexpr int roots[] { 36, 48, 60, 72, 84, 96 };

/** Two seconds of a tone with a few harmonics, as a 16-bit WAV at 44.1 kHz; in stereo the right
    side's harmonics lie a little apart from the left's. */
bool writeZoneSample (const juce::File& file, int rootNote, int numChannels)
{
    constexpr double fileRate = 44100.0;
    const int frames = (int) (2.0 * fileRate);
    const double frequency = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
    juce::AudioBuffer<float> audio (numChannels, frames);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * i / fileRate;
            audio.setSample (c, i, (float) (0.3 * std::sin (phase) + 0.1 * std::sin (2.0 * phase + c) + 0.05 * std::sin (3.0 * phase + 2 * c)));
        }
    }

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), fileRate, (unsigned int) numChannels, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

/** The instrument description with its samples, written into the folder; the zones together
    cover every key, each root the keys up to half way to its neighbours. */
juce::File writeInstrument (const juce::File& folder, int numChannels)
{
    juce::Array<juce::var> zones;

    for (size_t r = 0; r < std::size (roots); ++r)
    {
        const auto name = "root" + juce::String (roots[r]) + ".wav";

        if (! writeZoneSample (folder.getChildFile (name), roots[r], numChannels))
            return {};

        auto zone = std::make_unique<juce::DynamicObject>();
        zone->setProperty ("file", name);
        zone->setProperty ("rootNote", roots[r]);
        zone->setProperty ("loNote", r == 0 ? 0 : roots[r] - 5);
        zone->setProperty ("hiNote", r + 1 == std::size (roots) ? 127 : roots[r] + 6);
        zone->setProperty ("loVelocity", 0);
        zone->setProperty ("hiVelocity", 127);

        auto loop = std::make_unique<juce::DynamicObject>();
        loop->setProperty ("enabled", true);
        loop->setProperty ("start", 22050);
        loop->setProperty ("end", 83790);
        zone->setProperty ("loop", juce::var (loop.release()));
        zones.add (juce::var (zone.release()));
    }

    auto top = std::make_unique<juce::DynamicObject>();
    top->setProperty ("name", "Held Tones");
    top->setProperty ("zones", zones);

    const auto file = folder.getChildFile ("held-tones.json");
    return file.replaceWithText (juce::JSON::toString (juce::var (top.release()))) ? file : juce::File();
}

juce::MidiMessageSequence builtInNotes()
{
    juce::MidiMessageSequence notes;

    for (int key = 33; key <= 96; ++key)
    {
        notes.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 100), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (channel, key), 60.0);
    }

    notes.sort();
    return notes;
}

/** Every track of the file merged, with time stamps in seconds; empty when it cannot be read. */
juce::MidiMessageSequence notesFromFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    juce::MidiMessageSequence notes;

    if (in.failedToOpen() || ! midi.readFrom (in))
        return notes;

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        notes.addSequence (*midi.getTrack (t), 0.0);

    notes.sort();
    return notes;
}

using orvo::bench::threadCpuSeconds;

int soundingVoices (SamplerEngine& engine)
{
    int count = 0;

    for (int i = 0; i < engine.synth.getNumVoices(); ++i)
        count += engine.synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    return count;
}

static void SamplerHeldNotesOneMinute (benchmark::State& state)
{
    const auto midiPath = juce::SystemStats::getEnvironmentVariable ("ORVO_HELD_NOTES_MIDI", {});
    const auto notes = midiPath.isEmpty() ? builtInNotes() : notesFromFile (juce::File (midiPath));

    // Held from the first note-on to the first note-off.
    double start = -1.0, release = -1.0;
    int struck = 0;

    for (const auto* event : notes)
    {
        const auto& message = event->message;

        if (message.isNoteOn() && release < 0.0)
        {
            start = start < 0.0 ? message.getTimeStamp() : start;
            ++struck;
        }
        else if (message.isNoteOff() && release < 0.0)
        {
            release = message.getTimeStamp();
        }
    }

    if (struck == 0 || release <= start)
    {
        state.SkipWithError (("no held notes in " + (midiPath.isEmpty() ? juce::String ("the built-in sequence") : midiPath)).toRawUTF8());
        return;
    }

    SamplerEngine engine;
    engine.synth.setCurrentPlaybackSampleRate (sampleRate);
    engine.resetEffectsChainsState ({ sampleRate, (juce::uint32) blockSize, 2 });
    engine.synth.prepareChannelBuffers (2, blockSize);

    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    juce::String error = "the instrument could not be written";
    const bool stereo = juce::SystemStats::getEnvironmentVariable ("ORVO_HELD_NOTES_STEREO", {}) == "1";
    const auto instrument = writeInstrument (folder.getFile(), stereo ? 2 : 1);
    const bool loaded = instrument != juce::File() && engine.loadInstrumentForChannel (channel, instrument, error);
    folder.getFile().deleteRecursively();

    if (! loaded)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    engine.synth.setChannelFilter (channel, 5000.0f, 0.9f);

    const auto heldSamples = (int64_t) std::llround ((release - start) * sampleRate);
    juce::AudioBuffer<float> output (2, blockSize);
    juce::MidiBuffer blockMidi;
    juce::ScopedNoDenormals noDenormals;

    double cpuSeconds = 0.0, silenceSeconds = 0.0, voiceSeconds = 0.0;
    int voicesAtRelease = 0;

    // Renders the held stretch, with the notes or without any, and returns the CPU seconds it took.
    auto renderHeld = [&] (bool withNotes)
    {
        engine.synth.allNotesOff (0, false);
        const double cpuBefore = threadCpuSeconds();
        int next = 0;

        for (int64_t done = 0; done < heldSamples; done += blockSize)
        {
            const int length = (int) juce::jmin ((int64_t) blockSize, heldSamples - done);
            blockMidi.clear();

            // Everything before the first note-off; the note-offs themselves are never played.
            for (; withNotes && next < notes.getNumEvents(); ++next)
            {
                const auto& message = notes.getEventPointer (next)->message;
                const auto at = (int64_t) std::llround ((message.getTimeStamp() - start) * sampleRate) - done;

                if (at >= length || message.getTimeStamp() >= release)
                    break;

                blockMidi.addEvent (message, (int) juce::jmax ((int64_t) 0, at));
            }

            output.clear();
            engine.renderNextBlock (output, blockMidi, 0, length, nullptr);

            if (withNotes)
                voiceSeconds += soundingVoices (engine) * length / sampleRate;
        }

        benchmark::DoNotOptimize (output.getReadPointer (0));
        return threadCpuSeconds() - cpuBefore;
    };

    for (auto _ : state)
    {
        cpuSeconds += renderHeld (true);
        voicesAtRelease = soundingVoices (engine);
        silenceSeconds += renderHeld (false);
    }

    const auto iterations = (double) state.iterations();
    state.counters["notes"] = struck;
    state.counters["voices"] = voicesAtRelease;
    state.counters["stereo"] = stereo ? 1 : 0;
    state.counters["held_seconds"] = release - start;
    state.counters["cpu_seconds"] = cpuSeconds / iterations;
    state.counters["silence_cpu_seconds"] = silenceSeconds / iterations;
    state.counters["us_per_voice_second"] = voiceSeconds > 0.0 ? 1.0e6 * (cpuSeconds - silenceSeconds) / voiceSeconds : 0.0;
}

BENCHMARK (SamplerHeldNotesOneMinute)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace sampler_held_notes_bench

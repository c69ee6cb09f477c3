/*
 * Applies the last gain stages to the rendered mix and adds the sounds that stand apart from it:
 * metronome clicks, file previews and test tones. In each block capturePreviewNotes takes the
 * preview notes out of the MIDI before the synth sees them; the non-finite check, fade, metronome,
 * limiter, file preview, tones and a second check then work on the buffer in that order. The
 * recorder takes its block between fade and metronome, so clicks and previews stay out of
 * recordings. Fade gain, limiter gains and tone levels carry over from block to block, and atomics
 * publish copies for readers elsewhere.
 */
#include "processor/OutputStages.h"

#include "engine/GenerativeEngine.h"
#include "processor/ParameterValueTable.h"

#include <cmath>

namespace
{
// Above this linear amplitude (about -4.4 dBFS) the safety limiter pulls the gain down.
constexpr float limiterCeiling = 0.6f;
// Share of the old gain kept per sample: the attack closes a tenth of the distance each sample,
// while the recovery needs about 2000 samples (45 ms at 44.1 kHz) to close some 63% of it.
constexpr float limiterAttack = 0.9f;
constexpr float limiterRecovery = 0.9995f;

// Far below anything audible; absorbs the rounding of many equal fade steps so that a fade of
// n blocks ends on its target after exactly n blocks.
constexpr float fadeRoundingTolerance = 1.0e-5f;

constexpr int previewChannel = 16;
constexpr float previewToneLevel = 0.3f;

/** The polynomial band-limited step that takes the aliasing out of a jump at phase 0. */
inline float polyBlep (float t, float dt) noexcept
{
    // t is the phase from 0 to 1 and dt the phase step per sample, so only the sample on either
    // side of the wrap is corrected. With dt 0.01, t 0.995 gives +0.25 and t 0.005 gives -0.25.
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

inline float previewWaveform (int mode, float t, float dt) noexcept
{
    switch (mode)
    {
        case 2:
        {
            // The square also falls at phase 0.5. Moving the phase by half a cycle puts that edge
            // at 0, where polyBlep expects it, and its correction is subtracted because the jump
            // goes down.
            float shifted = t + 0.5f;
            if (shifted >= 1.0f)
                shifted -= 1.0f;
            return (t < 0.5f ? 1.0f : -1.0f) + polyBlep (t, dt) - polyBlep (shifted, dt);
        }
        case 3:
            return 2.0f * t - 1.0f - polyBlep (t, dt);
        // Mode 0 lands here as well, so tones still releasing after the mode went to 0 end as a
        // sine.
        default:
            return std::sin (juce::MathConstants<float>::twoPi * t);
    }
}
} // namespace

OutputStages::OutputStages (const GenerativeEngine& engine, const ParameterValueTable& values)
    : generativeEngine (engine), parameterValues (values)
{
}

void OutputStages::prepare (double sampleRate)
{
    fadeSampleRate = sampleRate;

    // renderPreviewTones divides by this rate, so it must not be zero.
    const double previewRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    previewSampleRate = previewRate;
    fileAuditioner.outputSampleRate = previewRate;
    previewMidiScratch.ensureSize (8192);
}

void OutputStages::startFade (float targetGain, float seconds) noexcept
{
    // The time first, so that a block seeing the new target never paces it with the old time.
    fadeSeconds.store (seconds);
    fadeTargetGain.store (targetGain);
}

void OutputStages::setFadeGainImmediately (float gain) noexcept
{
    // With target and current gain equal, the next applyOutputFade finds nothing to ramp.
    fadeTargetGain.store (gain);
    fadeGain = gain;
    publishedFadeGain.store (gain);
}

void OutputStages::changeMetronomeSampleRate (double newRate, int64_t position) noexcept
{
    metronome.sampleRate = newRate;
    // What is left of a click was counted in samples of the old rate, so it is dropped.
    metronome.clickSamplesLeft = 0;
    metronome.position = position;
    publishBeat();
}

void OutputStages::moveMetronomeTo (int64_t position) noexcept
{
    metronome.position = position;
    publishBeat();
}

OutputStages::PublishedBeat OutputStages::getPublishedBeat() const noexcept
{
    return { publishedBeatPosition.load (std::memory_order_relaxed),
             publishedSamplesPerBeat.load (std::memory_order_relaxed),
             publishedBeatsPerBar.load (std::memory_order_relaxed) };
}

void OutputStages::publishBeat() noexcept
{
    // Three separate relaxed stores: a reader may see a new position with an old beat length, so
    // nothing may rely on the three belonging together.
    publishedBeatPosition.store (metronome.position, std::memory_order_relaxed);
    publishedSamplesPerBeat.store (metronome.samplesPerBeat, std::memory_order_relaxed);
    publishedBeatsPerBar.store (metronome.beatsPerBar, std::memory_order_relaxed);
}

//==============================================================================
void OutputStages::applyOutputFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    const float target = juce::jlimit (0.0f, 1.0f, fadeTargetGain.load());
    const float seconds = fadeSeconds.load();
    const double rate = fadeSampleRate > 8000.0 ? fadeSampleRate : 8000.0;
    // The fade time is that of a full sweep from 0 to 1; a shorter distance takes proportionally
    // less. 480 samples at 48 kHz with 1 s give a step of 0.01, so 100 blocks. The lower limits
    // keep the divisor above zero.
    const auto step = (float) (numSamples / (rate * (seconds > 0.01f ? (double) seconds : 0.01)));

    const float start = fadeGain;
    float end = start;

    if (start > target)
        end = juce::jmax (start - step, target);
    else if (start < target)
        end = juce::jmin (start + step, target);

    if (std::abs (end - target) <= fadeRoundingTolerance)
        end = target;

    // Only a steady gain of 1 may be skipped. A finished fade to 0 must still be applied to each
    // block, or the sound would return at full level.
    if (numSamples > 0 && (start != 1.0f || end != 1.0f))
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, 0, numSamples, start, end);

    fadeGain = end;
    publishedFadeGain = end;
}

void OutputStages::renderMetronome (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto& live = generativeEngine.getLiveTemplate();
    const auto& values = parameterValues;
    // Called with the click switched off too, so the beat is published either way.
    metronome.render (buffer, numSamples, values.metronomeEnabled.get() >= 0.5f,
                      values.metronomeGain.get(), live.tempoBpm, live.meterNumerator, live.meterDenominator);
    publishBeat();
}

void OutputStages::silenceNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channel = SamplerEngine::firstNonFiniteSide (buffer, 0, buffer.getNumSamples());

    if (channel < 0)
        return;

    // The exchange succeeds only while the value is -1, so the first channel caught stays on
    // record for the diagnostic.
    int expected = -1;
    nonFiniteOutputChannel.compare_exchange_strong (expected, channel, std::memory_order_relaxed);
    // One bad channel silences the whole block, not just its own side.
    buffer.clear();
}

void OutputStages::applySafetyLimiter (juce::AudioBuffer<float>& buffer) noexcept
{
    const int limited = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < limited; ++c)
    {
        limitChannel (buffer.getWritePointer (c), buffer.getNumSamples(), limiterGains[c]);
        publishedLimiterGains[c].store (limiterGains[c], std::memory_order_relaxed);
    }
}

void OutputStages::limitChannel (float* samples, int numSamples, float& gain) noexcept
{
    float g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float level = std::abs (x);
        // The gain that would put this sample exactly on the ceiling: a level of 1.2 gives 0.5.
        // Starting from 1, the smoothed gain first moves to 0.95, so the peak is pulled down over
        // several samples rather than clipped.
        const float target = level > limiterCeiling ? limiterCeiling / level : 1.0f;
        const float coefficient = g > target ? limiterAttack : limiterRecovery;
        g = coefficient * g + (1.0f - coefficient) * target;
        samples[i] = x * g;
    }

    gain = g;
}

//==============================================================================
void OutputStages::capturePreviewNotes (juce::MidiBuffer& midi) noexcept
{
    if (keysPlayMode.load() == 0)
    {
        // The review window closed or switched back to the instrument: sounding tones fade out.
        if (anyPreviewToneActive)
            for (auto& tone : previewTones)
                tone.held = false;

        return;
    }

    previewMidiScratch.clear();

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int status = metadata.numBytes > 0 ? data[0] : 0;

        // The low four bits hold the channel minus one, so 0x9f is a note-on for channel 16.
        // System messages from 0xf0 up carry no channel and pass through.
        if (status >= 0xf0 || (status & 0xf0) < 0x80 || (status & 0x0f) + 1 != previewChannel)
        {
            previewMidiScratch.addEvent (data, metadata.numBytes, metadata.samplePosition);
            continue;
        }

        const int kind = status & 0xf0;
        const int data1 = metadata.numBytes > 1 ? juce::jlimit (0, 127, (int) data[1]) : 0;
        const int data2 = metadata.numBytes > 2 ? (int) data[2] : 0;

        if (kind == 0x90 && data2 > 0)
        {
            auto& tone = previewTones[(size_t) data1];

            // A note struck again during its release keeps phase and level, so it swells from
            // where it is without a click.
            if (! tone.active)
            {
                tone.phase = 0.0f;
                tone.level = 0.0f;
            }

            tone.active = true;
            tone.held = true;
            anyPreviewToneActive = true;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            // By MIDI convention a note-on with velocity 0 is a note-off. The tone stays active
            // until renderPreviewTones has faded it out.
            previewTones[(size_t) data1].held = false;
        }
        else if (kind == 0xb0 && (data1 == 123 || data1 == 120))
        {
            // Controllers 123 (all notes off) and 120 (all sound off) both let the tones release.
            for (auto& tone : previewTones)
                tone.held = false;
        }
        else
        {
            previewMidiScratch.addEvent (data, metadata.numBytes, metadata.samplePosition);
        }
    }

    // The caller goes on with the filtered events; the scratch keeps the old ones until the next
    // clear.
    midi.swapWith (previewMidiScratch);
}

void OutputStages::renderPreviewTones (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! anyPreviewToneActive)
        return;

    const auto sr = (float) previewSampleRate;
    const int mode = keysPlayMode.load();
    const float amplitude = previewToneLevel * (mode == 1 ? 1.0f : 0.6f);
    // Level change per sample for a 5 ms rise and a 60 ms fall: 240 and 2880 samples at 48 kHz.
    const float attackStep = 1.0f / (0.005f * sr);
    const float releaseStep = 1.0f / (0.06f * sr);

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto* const* out = buffer.getArrayOfWritePointers();
    bool stillActive = false;

    for (int note = 0; note < (int) previewTones.size(); ++note)
    {
        auto& tone = previewTones[(size_t) note];

        if (! tone.active)
            continue;

        // Cycles per sample in equal temperament: note 69 is 440 Hz, note 81 is 880 Hz.
        const auto dt = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0) / sr);
        float phase = tone.phase;
        float level = tone.level;

        for (int s = 0; s < numSamples; ++s)
        {
            if (tone.held)
            {
                level = juce::jmin (1.0f, level + attackStep);
            }
            else
            {
                level -= releaseStep;

                if (level <= 0.0f)
                {
                    level = 0.0f;
                    tone.active = false;
                    break;
                }
            }

            const float value = level * previewWaveform (mode, phase, dt) * amplitude;

            phase += dt;
            if (phase >= 1.0f)
                phase -= std::floor (phase);

            for (int c = 0; c < numChannels; ++c)
                out[c][s] += value;
        }

        tone.phase = phase;
        tone.level = level;
        stillActive = stillActive || tone.active;
    }

    // Cleared only once the last release has ended, after which blocks skip the loop over the
    // tones until a new note arrives.
    anyPreviewToneActive = stillActive;
}

void OutputStages::renderFilePreview (juce::AudioBuffer<float>& buffer) noexcept
{
    fileAuditioner.render (buffer);
}

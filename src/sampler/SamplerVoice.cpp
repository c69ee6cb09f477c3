#include "sampler/SamplerVoice.h"

#include <cmath>

namespace
{
inline float sample16 (const uint8_t* data, int frame) noexcept
{
    const auto* p = data + frame * 2;
    return (float) (int16_t) (uint16_t) (p[0] | (p[1] << 8)) * (1.0f / 32768.0f);
}

inline float sample24 (const uint8_t* data, int frame) noexcept
{
    const auto* p = data + frame * 3;
    const auto raw = (int32_t) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 24) >> 8;
    return (float) raw * (1.0f / 8388608.0f);
}

inline float sampleAt (const uint8_t* data, bool is24Bit, int frame) noexcept
{
    return is24Bit ? sample24 (data, frame) : sample16 (data, frame);
}

// Loop points come from files; a loop that starts outside the sample would send the read
// position outside the decoded audio, so such a loop counts as no loop.
inline bool loopPlays (const SamplerSound& s) noexcept
{
    return s.zone.loopIsInEffect() && s.zone.loopStart >= 0 && s.zone.loopStart < s.numFrames;
}
} // namespace

SamplerVoice::SamplerVoice()
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setCutoffFrequency (1000.0f);
    filter.setResonance (0.7071f);
    filter.prepare ({ 44100.0, 512, 2 });
}

SamplerVoice::~SamplerVoice() = default;

double SamplerVoice::outputRate() const noexcept
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

double SamplerVoice::pitchRatioFor (double note, double bend, int rootNote, double sourceRate, double output) noexcept
{
    return std::pow (2.0, (note - (double) rootNote + 2.0 * bend) / 12.0) * sourceRate / output;
}

bool SamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<SamplerSound*> (s) != nullptr;
}

void SamplerVoice::startNote (int midiNote, float velocity, juce::SynthesiserSound* s, int pitchWheelValue)
{
    auto* samplerSound = dynamic_cast<SamplerSound*> (s);

    // A fade requested for an earlier note must not reach this one.
    clearForcedFadeOut();
    releasing = false;

    if (samplerSound == nullptr || samplerSound->numFrames <= 0)
    {
        clearCurrentNote();
        sound = nullptr;
        soundingChannel.store (0, std::memory_order_release);
        return;
    }

    sound = samplerSound;
    pitchWheel = pitchWheelValue;

    const auto& zone = sound->zone;
    float zoneGain = (float) zone.gainDb > -100.0f ? std::pow (10.0f, (float) zone.gainDb / 20.0f) : 0.0f;

    // A level from a file so high that it overflows would fill the channel with infinities.
    if (! std::isfinite (zoneGain))
        zoneGain = 0.0f;

    const float p = (float) ((zone.pan + 1.0) / 2.0);
    gainLeft = (1.0f - p) * velocity * zoneGain;
    gainRight = p * velocity * zoneGain;

    position = 0.0;
    startRampCount = 0;

    const double output = outputRate();
    const double bend = (pitchWheel - 8192) / 8192.0;

    if (glideEnabled && glideArmed)
    {
        const double start = pitchRatioFor (glideFromNote, 0.0, zone.rootNote, sound->sourceSampleRate, output);
        const double target = pitchRatioFor (midiNote, bend, zone.rootNote, sound->sourceSampleRate, output);

        if (start > 0.0 && target > 0.0)
        {
            pitchRatio = start;
            glideTargetRatio = target;
            const int steps = juce::jmax (1, (int) (glideSeconds * output));
            glideStep = std::pow (target / start, 1.0 / steps);
            glideSamplesLeft = steps;
        }
        else
        {
            pitchRatio = target;
            glideSamplesLeft = 0;
        }
    }
    else
    {
        pitchRatio = pitchRatioFor (midiNote, bend, zone.rootNote, sound->sourceSampleRate, output);
        glideSamplesLeft = 0;
    }

    glideArmed = false;

    filter.reset();
    filter.prepare ({ output, 512, 2 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    setFilterParameters (pendingCutoff, pendingResonance);

    envelope.reset();
    envelope.setSampleRate (output);
    envelope.setParameters (pendingEnvelope);
    envelope.noteOn();

    // The synthesiser has set the note's channel before starting the voice.
    int channel = 0;

    for (int n = 1; n <= 16 && channel == 0; ++n)
        if (isPlayingChannel (n))
            channel = n;

    soundingChannel.store (channel, std::memory_order_release);
}

void SamplerVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        endNote();
        return;
    }

    if (envelope.isActive())
    {
        envelope.noteOff();
        releasing = envelope.isActive();
    }
}

void SamplerVoice::endNote() noexcept
{
    soundingChannel.store (0, std::memory_order_release);
    envelope.reset();
    clearCurrentNote();
    sound = nullptr;
    releasing = false;

    // However the note ended, a fade still pending for it is over with it.
    clearForcedFadeOut();
}

void SamplerVoice::clearForcedFadeOut() noexcept
{
    declickSamplesLeft.store (0, std::memory_order_relaxed);
    declickLength.store (1, std::memory_order_relaxed);
}

void SamplerVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = newValue;
    glideSamplesLeft = 0;

    if (sound == nullptr)
    {
        pitchRatio = 1.0;
        return;
    }

    pitchRatio = pitchRatioFor (getCurrentlyPlayingNote(), (newValue - 8192) / 8192.0,
                                sound->zone.rootNote, sound->sourceSampleRate, outputRate());
}

void SamplerVoice::setEnvelopeParameters (const juce::ADSR::Parameters& parameters) noexcept
{
    pendingEnvelope = parameters;

    // A release runs down from the level the note had when it was let go, at the slope it started
    // with. Recomputing that slope from the new sustain level would cut the tail (a sustain of 0
    // gives no slope at all and ends the note at once); the new values wait for the next note.
    if (! releasing)
        envelope.setParameters (parameters);
}

void SamplerVoice::setFilterParameters (float cutoffHz, float resonance) noexcept
{
    // The coefficient tan(pi f / rate) blows up as f nears half the rate (20 kHz at a 32 kHz
    // device rate gives NaN), and a resonance of 0 divides by zero.
    const float ceiling = (float) (0.45 * outputRate());
    const float cutoff = std::isfinite (cutoffHz) ? juce::jlimit (1.0f, ceiling, cutoffHz) : ceiling;
    const float q = std::isfinite (resonance) ? juce::jmax (0.01f, resonance) : 0.7071f;

    pendingCutoff = cutoffHz;
    pendingResonance = resonance;
    filter.setCutoffFrequency (cutoff);
    filter.setResonance (q);
}

void SamplerVoice::setLevelTargets (float gain, float panLeft, float panRight) noexcept
{
    targetGain = gain;
    targetPanLeft = panLeft;
    targetPanRight = panRight;
}

void SamplerVoice::setLevelImmediately (float gain, float panLeft, float panRight) noexcept
{
    setLevelTargets (gain, panLeft, panRight);
    smoothedGain = gain;
    smoothedPanLeft = panLeft;
    smoothedPanRight = panRight;
}

void SamplerVoice::startForcedFadeOut (int lengthInSamples) noexcept
{
    const int length = juce::jmax (1, lengthInSamples);
    declickLength.store (length, std::memory_order_relaxed);
    declickSamplesLeft.store (length, std::memory_order_relaxed);
}

void SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (sound == nullptr || sound->numFrames <= 0 || sound->audio == nullptr)
        return;

    const auto& audio = *sound->audio;
    const int frames = sound->numFrames;
    const bool is24 = sound->is24Bit;
    const uint8_t* left0 = audio.channelBytes[0].data();
    const uint8_t* right0 = sound->numChannels > 1 ? audio.channelBytes[1].data() : nullptr;
    const bool looping = loopPlays (*sound);
    const double loopStart = (double) sound->zone.loopStart;
    const double loopEnd = (double) sound->zone.loopEnd;

    const double rate = getSampleRate();
    const float a = std::exp (-1.0f / ((float) juce::jmax (rate, 8000.0) * 0.003f));
    const int fadeInLength = juce::jmax (1, (int) (0.002 * rate));
    const double endFadeLength = juce::jmax (1.0, 0.008 * rate);

    const int outChannels = buffer.getNumChannels();

    if (outChannels == 0)
        return;

    float* outL = buffer.getWritePointer (0);
    float* outR = outChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    auto smooth = [a] (float& value, float target) noexcept
    {
        value += (target - value) * (1.0f - a);

        if (std::abs (target - value) < 0.000001f)
            value = target;
    };

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        smooth (smoothedGain, targetGain);
        smooth (smoothedPanLeft, targetPanLeft);
        smooth (smoothedPanRight, targetPanRight);

        // Compared as doubles first: an extreme pitch can push the position past any int.
        if (! (position < (double) frames))
        {
            if (! looping)
            {
                endNote();
                return;
            }

            position = loopStart;
        }

        const int k = (int) position;
        const int k1 = juce::jmin (k + 1, frames - 1);
        const float f = (float) (position - std::floor (position));

        const float l0 = sampleAt (left0, is24, k);
        float left = l0 + (sampleAt (left0, is24, k1) - l0) * f;
        float right = left;

        if (right0 != nullptr)
        {
            const float r0 = sampleAt (right0, is24, k);
            right = r0 + (sampleAt (right0, is24, k1) - r0) * f;
        }

        const float e = envelope.getNextSample();
        bool over = ! envelope.isActive();

        left = filter.processSample (0, left);
        right = filter.processSample (1, right);

        float d = 1.0f;
        const int declickLeft = declickSamplesLeft.load (std::memory_order_relaxed);

        if (declickLeft > 0)
        {
            // The two counters are written from another thread; a length read before its new
            // count arrives must not turn the fade into a boost.
            d = juce::jmin (1.0f, (float) declickLeft / (float) juce::jmax (1, declickLength.load (std::memory_order_relaxed)));
            declickSamplesLeft.store (declickLeft - 1, std::memory_order_relaxed);

            if (declickLeft - 1 == 0)
                over = true;
        }

        float r = 1.0f;

        if (startRampCount < fadeInLength)
        {
            ++startRampCount;
            r = (float) startRampCount / (float) fadeInLength;
        }

        if (! looping)
        {
            const double remaining = ((double) frames - position) / juce::jmax (pitchRatio, 0.000001);

            if (endFadeLength > remaining)
                r *= (float) juce::jmax (remaining / endFadeLength, 0.0);
        }

        const float common = smoothedGain * e * d * r;
        const float outLeft = left * gainLeft * smoothedPanLeft * common;
        const float outRight = right * gainRight * smoothedPanRight * common;

        if (outR != nullptr)
        {
            outL[i] += outLeft;
            outR[i] += outRight;
        }
        else
        {
            outL[i] += (outLeft + outRight) * 0.5f;
        }

        if (glideSamplesLeft > 0)
        {
            pitchRatio *= glideStep;

            if (--glideSamplesLeft == 0)
                pitchRatio = glideTargetRatio;
        }

        position += pitchRatio;

        if (looping && position >= loopEnd)
            position = position - loopEnd + loopStart;

        if (over)
        {
            endNote();
            return;
        }
    }

    buffer.setNotClear();
}

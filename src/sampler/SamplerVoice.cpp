#include "sampler/SamplerVoice.h"

#include <cmath>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define ORVO_SAMPLER_VOICE_SSE2 1
#else
 #define ORVO_SAMPLER_VOICE_SSE2 0
#endif

namespace
{
// The samples are read as their integer values and brought to -1..1 by one factor folded into
// the output gains: a power of two, so scaling late changes no bit of the result.
constexpr float fullScale16 = 1.0f / 32768.0f;
constexpr float fullScale24 = 1.0f / 8388608.0f;

inline float sample16 (const uint8_t* data, int frame) noexcept
{
    const auto* p = data + frame * 2;
    return (float) (int16_t) (uint16_t) (p[0] | (p[1] << 8));
}

inline float sample24 (const uint8_t* data, int frame) noexcept
{
    const auto* p = data + frame * 3;
    const auto raw = (int32_t) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 24) >> 8;
    return (float) raw;
}

template <bool is24Bit>
inline float sampleAt (const uint8_t* data, int frame) noexcept
{
    if constexpr (is24Bit)
        return sample24 (data, frame);
    else
        return sample16 (data, frame);
}

/** Frames k and k + 1 (the last frame for both at the end) interpolated at f, frame by frame. */
template <bool is24Bit>
float interpolatedAtEnd (const uint8_t* data, int k, int frames, float f) noexcept
{
    const float s0 = sampleAt<is24Bit> (data, k);
    const float s1 = sampleAt<is24Bit> (data, juce::jmin (k + 1, frames - 1));
    return s0 + (s1 - s0) * f;
}

/** The same for a frame k at least three frames before the end, read with one load for both
    frames; this runs for nearly every sample of every voice. */
template <bool is24Bit>
forcedinline float interpolatedInside (const uint8_t* data, int k, float f) noexcept
{
    if constexpr (is24Bit)
    {
        uint64_t bytes;
        std::memcpy (&bytes, data + k * 3, sizeof (bytes));
        bytes = juce::ByteOrder::swapIfBigEndian (bytes);
        const float s0 = (float) ((int32_t) ((uint32_t) bytes << 8) >> 8);
        const float s1 = (float) ((int32_t) (uint32_t) (bytes >> 16) >> 8);
        return s0 + (s1 - s0) * f;
    }
    else
    {
        uint32_t bytes;
        std::memcpy (&bytes, data + k * 2, sizeof (bytes));
        bytes = juce::ByteOrder::swapIfBigEndian (bytes);
        const float s0 = (float) (int16_t) (uint16_t) bytes;
        const float s1 = (float) (int16_t) (uint16_t) (bytes >> 16);
        return s0 + (s1 - s0) * f;
    }
}

/** Whichever of the two applies to frame k. */
template <bool is24Bit>
forcedinline float interpolated (const uint8_t* data, int k, int frames, float f) noexcept
{
    return k + 3 <= frames ? interpolatedInside<is24Bit> (data, k, f) : interpolatedAtEnd<is24Bit> (data, k, frames, f);
}

template <bool is24Bit>
constexpr int bytesPerFrame = is24Bit ? 3 : 2;

#if ORVO_SAMPLER_VOICE_SSE2
/** Two interpolations at once, as interpolatedInside does them: lane 0 between the frame at a and
    the next one at lane 0 of f, lane 1 likewise from b. Both frames must lie at least three
    frames before the end of their sound. */
template <bool is24Bit>
forcedinline __m128 interpolatedTwice (const uint8_t* a, const uint8_t* b, __m128 f) noexcept
{
    __m128i words;

    if constexpr (is24Bit)
    {
        const __m128i both = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a)),
                                                 _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b)));
        // Each 24-bit value moved to the top of a 32-bit lane: the first frame of each one byte
        // up (lanes 0 and 2), the second two bytes up (lanes 1 and 3).
        const __m128 first = _mm_castsi128_ps (_mm_slli_si128 (both, 1));
        const __m128 second = _mm_castsi128_ps (_mm_slli_si128 (both, 2));
        words = _mm_srai_epi32 (_mm_castps_si128 (_mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 2, 0))), 8);
    }
    else
    {
        int32_t fromA, fromB;
        std::memcpy (&fromA, a, sizeof (fromA));
        std::memcpy (&fromB, b, sizeof (fromB));
        const __m128i pairs = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 (fromA), _mm_cvtsi32_si128 (fromB));
        const __m128i wide = _mm_srai_epi32 (_mm_unpacklo_epi16 (_mm_setzero_si128(), pairs), 16);
        words = _mm_shuffle_epi32 (wide, _MM_SHUFFLE (3, 1, 2, 0));
    }

    // Lanes [a first, b first, a second, b second].
    const __m128 s0 = _mm_cvtepi32_ps (words);
    const __m128 s1 = _mm_movehl_ps (s0, s0);
    return _mm_add_ps (s0, _mm_mul_ps (_mm_sub_ps (s1, s0), f));
}
#endif

/** Both sides of the sound at a read position into the scratch runs (only the left for mono);
    inside means at least three frames before the end. */
template <bool is24Bit, bool stereo, bool inside>
forcedinline void readFrameAt (double pos, const uint8_t* leftBytes, const uint8_t* rightBytes, int frames,
                               float* left, float* right) noexcept
{
    const int k = (int) pos;
    const float f = (float) (pos - (double) k);

   #if ORVO_SAMPLER_VOICE_SSE2
    if constexpr (inside && stereo)
    {
        const __m128 value = interpolatedTwice<is24Bit> (leftBytes + k * bytesPerFrame<is24Bit>, rightBytes + k * bytesPerFrame<is24Bit>, _mm_set1_ps (f));
        _mm_store_ss (left, value);
        _mm_store_ss (right, _mm_shuffle_ps (value, value, _MM_SHUFFLE (1, 1, 1, 1)));
        return;
    }
   #endif

    if constexpr (inside)
    {
        *left = interpolatedInside<is24Bit> (leftBytes, k, f);

        if constexpr (stereo)
            *right = interpolatedInside<is24Bit> (rightBytes, k, f);
    }
    else
    {
        *left = interpolated<is24Bit> (leftBytes, k, frames, f);

        if constexpr (stereo)
            *right = interpolated<is24Bit> (rightBytes, k, frames, f);
    }
}

/** Reads count samples that stay clear of every end, stepping the position (and with gliding the
    ratio) after each. A mono sound is read two samples at a time. */
template <bool is24Bit, bool stereo, bool gliding>
forcedinline void readClearStretch (const uint8_t* leftBytes, const uint8_t* rightBytes, float* left, float* right,
                                    int count, double& pos, double& ratio, double step) noexcept
{
    int i = 0;

   #if ORVO_SAMPLER_VOICE_SSE2
    if constexpr (! stereo)
    {
        for (; i + 1 < count; i += 2)
        {
            const double first = pos;

            if constexpr (gliding)
                ratio *= step;

            pos += ratio;
            const double second = pos;

            if constexpr (gliding)
                ratio *= step;

            pos += ratio;

            // The fractions exactly as readFrameAt takes them, for both positions at once.
            const __m128d positions = _mm_setr_pd (first, second);
            const __m128 fractions = _mm_cvtpd_ps (_mm_sub_pd (positions, _mm_cvtepi32_pd (_mm_cvttpd_epi32 (positions))));
            const __m128 values = interpolatedTwice<is24Bit> (leftBytes + (int) first * bytesPerFrame<is24Bit>,
                                                              leftBytes + (int) second * bytesPerFrame<is24Bit>, fractions);
            _mm_storel_pi (reinterpret_cast<__m64*> (left + i), values);
        }
    }
   #endif

    for (; i < count; ++i)
    {
        readFrameAt<is24Bit, stereo, true> (pos, leftBytes, rightBytes, 0, left + i, right + i);

        if constexpr (gliding)
            ratio *= step;

        pos += ratio;
    }
}

// Loop points come from files; a loop that starts outside the sample would send the read
// position outside the decoded audio, so such a loop counts as no loop.
inline bool loopPlays (const SamplerSound& s) noexcept
{
    return s.zone.loopIsInEffect() && s.zone.loopStart >= 0 && s.zone.loopStart < s.numFrames;
}

inline bool sameEnvelope (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}
} // namespace

/** What a block needs that depends only on the output rate. */
struct SamplerVoice::BlockConstants
{
    float oneMinusSmoothing = 1.0f;   // the 3 ms one-pole step of the level glides
    int fadeInLength = 1;             // the note start's 2 ms fade-in
    double endFadeLength = 1.0;       // the 8 ms fade before the end of a non-looping sample
};

/** Where the sound's samples are and how its read position runs. */
struct SamplerVoice::SoundReader
{
    const uint8_t* left = nullptr;
    const uint8_t* right = nullptr;
    int frames = 0;
    double loopStart = 0.0, loopEnd = 0.0;
};

SamplerVoice::SamplerVoice()
{
    filter.prepare (44100.0);
    filter.reset (1000.0f, 0.7071f);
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

void SamplerVoice::followChannel (const ChannelVoiceSettings& settings) noexcept
{
    channelSettings = &settings;

    setEnvelopeParameters (settings.channelEnvelope);
    followedGainDb = settings.channelGainDb;
    followedPan = settings.channelPan;
    const auto [panLeft, panRight] = ChannelVoiceSettings::panGains (settings.channelPan);
    setLevelImmediately (ChannelVoiceSettings::gainForDb (settings.channelGainDb), panLeft, panRight);
    setFilterParameters (settings.channelCutoff, settings.channelResonance);
    glideEnabled = settings.channelGlideEnabled;
    glideSeconds = settings.channelGlideSeconds > 0.0f ? settings.channelGlideSeconds : 0.001f;
}

void SamplerVoice::moveToChannel (int channel, const ChannelVoiceSettings& settings) noexcept
{
    if (soundingChannel.load (std::memory_order_acquire) == 0)
        return;

    // The record moved with the part, so the voice finds the values it has been following.
    soundingChannel.store (channel, std::memory_order_release);
    channelSettings = &settings;
}

void SamplerVoice::leaveChannel() noexcept
{
    if (soundingChannel.load (std::memory_order_acquire) == 0)
        return;

    // The part that takes the channel next writes its record; the note keeps what it has.
    soundingChannel.store (0, std::memory_order_release);
    channelSettings = nullptr;
}

void SamplerVoice::followChannelChanges() noexcept
{
    if (channelSettings == nullptr)
        return;

    const auto& settings = *channelSettings;

    if (! sameEnvelope (settings.channelEnvelope, pendingEnvelope))
        setEnvelopeParameters (settings.channelEnvelope);

    if (settings.channelCutoff != pendingCutoff || settings.channelResonance != pendingResonance)
        setFilterParameters (settings.channelCutoff, settings.channelResonance);

    if (settings.channelGainDb != followedGainDb || settings.channelPan != followedPan)
    {
        followedGainDb = settings.channelGainDb;
        followedPan = settings.channelPan;
        const auto [panLeft, panRight] = ChannelVoiceSettings::panGains (settings.channelPan);
        setLevelTargets (ChannelVoiceSettings::gainForDb (settings.channelGainDb), panLeft, panRight);
    }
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

    filter.prepare (output);
    filter.reset (pendingCutoff, pendingResonance);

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
    pendingCutoff = cutoffHz;
    pendingResonance = resonance;
    filter.setParameters (cutoffHz, resonance);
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
    // Parts removed, moved or copied in quick succession each fade whatever sounds. Started over,
    // a fade would lift the note back to full level, itself a click, and keep it sounding past
    // the end the first fade set. Only this side raises the count (the audio thread counts it
    // down or clears it), so no fade can begin between the check and the start below.
    if (declickSamplesLeft.load (std::memory_order_relaxed) > 0)
        return;

    const int length = juce::jmax (1, lengthInSamples);
    declickLength.store (length, std::memory_order_relaxed);
    declickSamplesLeft.store (length, std::memory_order_relaxed);
}

//==============================================================================
void SamplerVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (sound == nullptr || sound->numFrames <= 0 || sound->audio == nullptr)
        return;

    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    followChannelChanges();

    const double rate = getSampleRate();
    BlockConstants constants;
    constants.oneMinusSmoothing = 1.0f - std::exp (-1.0f / ((float) juce::jmax (rate, 8000.0) * 0.003f));
    constants.fadeInLength = juce::jmax (1, (int) (0.002 * rate));
    constants.endFadeLength = juce::jmax (1.0, 0.008 * rate);

    for (int done = 0; done < numSamples && sound != nullptr;)
    {
        const int length = juce::jmin (maxRunLength, numSamples - done);
        const int written = renderRun (buffer, startSample + done, length, constants);

        if (written > 0)
            buffer.setNotClear();

        done += length;
    }
}

int SamplerVoice::renderRun (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                             const BlockConstants& constants) noexcept
{
    const bool stereoSound = sound->numChannels > 1;
    const float fullScale = sound->is24Bit ? fullScale24 : fullScale16;
    bool anyEndFade = false;

    // How many samples the note still has in this run, and whether it ends after the last of them.
    int count = readSound (numSamples, constants.endFadeLength, anyEndFade);
    bool ends = count < numSamples;

    const auto env = envelope.render (scratch.envelope.data(), count);

    if (env.ended)
    {
        count = env.count;
        ends = true;
    }

    // The fade's counters come from another thread; they are read once per run. Only what this
    // run used is taken off, so that a new fade asked for meanwhile is not overwritten.
    const int declickLeft = declickSamplesLeft.load (std::memory_order_relaxed);
    int declickTotal = 1;

    if (declickLeft > 0)
    {
        // A length read before its new count arrives must not turn the fade into a boost.
        declickTotal = juce::jmax (1, declickLength.load (std::memory_order_relaxed));

        if (declickLeft <= count)
        {
            count = declickLeft;
            ends = true;
        }

        int expected = declickLeft;
        declickSamplesLeft.compare_exchange_strong (expected, declickLeft - count, std::memory_order_relaxed);
    }

    float* left = scratch.left.data();
    float* right = stereoSound ? scratch.right.data() : left;
    filter.process (left, stereoSound ? right : nullptr, count);

    const int outChannels = buffer.getNumChannels();
    float* outLeft = buffer.getWritePointer (0, startSample);
    float* outRight = outChannels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    const bool levelSettled = smoothedGain == targetGain && smoothedPanLeft == targetPanLeft && smoothedPanRight == targetPanRight;
    const bool steady = levelSettled && env.constant && declickLeft <= 0 && startRampCount >= constants.fadeInLength && ! anyEndFade;

    if (steady)
    {
        // A held note: one gain per side for the whole run.
        const float common = smoothedGain * scratch.envelope[0];
        const float sideLeft = gainLeft * fullScale * smoothedPanLeft * common;
        const float sideRight = gainRight * fullScale * smoothedPanRight * common;

        if (outRight != nullptr)
        {
            juce::FloatVectorOperations::addWithMultiply (outLeft, left, sideLeft, count);
            juce::FloatVectorOperations::addWithMultiply (outRight, right, sideRight, count);
        }
        else
        {
            juce::FloatVectorOperations::addWithMultiply (outLeft, left, sideLeft * 0.5f, count);
            juce::FloatVectorOperations::addWithMultiply (outLeft, right, sideRight * 0.5f, count);
        }
    }
    else
    {
        float* gainsLeft = scratch.gainLeft.data();
        float* gainsRight = scratch.gainRight.data();
        const float step = constants.oneMinusSmoothing;
        const float noteLeft = gainLeft * fullScale, noteRight = gainRight * fullScale;

        auto smooth = [step] (float& value, float target) noexcept
        {
            value += (target - value) * step;

            if (std::abs (target - value) < 0.000001f)
                value = target;
        };

        for (int i = 0; i < count; ++i)
        {
            if (! levelSettled)
            {
                smooth (smoothedGain, targetGain);
                smooth (smoothedPanLeft, targetPanLeft);
                smooth (smoothedPanRight, targetPanRight);
            }

            const float d = declickLeft > 0 ? juce::jmin (1.0f, (float) (declickLeft - i) / (float) declickTotal) : 1.0f;
            float r = 1.0f;

            if (startRampCount < constants.fadeInLength)
            {
                ++startRampCount;
                r = (float) startRampCount / (float) constants.fadeInLength;
            }

            if (anyEndFade)
                r *= scratch.endFade[(size_t) i];

            const float common = smoothedGain * scratch.envelope[(size_t) i] * d * r;
            gainsLeft[i] = noteLeft * smoothedPanLeft * common;
            gainsRight[i] = noteRight * smoothedPanRight * common;
        }

        if (outRight != nullptr)
        {
            juce::FloatVectorOperations::addWithMultiply (outLeft, left, gainsLeft, count);
            juce::FloatVectorOperations::addWithMultiply (outRight, right, gainsRight, count);
        }
        else
        {
            juce::FloatVectorOperations::multiply (gainsLeft, left, count);
            juce::FloatVectorOperations::multiply (gainsRight, right, count);
            juce::FloatVectorOperations::add (gainsLeft, gainsRight, count);
            juce::FloatVectorOperations::addWithMultiply (outLeft, gainsLeft, 0.5f, count);
        }
    }

    if (ends)
        endNote();

    return count;
}

int SamplerVoice::readSound (int numSamples, double endFadeLength, bool& anyEndFade) noexcept
{
    const auto& audio = *sound->audio;

    SoundReader reader;
    reader.left = audio.channelBytes[0].data();
    reader.right = sound->numChannels > 1 ? audio.channelBytes[1].data() : nullptr;
    reader.frames = sound->numFrames;
    reader.loopStart = (double) sound->zone.loopStart;
    reader.loopEnd = (double) sound->zone.loopEnd;

    const bool stereo = reader.right != nullptr;
    const bool looping = loopPlays (*sound);

    if (sound->is24Bit)
    {
        if (stereo)
            return looping ? readRun<true, true, true> (reader, numSamples, endFadeLength, anyEndFade)
                           : readRun<true, true, false> (reader, numSamples, endFadeLength, anyEndFade);

        return looping ? readRun<true, false, true> (reader, numSamples, endFadeLength, anyEndFade)
                       : readRun<true, false, false> (reader, numSamples, endFadeLength, anyEndFade);
    }

    if (stereo)
        return looping ? readRun<false, true, true> (reader, numSamples, endFadeLength, anyEndFade)
                       : readRun<false, true, false> (reader, numSamples, endFadeLength, anyEndFade);

    return looping ? readRun<false, false, true> (reader, numSamples, endFadeLength, anyEndFade)
                   : readRun<false, false, false> (reader, numSamples, endFadeLength, anyEndFade);
}

template <bool is24Bit, bool stereo, bool looping>
int SamplerVoice::readRun (const SoundReader& reader, int numSamples, double endFadeLength, bool& anyEndFade) noexcept
{
    const uint8_t* const leftBytes = reader.left;
    const uint8_t* const rightBytes = reader.right;
    const int frames = reader.frames;
    const double frameCount = (double) frames;
    const double loopStart = reader.loopStart, loopEnd = reader.loopEnd;
    const double target = glideTargetRatio, step = glideStep;
    float* const left = scratch.left.data();
    float* const right = scratch.right.data();
    float* const endFade = scratch.endFade.data();

    double pos = position;
    double ratio = pitchRatio;
    int glideLeft = glideSamplesLeft;
    int i = 0;

    // How many samples from here certainly stay clear of the loop end, the last three frames of
    // the sound and (without a loop) the end fade, so that they need none of those checks. The
    // margin of one whole step covers the rounding of the running position.
    auto clearStretch = [&] (int wanted) noexcept
    {
        const double fastest = glideLeft > 0 ? juce::jmax (ratio, target) * 1.0001 : ratio;
        const double limit = looping ? juce::jmin (loopEnd, frameCount - 3.0) : frameCount - 3.0 - (endFadeLength + 2.0) * fastest;
        const double steps = (limit - pos) / fastest - 1.0;

        if (! (fastest > 0.0) || ! (steps >= 1.0))
            return 0;

        return steps >= (double) wanted ? wanted : (int) steps;
    };

    while (i < numSamples)
    {
        // The glide's last step sets the target ratio exactly, so it is left to the checked step.
        const int clear = glideLeft == 1 ? 0 : clearStretch (glideLeft > 1 ? juce::jmin (numSamples - i, glideLeft - 1) : numSamples - i);

        if (clear > 0)
        {
            const int end = i + clear;

            if (glideLeft > 1)
            {
                readClearStretch<is24Bit, stereo, true> (leftBytes, rightBytes, left + i, right + i, clear, pos, ratio, step);
                glideLeft -= clear;
            }
            else
            {
                readClearStretch<is24Bit, stereo, false> (leftBytes, rightBytes, left + i, right + i, clear, pos, ratio, step);
            }

            i = end;

            if constexpr (! looping)
                juce::FloatVectorOperations::fill (endFade + end - clear, 1.0f, clear);

            continue;
        }

        // One sample with every check. Compared as doubles first: an extreme pitch can push the
        // position past any int.
        if (! (pos < frameCount))
        {
            if constexpr (! looping)
                break;

            pos = loopStart;
        }

        readFrameAt<is24Bit, stereo, false> (pos, leftBytes, rightBytes, frames, left + i, right + i);

        if constexpr (! looping)
        {
            // The last 8 ms before the end fall linearly to silence, counted in output samples.
            const double remaining = (frameCount - pos) / juce::jmax (ratio, 0.000001);
            float fade = 1.0f;

            if (endFadeLength > remaining)
            {
                fade = (float) juce::jmax (remaining / endFadeLength, 0.0);
                anyEndFade = true;
            }

            endFade[i] = fade;
        }

        if (glideLeft > 0)
        {
            ratio *= step;

            if (--glideLeft == 0)
                ratio = target;
        }

        pos += ratio;

        if constexpr (looping)
            if (pos >= loopEnd)
                pos = pos - loopEnd + loopStart;

        ++i;
    }

    position = pos;
    pitchRatio = ratio;
    glideSamplesLeft = glideLeft;
    return i;
}

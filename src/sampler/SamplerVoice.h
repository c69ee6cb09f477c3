#pragma once

#include "sampler/ChannelVoiceSettings.h"
#include "sampler/SamplerSound.h"
#include "sampler/VoiceEnvelope.h"
#include "sampler/VoiceFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/**
    One of the synthesiser's voices: plays one note of one SamplerSound.

    It steps through the sound's packed samples at a pitch-dependent rate with linear
    interpolation, loops when the zone asks for it, shapes the note with a linear ADSR, filters it
    with its own state-variable low-pass, glides from the channel's previous note when glide is
    on, and adds the result, scaled by velocity, zone gain and pan and by the smoothed channel gain
    and pan, into the render buffer of its MIDI channel. Short fades at the note start, before the
    end of a non-looping sample and on a forced stop keep every transition free of clicks.

    Rendering works on runs of samples: the sound is read and interpolated into a scratch run,
    filtered there, and added into the buffer with one gain per side while the note is held
    steady; only where something moves (an envelope segment, a level glide, a fade) are the gains
    worked out sample by sample. A run gives the same samples as rendering one sample at a time.

    PolySynth hands the voice its channel's settings record just before it starts the voice; at
    the start of each block the voice takes whatever changed in that record since. The sampler
    engine's declick writes the two fade atomics from the message thread, and a move of the
    channels or the removal of the note's part, with the audio block held off, the channel the
    note sounds on. Everything else runs on the audio thread.
*/
class SamplerVoice : public juce::SynthesiserVoice
{
public:
    SamplerVoice();
    ~SamplerVoice() override;

    /** Any sampler sound can be played by any voice. */
    bool canPlaySound (juce::SynthesiserSound*) override;

    /** Starts the note from the first frame, gliding from glideFromNote when glide is armed;
        a sound with no frames leaves the voice idle. */
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheelValue) override;

    /** Releases the envelope (tail-off) or silences the voice at once. */
    void stopNote (float velocity, bool allowTailOff) override;

    /** Bends the note at once; a running glide ends at the bent pitch of the note. */
    void pitchWheelMoved (int newValue) override;

    /** Controllers have no effect on a voice. */
    void controllerMoved (int, int) override {}

    /** Adds the voice into samples startSample .. startSample + numSamples - 1 of the buffer. */
    void renderNextBlock (juce::AudioBuffer<float>&, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Takes the channel's settings for the next note at once (levels without a glide) and keeps
        following the record, which must outlive the voice's use of it, from block to block. */
    void followChannel (const ChannelVoiceSettings&) noexcept;

    /** Takes new envelope times at once while the note is held; a released note keeps the
        release it started with, and the new times apply from its next note. */
    void setEnvelopeParameters (const juce::ADSR::Parameters&) noexcept;

    /** Takes a new cutoff and resonance, keeping the filter's state. The cutoff is held below
        0.45 x the output rate, where the filter's coefficient would blow up. */
    void setFilterParameters (float cutoffHz, float resonance) noexcept;

    /** New channel gain (linear) and pan gains; the voice glides to them over about 3 ms. */
    void setLevelTargets (float gain, float panLeft, float panRight) noexcept;

    /** Sets the channel gain and pan gains at once, without smoothing (used at a note start). */
    void setLevelImmediately (float gain, float panLeft, float panRight) noexcept;

    /** Fades the sounding note out linearly over the given number of samples, then stops it.
        A fade asked for from another thread starts with the voice's next run of samples, at
        most maxRunLength samples later. A fade already under way keeps its course: the level
        goes on falling as it did and the note ends when that fade ends. */
    void startForcedFadeOut (int lengthInSamples) noexcept;

    /** True while the envelope is in attack, decay, sustain or release. */
    bool isEnvelopeActive() const noexcept        { return envelope.isActive(); }

    /** The MIDI channel of the sounding note; 0 when the voice is idle or has left its channel. */
    int getSoundingChannel() const noexcept       { return soundingChannel.load (std::memory_order_acquire); }

    /** Renders the sounding note into another channel from now on and follows that channel's
        record, which must outlive the note: the note's part has moved there. An idle voice stays
        as it is. Message thread, while the audio block is held off. */
    void moveToChannel (int channel, const ChannelVoiceSettings& settings) noexcept;

    /** The note's part has gone, and another part may take its channel before the note ends: the
        voice finishes the note on no channel (PolySynth mixes such notes past every effects
        chain) with the levels, filter and envelope it has, no longer following the channel's
        record. A declick or a move of the channels passes it by from now on, so a fade it was
        given runs its course. An idle voice stays as it is. Message thread, while the audio block
        is held off. */
    void leaveChannel() noexcept;

    /** Playback rate of a note: frames of the sound per output sample. */
    static double pitchRatioFor (double note, double bend, int rootNote, double sourceRate, double outputRate) noexcept;

    /** The longest run rendered in one pass; longer blocks are rendered as several runs. */
    static constexpr int maxRunLength = 256;

    VoiceEnvelope envelope;
    juce::ADSR::Parameters pendingEnvelope { 0.01f, 0.1f, 0.8f, 0.3f };
    VoiceFilter filter;
    float pendingCutoff = 20000.0f;
    float pendingResonance = 0.7071f;
    double position = 0.0;
    double pitchRatio = 1.0;
    int pitchWheel = 8192;
    bool glideEnabled = false;
    float glideSeconds = 0.001f;
    double glideTargetRatio = 1.0;
    bool glideArmed = false;
    double glideFromNote = 0.0;
    double glideStep = 1.0;
    int glideSamplesLeft = 0;
    float gainLeft = 1.0f, gainRight = 1.0f;
    float smoothedGain = 1.0f, smoothedPanLeft = 1.0f, smoothedPanRight = 1.0f;
    float targetGain = 1.0f, targetPanLeft = 1.0f, targetPanRight = 1.0f;
    SamplerSound* sound = nullptr;
    std::atomic<int> declickSamplesLeft { 0 };
    std::atomic<int> declickLength { 1 };
    // The MIDI channel of the note while the voice sounds one on a channel, 0 otherwise: the
    // declick on the message thread reads this instead of the note state the audio thread keeps.
    std::atomic<int> soundingChannel { 0 };
    int startRampCount = 0;

private:
    struct BlockConstants;
    struct SoundReader;

    double outputRate() const noexcept;
    void endNote() noexcept;
    void clearForcedFadeOut() noexcept;
    void followChannelChanges() noexcept;
    int renderRun (juce::AudioBuffer<float>&, int startSample, int numSamples, const BlockConstants&) noexcept;
    int readSound (int numSamples, double endFadeLength, bool& anyEndFade) noexcept;

    template <bool is24Bit, bool stereo, bool looping>
    int readRun (const SoundReader&, int numSamples, double endFadeLength, bool& anyEndFade) noexcept;

    // Set while the envelope runs the release that stopNote started.
    bool releasing = false;

    // The record of the note's channel, and the level it last took from it.
    const ChannelVoiceSettings* channelSettings = nullptr;
    float followedGainDb = 0.0f, followedPan = 0.0f;

    // Scratch of one run: the sound's two sides, the envelope, the end fade and the two gains.
    struct Scratch
    {
        alignas (16) std::array<float, maxRunLength> left, right, envelope, endFade, gainLeft, gainRight;
    };

    Scratch scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerVoice)
};

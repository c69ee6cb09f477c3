#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A voice's stereo low-pass: a topology-preserving state-variable filter (12 dB per octave,
    resonance as Q) that steps aside when it is wide open.

    It is juce::dsp::StateVariableTPTFilter's low-pass rewritten as a two-state linear update
    (the same filter up to rounding), run over whole runs of samples. What bounds a recursive
    filter's speed is the chain of dependent operations from one state to the next, so the run
    goes several samples per step (two for stereo, with both sides in one pass, four for mono)
    straight from the state before, with SSE2 where the processor has it; the one-step and
    two-step updates are written once for a plain float and for a register's lanes.

    A cutoff at the top of the range with no resonant peak changes nothing anyone hears, so the
    filter then passes the signal through untouched and costs nothing. Moving into or out of that
    state never switches abruptly: the filtered and the direct signal cross-fade over a few
    milliseconds, and a filter that starts from bypass starts settled on the last direct sample,
    so that the hand-over cannot click. One voice owns it; audio thread only.
*/
class VoiceFilter
{
public:
    /** Cutoffs from here up, with a Q up to wideOpenResonance, count as wide open. */
    static constexpr float wideOpenCutoffHz = 19900.0f;
    static constexpr float wideOpenResonance = 0.71f;

    /** Length of the cross-fade between filtered and direct sound. */
    static constexpr double handOverSeconds = 0.005;

    /** Takes the output sample rate; the cutoff is held below 0.45 of it. */
    void prepare (double sampleRate) noexcept;

    /** Starts a note: empty state, and filtering or bypassed at once by the given settings. */
    void reset (float cutoffHz, float resonance) noexcept;

    /** New cutoff and resonance, keeping the state; a move into or out of wide open starts the
        hand-over (on the way out, the filter fades out with the settings it had). A non-finite
        cutoff counts as the highest one, a non-finite or tiny resonance as 0.7071 or 0.01. */
    void setParameters (float cutoffHz, float resonance) noexcept;

    /** Filters numSamples samples in place; right may be null for a mono signal. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** True while the filter passes the signal through without running. */
    bool isBypassed() const noexcept              { return mix == 0.0f && mixTarget == 0.0f; }

    /** True for settings at which the filter is left out. */
    static bool isWideOpen (float cutoffHz, float resonance) noexcept;

private:
    // One step and two steps of the filter in every lane of a lane type (EffectLanes.h), one
    // side per lane, with the coefficients copied into registers: the same arithmetic at every width.
    template <typename Lane> struct Steps;
    template <typename Lane> Steps<Lane> stepsFor() const noexcept;

    // Filters in place (right null for mono) while the share of filtered signal moves to its
    // target, one sample at a time; returns the share after the last sample.
    template <bool stereo>
    float runCrossFading (float* left, float* right, int numSamples) noexcept;

    // The settled case: both sides two samples per step, a mono signal four.
    template <bool stereo>
    void runSettled (float* left, float* right, int numSamples) noexcept;

    void updateCoefficients (float cutoffHz, float resonance) noexcept;

    double sampleRate = 44100.0;

    // One step: s1' = a11 s1 + a12 s2 + b1 x, s2' = a21 s1 + a22 s2 + b2 x; the low-pass output
    // is the mean of s2 before and after the step. Two steps at once (the q and p terms) halve
    // the chain of dependent operations, which bounds the filter's speed.
    float a11 = 1.0f, a12 = 0.0f, b1 = 0.0f, a21 = 0.0f, a22 = 1.0f, b2 = 0.0f;
    float q11 = 1.0f, q12 = 0.0f, q21 = 0.0f, q22 = 1.0f, p11 = 0.0f, p21 = 0.0f;

    // A mono signal has a single chain, so it goes four steps at once: fromS1[r][k - 1],
    // fromS2[r][k - 1] and fromX[j][r][k - 1] are the shares of s1, s2 and input j in state r
    // (0 for s1, 1 for s2) k steps on.
    struct FourSteps
    {
        alignas (16) float fromS1[2][4], fromS2[2][4], fromX[4][2][4];
    };

    FourSteps four {};
    float s1Left = 0.0f, s2Left = 0.0f, s1Right = 0.0f, s2Right = 0.0f;
    float lastDryLeft = 0.0f, lastDryRight = 0.0f;

    // Share of the filtered signal in the output (0 = bypassed, 1 = filtering) and where it goes.
    float mix = 1.0f, mixTarget = 1.0f, mixStep = 1.0f;
};

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A voice's linear attack-decay-sustain-release envelope, computed a run of samples at a time.

    It follows juce::ADSR step for step (the same rates from the same times, the same state moves
    when parameters change, a release from the present level), so a note shapes exactly as it
    would through that class; what it adds is render, which fills a whole run with one pass per
    segment and says when the run is one constant level, so that the voice can apply a held note
    as a single gain. One voice owns it; audio thread only.
*/
class VoiceEnvelope
{
public:
    /** What render produced: how many values it wrote, whether the envelope ended on the last of
        them, and whether all of them are the sustain level. */
    struct Run
    {
        int count = 0;
        bool ended = false;
        bool constant = false;
    };

    VoiceEnvelope() noexcept                      { recalculateRates(); }

    /** Takes new times and sustain level, recomputing the rates with the current sample rate; a
        segment whose step is no longer positive ends at once. */
    void setParameters (const juce::ADSR::Parameters&) noexcept;

    const juce::ADSR::Parameters& getParameters() const noexcept    { return parameters; }

    void setSampleRate (double newSampleRate) noexcept              { sampleRate = newSampleRate; }

    /** True in attack, decay, sustain or release. */
    bool isActive() const noexcept                { return state != State::idle; }

    /** Back to idle at level 0. */
    void reset() noexcept;

    /** Starts the attack, or the decay at full level without one, or the sustain without either. */
    void noteOn() noexcept;

    /** Releases from the present level over the release time, or ends at once without one. */
    void noteOff() noexcept;

    /** The next value (0 once idle). */
    float getNextSample() noexcept;

    /** Writes the next values into out, at most maxCount of them, stopping after the value on
        which the envelope ends. An envelope already idle writes one 0 and reports its end, as
        getNextSample would. */
    Run render (float* out, int maxCount) noexcept;

private:
    enum class State { idle, attack, decay, sustain, release };

    void recalculateRates() noexcept;
    void goToNextState() noexcept;

    State state = State::idle;
    juce::ADSR::Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeVal = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};

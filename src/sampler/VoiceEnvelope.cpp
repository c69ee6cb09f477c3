#include "sampler/VoiceEnvelope.h"

void VoiceEnvelope::setParameters (const juce::ADSR::Parameters& newParameters) noexcept
{
    parameters = newParameters;
    recalculateRates();
}

void VoiceEnvelope::reset() noexcept
{
    envelopeVal = 0.0f;
    state = State::idle;
}

void VoiceEnvelope::noteOn() noexcept
{
    if (attackRate > 0.0f)
    {
        state = State::attack;
    }
    else if (decayRate > 0.0f)
    {
        envelopeVal = 1.0f;
        state = State::decay;
    }
    else
    {
        envelopeVal = parameters.sustain;
        state = State::sustain;
    }
}

void VoiceEnvelope::noteOff() noexcept
{
    if (state == State::idle)
        return;

    if (parameters.release > 0.0f)
    {
        releaseRate = (float) (envelopeVal / (parameters.release * sampleRate));
        state = State::release;
    }
    else
    {
        reset();
    }
}

float VoiceEnvelope::getNextSample() noexcept
{
    float value = 0.0f;
    render (&value, 1);
    return value;
}

VoiceEnvelope::Run VoiceEnvelope::render (float* out, int maxCount) noexcept
{
    Run run;

    if (maxCount <= 0)
        return run;

    run.constant = state == State::sustain;

    // Each segment is a running sum of its rate, exactly as the per-sample generator adds it,
    // so that a note sounds the same whatever run lengths it is rendered in.
    int i = 0;

    while (i < maxCount)
    {
        switch (state)
        {
            case State::idle:
                out[i++] = 0.0f;
                run.ended = true;
                run.count = i;
                return run;

            case State::attack:
                while (i < maxCount)
                {
                    envelopeVal += attackRate;

                    if (envelopeVal >= 1.0f)
                    {
                        envelopeVal = 1.0f;
                        out[i++] = envelopeVal;
                        goToNextState();
                        break;
                    }

                    out[i++] = envelopeVal;
                }

                break;

            case State::decay:
                while (i < maxCount)
                {
                    envelopeVal -= decayRate;

                    if (envelopeVal <= parameters.sustain)
                    {
                        envelopeVal = parameters.sustain;
                        out[i++] = envelopeVal;
                        goToNextState();
                        break;
                    }

                    out[i++] = envelopeVal;
                }

                break;

            case State::sustain:
                envelopeVal = parameters.sustain;
                juce::FloatVectorOperations::fill (out + i, envelopeVal, maxCount - i);
                i = maxCount;
                break;

            case State::release:
                while (i < maxCount)
                {
                    envelopeVal -= releaseRate;

                    if (envelopeVal <= 0.0f)
                    {
                        goToNextState();
                        out[i++] = envelopeVal;
                        run.ended = true;
                        run.count = i;
                        return run;
                    }

                    out[i++] = envelopeVal;
                }

                break;
        }
    }

    run.count = i;
    return run;
}

void VoiceEnvelope::recalculateRates() noexcept
{
    auto rateFor = [this] (float distance, float seconds)
    {
        return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
    };

    attackRate = rateFor (1.0f, parameters.attack);
    decayRate = rateFor (1.0f - parameters.sustain, parameters.decay);
    releaseRate = rateFor (parameters.sustain, parameters.release);

    if ((state == State::attack && attackRate <= 0.0f)
        || (state == State::decay && (decayRate <= 0.0f || envelopeVal <= parameters.sustain))
        || (state == State::release && releaseRate <= 0.0f))
    {
        goToNextState();
    }
}

void VoiceEnvelope::goToNextState() noexcept
{
    if (state == State::attack)
        state = decayRate > 0.0f ? State::decay : State::sustain;
    else if (state == State::decay)
        state = State::sustain;
    else if (state == State::release)
        reset();
}

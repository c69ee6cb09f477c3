#include "sampler/PolySynth.h"

#include <cmath>

PolySynth::PolySynth()
{
    setNoteStealingEnabled (true);
    setMinimumRenderingSubdivisionSize (32, false);

    candidateSounds.reserve (RoundRobinSelector::reservedCandidates);
    candidateZones.reserve (RoundRobinSelector::reservedCandidates);
    chosen.reserve (RoundRobinSelector::reservedCandidates);
}

PolySynth::~PolySynth() = default;

void PolySynth::addSamplerVoices (int count)
{
    for (int i = 0; i < count; ++i)
        addVoice (new SamplerVoice());
}

float PolySynth::gainForDb (float gainDb) noexcept
{
    return gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
}

std::pair<float, float> PolySynth::panGains (float pan) noexcept
{
    return { juce::jmin (1.0f, 1.0f - pan), juce::jmin (1.0f, 1.0f + pan) };
}

void PolySynth::noteOn (int midiChannel, int midiNote, float velocity)
{
    const juce::ScopedLock sl (lock);

    const float scaled = std::isfinite (velocity) ? juce::jlimit (0.0f, 127.0f, 127.0f * velocity) : 0.0f;
    const int v = (int) std::nearbyint (scaled);
    const int k = juce::jlimit (0, 16, midiChannel);

    auto& state = channels[(size_t) k];

    // Every note-on becomes the glide origin of the channel's next note, also one no zone answers.
    const bool armed = state.channelGlideEnabled && state.channelHasLastNote;
    const double from = state.channelLastNote;
    state.channelLastNote = midiNote;
    state.channelHasLastNote = true;

    if (! isRealChannel (midiChannel))
        return;

    candidateSounds.clear();
    candidateZones.clear();

    for (auto* s : sounds)
    {
        auto* sound = dynamic_cast<SamplerSound*> (s);

        if (sound != nullptr && sound->appliesToNote (midiNote) && sound->appliesToChannel (midiChannel)
            && sound->zone.loVelocity <= v && v <= sound->zone.hiVelocity)
        {
            candidateSounds.push_back (sound);
            candidateZones.push_back (&sound->zone);
        }
    }

    if (candidateSounds.empty())
        return;

    roundRobinSelector.chooseInto (midiChannel, candidateZones.data(), (int) candidateZones.size(), chosen);

    const float gain = gainForDb (state.channelGainDb);
    const auto [panLeft, panRight] = panGains (state.channelPan);
    const float glideTime = state.channelGlideSeconds > 0.0f ? state.channelGlideSeconds : 0.001f;

    for (const int index : chosen)
    {
        auto* sound = candidateSounds[(size_t) index];

        // A repeated note releases the voice still sounding it, including one just started for
        // an earlier zone of this same note-on.
        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() == midiNote && voice->isPlayingChannel (midiChannel))
                voice->stopNote (1.0f, true);

        auto* voice = dynamic_cast<SamplerVoice*> (findFreeVoice (sound, midiChannel, midiNote, isNoteStealingEnabled()));

        if (voice == nullptr)
            continue;

        voice->setEnvelopeParameters (state.channelEnvelope);
        voice->setLevelImmediately (gain, panLeft, panRight);
        voice->setFilterParameters (state.channelCutoff, state.channelResonance);
        voice->glideEnabled = state.channelGlideEnabled;
        voice->glideSeconds = glideTime;

        if (armed)
        {
            voice->glideArmed = true;
            voice->glideFromNote = from;
        }

        startVoice (voice, sound, midiChannel, midiNote, velocity);
    }
}

template <typename Function>
void PolySynth::forEachVoiceOnChannel (int midiChannel, Function&& function)
{
    for (int i = 0; i < getNumVoices(); ++i)
    {
        // getVoice takes the lock for the fetch only; the caller is the audio thread, which also
        // renders these voices, so the voice itself is written without it.
        if (auto* voice = dynamic_cast<SamplerVoice*> (getVoice (i)))
            if (voice->isVoiceActive() && voice->isPlayingChannel (midiChannel))
                function (*voice);
    }
}

void PolySynth::setChannelEnvelope (int midiChannel, const juce::ADSR::Parameters& parameters)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelEnvelope = parameters;
    forEachVoiceOnChannel (midiChannel, [&] (SamplerVoice& voice) { voice.setEnvelopeParameters (parameters); });
}

void PolySynth::moveChannels (const std::array<int, numChannelSlots>& newChannelOf)
{
    const bool moved = exchangeChannels (newChannelOf, [this] (size_t a, size_t b)
    {
        std::swap (channels[a], channels[b]);
        std::swap (lastPitchWheelValues[a - 1], lastPitchWheelValues[b - 1]);
    });

    if (moved)
        roundRobinSelector.moveChannels (newChannelOf);
}

void PolySynth::setChannelLevel (int midiChannel, float gainDb, float pan)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelGainDb = gainDb;
    channels[(size_t) midiChannel].channelPan = pan;

    const float gain = gainForDb (gainDb);
    const auto sides = panGains (pan);
    forEachVoiceOnChannel (midiChannel, [&] (SamplerVoice& voice) { voice.setLevelTargets (gain, sides.first, sides.second); });
}

void PolySynth::setChannelFilter (int midiChannel, float cutoffHz, float resonance)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelCutoff = cutoffHz;
    channels[(size_t) midiChannel].channelResonance = resonance;
    forEachVoiceOnChannel (midiChannel, [&] (SamplerVoice& voice) { voice.setFilterParameters (cutoffHz, resonance); });
}

void PolySynth::setChannelGlide (int midiChannel, bool enabled, float seconds)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelGlideEnabled = enabled;
    channels[(size_t) midiChannel].channelGlideSeconds = seconds;
}

void PolySynth::renderVoices (juce::AudioBuffer<float>&, int startSample, int numSamples)
{
    for (auto* voice : voices)
    {
        if (! voice->isVoiceActive())
            continue;

        for (int n = 1; n <= 16; ++n)
        {
            if (voice->isPlayingChannel (n))
            {
                auto& target = channels[(size_t) n].channelBuffers;

                // The engine sizes the buffers before it renders; one that is too short is skipped
                // rather than written past its end.
                if (target.getNumChannels() > 0 && target.getNumSamples() >= startSample + numSamples)
                    voice->renderNextBlock (target, startSample, numSamples);

                break;
            }
        }
    }
}

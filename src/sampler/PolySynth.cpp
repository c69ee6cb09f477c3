/*
 * Turns note-ons into sampler voices and renders each voice into a buffer of its MIDI channel
 * instead of one shared mix. A note-on gathers the zones that match key, channel and velocity,
 * lets the round-robin selector choose among them, and starts a voice for each choice, stealing
 * one when none is free. The per-channel slots tie this together: setters write levels, filter,
 * envelope and glide there, voices are attached to a slot before they start, and rendering writes
 * to the slot's buffer. The buffers must be prepared before each block is rendered, as that both
 * sizes and clears them.
 */
#include "sampler/PolySynth.h"

#include <algorithm>
#include <array>
#include <cmath>

PolySynth::PolySynth()
{
    setNoteStealingEnabled (true);
    // MIDI events split a block into pieces of at least 32 samples; false lets the first piece be
    // shorter.
    setMinimumRenderingSubdivisionSize (32, false);

    // Reserved here so that noteOn can fill these lists without allocating while the matches stay
    // within this count.
    candidateSounds.reserve (RoundRobinSelector::reservedCandidates);
    candidateZones.reserve (RoundRobinSelector::reservedCandidates);
    chosen.reserve (RoundRobinSelector::reservedCandidates);
}

PolySynth::~PolySynth() = default;

void PolySynth::addSamplerVoices (int count)
{
    samplerVoices.reserve (samplerVoices.size() + (size_t) juce::jmax (0, count));

    // The base class owns the voices; samplerVoices keeps plain pointers to the same objects,
    // which spares a cast wherever they are walked.
    for (int i = 0; i < count; ++i)
        samplerVoices.push_back (static_cast<SamplerVoice*> (addVoice (new SamplerVoice())));
}

SamplerVoice* PolySynth::getSamplerVoice (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) samplerVoices.size()) ? samplerVoices[(size_t) index] : nullptr;
}

juce::SynthesiserVoice* PolySynth::findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel, int midiNote) const
{
    // A fixed array keeps stealing free of allocation; a larger pool of voices falls back to
    // JUCE's own choice.
    std::array<juce::SynthesiserVoice*, 4 * numVoices> usable;

    if ((size_t) voices.size() > usable.size())
        return juce::Synthesiser::findVoiceToSteal (sound, midiChannel, midiNote);

    // The lowest and the highest note still held are spared unless nothing else is left.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;
    size_t count = 0;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (sound))
            continue;

        usable[count++] = voice;

        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();

            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;

            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }

    // With a single held note both pointers name one voice, so it is kept as low alone.
    if (top == low)
        top = nullptr;

    // Every voice here sounds (a free one would have been taken), and sounding voices were
    // started at different times, so the order by age is the same whichever way it is sorted.
    std::sort (usable.begin(), usable.begin() + (std::ptrdiff_t) count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    const auto first = [&] (auto&& wanted) -> juce::SynthesiserVoice*
    {
        for (size_t i = 0; i < count; ++i)
            if (wanted (usable[i]))
                return usable[i];

        return nullptr;
    };

    // With 48, 60 and 72 held and 64 arriving, 48 and 72 are protected and 60 is taken.
    const auto unprotected = [low, top] (const juce::SynthesiserVoice* voice) { return voice != low && voice != top; };

    // A voice already on the same note goes first, even when it is the lowest or highest held.
    if (auto* voice = first ([midiNote] (const juce::SynthesiserVoice* v) { return v->getCurrentlyPlayingNote() == midiNote; }))
        return voice;

    if (auto* voice = first ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return voice;

    // After the released voices come those whose key is up but which a pedal still holds.
    if (auto* voice = first ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = first (unprotected))
        return voice;

    // Only protected voices remain here; the top goes before the low, so the bass note lasts
    // longest.
    return top != nullptr ? top : low;
}

void PolySynth::noteOn (int midiChannel, int midiNote, float velocity)
{
    const juce::ScopedLock sl (lock);

    // Zones compare whole velocities, so 0.5 becomes 63.5 and then 64; a velocity that is not
    // finite counts as 0.
    const float scaled = std::isfinite (velocity) ? juce::jlimit (0.0f, 127.0f, 127.0f * velocity) : 0.0f;
    const int v = (int) std::nearbyint (scaled);
    // Clamped because the slot is used before the channel is checked below.
    const int k = juce::jlimit (0, 16, midiChannel);

    auto& state = channels[(size_t) k];

    // Every note-on becomes the glide origin of the channel's next note, also one no zone answers.
    const bool armed = state.channelGlideEnabled && state.channelHasLastNote;
    // Read before the next line overwrites it: after note 60, a note 64 glides from 60.
    const double from = state.channelLastNote;
    state.channelLastNote = midiNote;
    state.channelHasLastNote = true;

    if (! isRealChannel (midiChannel))
        return;

    // The two lists run in parallel, so an index the selector returns for a zone also finds its
    // sound.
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

    for (const int index : chosen)
    {
        auto* sound = candidateSounds[(size_t) index];

        // A repeated note releases the voice still sounding it, including one just started for
        // an earlier zone of this same note-on.
        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() == midiNote && voice->isPlayingChannel (midiChannel))
                voice->stopNote (1.0f, true);

        // When no voice is free, this call reaches findVoiceToSteal above.
        auto* voice = dynamic_cast<SamplerVoice*> (findFreeVoice (sound, midiChannel, midiNote, isNoteStealingEnabled()));

        if (voice == nullptr)
            continue;

        // The channel state and the glide origin must be in place before startVoice, which calls
        // the voice's startNote.
        voice->followChannel (state);

        if (armed)
        {
            voice->glideArmed = true;
            voice->glideFromNote = from;
        }

        startVoice (voice, sound, midiChannel, midiNote, velocity);
    }
}

void PolySynth::setChannelEnvelope (int midiChannel, const juce::ADSR::Parameters& parameters)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelEnvelope = parameters;
}

// newChannelOf maps each old channel to its new one. The slots are exchanged first, so that a
// sounding voice moved from 3 to 5 is then handed slot 5 with the settings already moved into it.
void PolySynth::moveChannels (const std::array<int, numChannelSlots>& newChannelOf)
{
    const bool moved = exchangeChannels (newChannelOf, [this] (size_t a, size_t b)
    {
        std::swap (channels[a], channels[b]);
        // JUCE keeps the wheel values from index 0 for channel 1, while the slots are indexed by
        // channel number.
        std::swap (lastPitchWheelValues[a - 1], lastPitchWheelValues[b - 1]);
    });

    if (! moved)
        return;

    roundRobinSelector.moveChannels (newChannelOf);

    for (auto* voice : samplerVoices)
        if (const int channel = voice->getSoundingChannel(); isRealChannel (channel))
            voice->moveToChannel (newChannelOf[(size_t) channel], channels[(size_t) newChannelOf[(size_t) channel]]);
}

void PolySynth::setChannelLevel (int midiChannel, float gainDb, float pan)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelGainDb = gainDb;
    channels[(size_t) midiChannel].channelPan = pan;
}

void PolySynth::setChannelFilter (int midiChannel, float cutoffHz, float resonance)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelCutoff = cutoffHz;
    channels[(size_t) midiChannel].channelResonance = resonance;
}

void PolySynth::setChannelGlide (int midiChannel, bool enabled, float seconds)
{
    if (! isRealChannel (midiChannel))
        return;

    channels[(size_t) midiChannel].channelGlideEnabled = enabled;
    channels[(size_t) midiChannel].channelGlideSeconds = seconds;
}

void PolySynth::prepareChannelBuffers (int numOutputChannels, int blockSize)
{
    for (size_t channel = 0; channel < (size_t) numChannelSlots; ++channel)
    {
        auto& buffer = channels[channel].channelBuffers;

        // Storage is resized only when the layout changes; the clearing below happens on every
        // call, so nothing of the last block remains.
        if (buffer.getNumChannels() != numOutputChannels || buffer.getNumSamples() != blockSize)
            buffer.setSize (numOutputChannels, blockSize, false, true, false);

        buffer.clear();
    }
}

// The buffer passed in is left untouched, since the output lies in the channel buffers. A block
// may arrive in several pieces, each placed at its startSample.
void PolySynth::renderVoices (juce::AudioBuffer<float>&, int startSample, int numSamples)
{
    for (auto* voice : samplerVoices)
    {
        if (! voice->isVoiceActive())
            continue;

        // A voice on no channel finishes a note whose part has gone.
        const int channel = voice->getSoundingChannel();
        auto& target = channels[isRealChannel (channel) ? (size_t) channel : 0].channelBuffers;

        // The engine sizes the buffers before it renders; one that is too short is skipped
        // rather than written past its end.
        if (target.getNumChannels() > 0 && target.getNumSamples() >= startSample + numSamples)
            voice->renderNextBlock (target, startSample, numSamples);
    }
}

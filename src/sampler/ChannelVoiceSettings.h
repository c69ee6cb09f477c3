#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

/**
    The sound settings of one MIDI channel of the sampler: envelope, level, pan, filter and glide.

    The synthesiser keeps one record per channel and the processor's parameter update writes it
    every block. The voices read it themselves: a voice sounding on the channel compares the
    record with what it applied at the start of each block it renders and takes what changed, so
    a push writes one record per channel and touches no voice. Audio thread only (the message
    thread writes it only while processing is suspended).
*/
struct ChannelVoiceSettings
{
    bool channelGlideEnabled = false;
    float channelGlideSeconds = 0.0f;
    juce::ADSR::Parameters channelEnvelope { 0.01f, 0.1f, 0.8f, 0.3f };
    float channelGainDb = 0.0f;
    float channelPan = 0.0f;
    float channelCutoff = 20000.0f;
    float channelResonance = 0.7071f;

    /** Linear gain of a level in dB: 0 at -100 dB or below. */
    static float gainForDb (float gainDb) noexcept;

    /** Left and right gains of a pan position: min(1, 1 - pan) and min(1, 1 + pan). */
    static std::pair<float, float> panGains (float pan) noexcept;
};

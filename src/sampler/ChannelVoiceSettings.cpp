/*
 * Turns decibels and pan positions into linear gains; -20 dB gives 0.1.
 */
#include "sampler/ChannelVoiceSettings.h"

#include <cmath>

float ChannelVoiceSettings::gainForDb (float gainDb) noexcept
{
    return gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
}

std::pair<float, float> ChannelVoiceSettings::panGains (float pan) noexcept
{
    // A pan of 0.5 gives 0.5 left and 1 right.
    return { juce::jmin (1.0f, 1.0f - pan), juce::jmin (1.0f, 1.0f + pan) };
}

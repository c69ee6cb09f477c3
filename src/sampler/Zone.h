#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    One sample mapping of an instrument: which recorded sample sounds over which keys and
    velocities, at which root pitch, with its own loop, round-robin position, level and pan.

    A zone is plain data. Its audio lies either in a sample file or in a block of an instrument
    container; SamplerSound decodes it when the sampler installs the zone, so a zone never holds
    decoded audio itself.
*/
struct Zone
{
    juce::File sampleFile;
    juce::File containerFile;
    int64_t containerOffset = 0;
    int64_t containerLength = 0;

    int rootNote = 60;
    int loNote = 0;
    int hiNote = 127;
    int loVelocity = 0;
    int hiVelocity = 127;

    bool loopEnabled = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;

    int roundRobin = 0;
    juce::String name;
    double gainDb = 0.0;
    double pan = 0.0;

    /** True when the audio comes from a container block rather than from the sample file. */
    bool usesContainerBlock() const noexcept   { return containerLength > 0 && containerFile.getFullPathName().isNotEmpty(); }

    /** True when the loop switch is on and the loop covers at least one frame. */
    bool loopIsInEffect() const noexcept       { return loopEnabled && loopStart < loopEnd; }
};

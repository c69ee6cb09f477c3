// Helpers of the OSC tests that talk to a server over real UDP sockets on 127.0.0.1.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace orvo::test
{
/** A port that was free a moment ago. */
inline int freePort()
{
    juce::DatagramSocket probe (false);
    probe.bindToPort (0);
    return probe.getBoundPort();
}

/** An OSC bundle (immediate time tag) holding the given packets in order. */
inline juce::MemoryBlock bundleOf (const std::vector<juce::MemoryBlock>& elements)
{
    juce::MemoryBlock bundle ("#bundle\0\0\0\0\0\0\0\0\1", 16);

    for (const auto& e : elements)
    {
        const auto size = (uint32_t) e.getSize();
        const uint8_t sizeBytes[] { uint8_t (size >> 24), uint8_t (size >> 16), uint8_t (size >> 8), uint8_t (size) };
        bundle.append (sizeBytes, 4);
        bundle.append (e.getData(), e.getSize());
    }

    return bundle;
}
} // namespace orvo::test

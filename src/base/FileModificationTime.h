#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The file's modification time in milliseconds, 0 when it cannot be examined. JUCE rounds
    modification times to whole seconds on Linux, so a rewrite within the same second would look
    unchanged; this reads stat's nanosecond field instead. */
int64_t fileModificationTimeMs (const juce::File& file);

#pragma once

#include "model/GenerativeTemplate.h"

struct GenerativePerformance;

/**
    Applies a change of key root or mode to a playing performance: replaces the default scale rules,
    moves the queued notes of harmonic parts with the key (never more than a tritone), re-snaps
    them to the new scale when the mode changed, and, shortly after a named state was applied,
    cuts sounding notes that clash with the new scale.

    Called by GenerativeEngine::setKey, which the key/scale plan and the processor use once per
    block.
*/
class KeyChanger
{
public:
    /** Installs root (clamped to 0..11) and mode on the performance and adjusts its queues. */
    static void apply (GenerativePerformance& performance, int keyRoot, GenerativeTemplate::Mode mode) noexcept;
};

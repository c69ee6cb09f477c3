#pragma once

#include "model/GenerativeTemplate.h"

class GenerativeEngine;

/**
    Applies a change of key root or mode to a playing engine: replaces the default scale rules,
    moves the queued notes of harmonic parts with the key (never more than a tritone), re-snaps
    them to the new scale when the mode changed, and, shortly after a named state was applied,
    cuts sounding notes that clash with the new scale.

    Called through GenerativeEngine::setKey by the key/scale plan and by the processor once per
    block.
*/
class KeyChanger
{
public:
    /** Installs root (clamped to 0..11) and mode on the engine and adjusts its queues. */
    static void apply (GenerativeEngine& engine, int keyRoot, GenerativeTemplate::Mode mode) noexcept;
};

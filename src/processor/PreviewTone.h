#pragma once

/**
    One key of the import review's reference tone generator: the audio thread keeps 128 of them,
    one per MIDI note, and renders the active ones after everything else in the block.
*/
struct PreviewTone
{
    bool active = false;
    bool held = false;
    float phase = 0.0f;   // in cycles, 0 <= phase < 1
    float level = 0.0f;   // envelope 0..1
};

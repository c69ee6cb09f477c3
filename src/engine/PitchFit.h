#pragma once

#include "model/GenerativeTemplate.h"

/**
    Small pitch arithmetic shared by the engine's decisions: pitch classes relative to a reference,
    the octave fit of a note into a part's range, and the fold that keeps every note the engine
    sends inside MIDI's 0..127.

    The octave fit follows the musical rule (raise into the range, then lower as little as needed),
    so with a range narrower than an octave it can land below the range; the fold is the last safety
    net before a note is queued, so that a note is never sent with only its low seven bits.
*/
class PitchFit
{
public:
    /** (note - reference) mod 12, in 0..11 also for negative differences. */
    static int pitchClass (int note, int reference) noexcept;

    /** Raises the note by octaves until it is at or above low, then lowers it by the fewest
        octaves that bring it to or below high. */
    static int fitIntoRange (int note, int low, int high) noexcept;

    /** Moves a note by whole octaves into 0..127; notes already inside stay. */
    static int foldIntoMidiRange (int note) noexcept;

    /** The note, or its nearest neighbour (upper first, up to six semitones, staying in 0..127)
        that the mode's default scale allows; the note itself when none does. */
    static int snapToNearestScaleTone (int note, int keyRoot, GenerativeTemplate::Mode mode) noexcept;
};

/** The nearest tone of the mode's default scale (see PitchFit::snapToNearestScaleTone). */
int snapToNearestScaleTone (int note, int keyRoot, GenerativeTemplate::Mode mode) noexcept;

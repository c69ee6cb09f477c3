#pragma once

#include "model/GenerativePart.h"

#include <juce_core/juce_core.h>

/*
    One part of the template file: reading a part object into a GenerativePart and writing a part
    as an object with its keys in the fixed order of the file.

    Reading changes only the fields whose keys the object has, so the template reader can layer a
    part's own keys over a base part that already carries the template-wide values. It clamps what
    the engine indexes by (channel, arrangement, MIDI articulation, drum and automation values),
    matches enumeration names leniently, and resolves relative paths against the template's folder.
*/

/** Reads the part keys of an object into the part; never fails, so `error` is left untouched. */
void readPartFields (const juce::DynamicObject& object, GenerativePart& part,
                     const juce::File& templateFolder, juce::String& error);

/** The part as a JSON object, with the drum, automation and effect keys at their places. */
juce::var partToJsonVar (const GenerativePart& part);

/*  The ranges of the part settings that set how many events the engine queues and what note
    numbers it computes: the part clock runs at 1/4 to 4 times the tempo, a run avoids repeating
    1 to 6 recent notes, a theme moves by -4 to +4 octaves. Values from a file or a named state
    are clamped into them when read; a clock that is not a number falls back to 1. */
float clampedTempoMultiplier (double multiplier) noexcept;
int clampedRunRoundRobinCount (int count) noexcept;
int clampedMidiOctaveShift (int octaves) noexcept;

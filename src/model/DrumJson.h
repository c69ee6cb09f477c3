#pragma once

#include "model/GenerativePart.h"

#include <juce_core/juce_core.h>

/*
    The drum keys of a part object: the pattern settings and the lanes.

    Every value is clamped into its range on reading and at most 64 lanes are kept, so the engine
    can index steps and keys without further checks. The keys are read whatever the part's kind,
    but only a Drum part writes them.
*/

/** Reads "drumSteps", "drumSwing", "drumSwingUnit", "drumResolution" and "drumLanes". */
void readDrumFields (const juce::DynamicObject& object, GenerativePart& part);

/** Adds the drum keys to a part object when the part is a Drum part. */
void writeDrumFields (const GenerativePart& part, juce::DynamicObject& object);

/** One lane read from a lane object, every field clamped into its range. */
DrumLane readDrumLane (const juce::DynamicObject& object);

juce::var drumLaneToJson (const DrumLane& lane);

#pragma once

#include "model/GenerativePart.h"

#include <juce_core/juce_core.h>

/*
    The automation keys of a part object: the "automation" object with one lane per target, and
    the older filter-automation keys that earlier files used for the cutoff and resonance loops.

    Older files held timeline positions counted from the song's first bar; a lane without the
    "follow" flag is moved onto the part's own clock while it is read.
*/

/** Reads the older keys first, then "automation", which wins where both are present. */
void readAutomationFields (const juce::DynamicObject& object, GenerativePart& part);

/** Adds "automation" to a part object, unless every lane is off and empty. */
void writeAutomationFields (const GenerativePart& part, juce::DynamicObject& object);

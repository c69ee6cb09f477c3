#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

/*
    Reading and writing the 21 effect settings (reverb, delay and the modulation effect the file
    calls "chorus") of a part and of the template's master chain.

    Both sets have the same fields in the same order; the master keys carry the prefix "master".
    The master reader falls back to the part-style key at the top level, for files that describe a
    single part there; a JSON null under a master key hides that fallback and keeps the default.
*/

/** Reads the master settings from the template's root object. */
void readMasterEffectSettings (const juce::DynamicObject& root, GenerativeTemplate& templ);

/** Adds the 21 master keys to the root object, in their fixed order. */
void writeMasterEffectSettings (const GenerativeTemplate& templ, juce::DynamicObject& root);

/** Reads a part object's effect keys; a null turns a switch off and a level to 0. */
void readPartEffectSettings (const juce::DynamicObject& object, GenerativePart& part);

/** Adds the 21 part keys to a part object, in their fixed order. */
void writePartEffectSettings (const GenerativePart& part, juce::DynamicObject& object);

/** Puts a part's effect settings back to those of a new part. */
void resetPartEffectSettings (GenerativePart& part);

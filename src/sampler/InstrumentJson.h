#pragma once

#include "sampler/Zone.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/**
    What the instrument container's manifest and the JSON instrument descriptions share: the zone
    keys with their conversions, and a guard against JSON nested deeply enough to exhaust the
    parser's stack.

    Values from files are converted the way juce::var converts them, except that numbers beyond
    the range of the target type saturate instead of overflowing.
*/
namespace InstrumentJson
{
/** Deepest nesting of arrays and objects that the readers accept. */
constexpr int maxNesting = 256;

/** True when the text never nests arrays and objects deeper than maxDepth (strings skipped). */
bool nestingWithin (const juce::String& jsonText, int maxDepth = maxNesting);

/** The value as an int, saturating at the int range; 0 for values that hold no number. */
int toInt (const juce::var& value);

/** The value as a 64-bit integer truncated toward zero, saturating at the int64 range. */
int64_t toInt64 (const juce::var& value);

/** Reads the zone keys shared by both formats ("rootNote" .. "loop") from a zone object;
    absent keys leave the zone's fields as they are. */
void readZoneSettings (const juce::DynamicObject& zoneObject, Zone& zone);
} // namespace InstrumentJson

/*
 * Reads zone settings from parsed JSON and checks raw text before parsing. nestingWithin scans
 * characters alone, so it can run ahead of the recursive parser. readZoneSettings passes its
 * whole-number keys through toInt or toInt64, which turn integers, numeric strings and fractions
 * into saturated integers, while gain and pan are converted directly to double.
 */
#include "sampler/InstrumentJson.h"

#include <cmath>
#include <limits>

namespace InstrumentJson
{
bool nestingWithin (const juce::String& jsonText, int maxDepth)
{
    int depth = 0;
    bool inString = false;

    for (auto p = jsonText.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            // The character after a backslash is consumed unseen, so an escaped quote doesn't end
            // the string.
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;

                p.getAndAdvance();
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // Held at zero so that stray closing brackets can't offset later opening ones: "]][["
            // still reaches depth 2.
            depth = juce::jmax (0, depth - 1);
        }
    }

    return true;
}

int64_t toInt64 (const juce::var& value)
{
    // Integers skip the double below, which would round values beyond 2^53.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (int64_t) (juce::int64) value;

    const double d = value.isString() ? value.toString().getDoubleValue() : (double) value;

    // Infinities saturate by sign; NaN fails both comparisons and becomes 0.
    if (! std::isfinite (d))
        return d > 0 ? std::numeric_limits<int64_t>::max() : (d < 0 ? std::numeric_limits<int64_t>::min() : 0);

    // 2^63 is exactly representable; anything at or past it saturates.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();

    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();

    return (int64_t) d;
}

int toInt (const juce::var& value)
{
    // Clamped while still 64 bits wide, before the narrowing cast: 3000000000 becomes 2147483647.
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), toInt64 (value));
}

void readZoneSettings (const juce::DynamicObject& object, Zone& zone)
{
    auto readInt = [&object] (const char* key, int& field)
    {
        if (object.hasProperty (key))
            field = toInt (object.getProperty (key));
    };

    readInt ("rootNote", zone.rootNote);
    readInt ("loNote", zone.loNote);
    readInt ("hiNote", zone.hiNote);
    readInt ("loVelocity", zone.loVelocity);
    readInt ("hiVelocity", zone.hiVelocity);

    if (object.hasProperty ("roundRobin"))
        zone.roundRobin = juce::jmax (0, toInt (object.getProperty ("roundRobin")));

    if (object.hasProperty ("name"))
        zone.name = object.getProperty ("name").toString();

    if (object.hasProperty ("gainDb"))
        zone.gainDb = (double) object.getProperty ("gainDb");

    if (object.hasProperty ("pan"))
        zone.pan = (double) object.getProperty ("pan");

    if (object.hasProperty ("loop"))
    {
        // A "loop" that isn't an object is ignored. Inside one, a missing key is not skipped as
        // above: it reads as false or 0 and overwrites the field.
        if (auto* loop = object.getProperty ("loop").getDynamicObject())
        {
            zone.loopEnabled = (bool) loop->getProperty ("enabled");
            zone.loopStart = toInt64 (loop->getProperty ("start"));
            zone.loopEnd = toInt64 (loop->getProperty ("end"));
        }
    }
}
} // namespace InstrumentJson

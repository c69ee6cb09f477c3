/*
 * Two separate queries on template data. The first compares two JSON trees by recursion: numbers
 * are matched with a tolerance, then objects, arrays and plain values by their own rules, and the
 * first mismatch ends the walk. The second works out which MIDI keys one part can reach, starting
 * from its own pitch range and widening that with the ranges the named states store for the same
 * part index.
 */
#include "model/GenerativeTemplate.h"

#include <cmath>

bool GenerativeTemplate::jsonEquivalent (const juce::var& a, const juce::var& b)
{
    const auto isNumber = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };

    if (isNumber (a) && isNumber (b))
    {
        const auto x = (double) a, y = (double) b;
        // The margin is relative plus a small absolute share that still works near zero. 120
        // against 120.01 differs by 0.01, within about 0.012, so the two are equal; 0 against
        // 0.001 is not.
        return std::abs (x - y) <= juce::jmax (std::abs (x), std::abs (y)) * 0.0001 + 0.000001;
    }

    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();

        if (objectB == nullptr)
            return false;

        const auto& membersA = objectA->getProperties();
        const auto& membersB = objectB->getProperties();

        // With equal counts and unique names, finding each of a's names in b proves that b holds
        // no extra member.
        if (membersA.size() != membersB.size())
            return false;

        for (const auto& member : membersA)
        {
            auto* other = membersB.getVarPointer (member.name);

            if (other == nullptr || ! jsonEquivalent (member.value, *other))
                return false;
        }

        return true;
    }

    if (auto* arrayA = a.getArray())
    {
        auto* arrayB = b.getArray();

        if (arrayB == nullptr || arrayA->size() != arrayB->size())
            return false;

        for (int i = 0; i < arrayA->size(); ++i)
            if (! jsonEquivalent (arrayA->getReference (i), arrayB->getReference (i)))
                return false;

        return true;
    }

    // An array or an object against a plain value is never equal.
    if (b.isArray() || b.getDynamicObject() != nullptr)
        return false;

    return a == b;
}

std::pair<int, int> GenerativeTemplate::playableKeyReach (std::size_t partIndex, int margin) const
{
    if (partIndex >= parts.size() || parts[partIndex].kind != GenerativePart::Generative)
        return { 0, 127 };

    // 64-bit arithmetic: a state may hold a bound far outside the MIDI range, and the margin
    // must not overflow it.
    juce::int64 low = parts[partIndex].pitchRangeLow;
    juce::int64 high = parts[partIndex].pitchRangeHigh;

    const auto truncated = [] (double value) -> juce::int64
    {
        if (std::isnan (value))
            return 0;

        // Limiting comes before the cast, since casting a double beyond the 64-bit range is
        // undefined.
        return (juce::int64) juce::jlimit (-1.0e15, 1.0e15, value);
    };

    for (const auto& state : states)
    {
        if (partIndex >= state.parts.size())
            continue;

        const auto& values = state.parts[partIndex].values;

        if (auto it = values.find ("pitchRangeLow"); it != values.end())
            low = juce::jmin (low, truncated (it->second));

        if (auto it = values.find ("pitchRangeHigh"); it != values.end())
            high = juce::jmax (high, truncated (it->second));
    }

    // A part at 48 to 72 with a state storing 36 to 60 and a margin of 2 gives 34 to 74.
    return { (int) juce::jlimit ((juce::int64) 0, (juce::int64) 127, low - margin),
             (int) juce::jlimit ((juce::int64) 0, (juce::int64) 127, high + margin) };
}

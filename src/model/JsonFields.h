#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/*
    Small helpers shared by the template file's readers and writers.

    Reading is lenient: a key counts as present when the object has it, whatever its value, and
    values of another JSON type are converted the way juce::var converts them. The integer
    conversion is the one exception: a number beyond the int range is clamped instead of being
    cast, which would be undefined.
*/
namespace jsonfields
{
/** The value stored under a key, or nullptr when the object has no such property. */
inline const juce::var* find (const juce::DynamicObject& object, const char* key)
{
    // JUCE offers the property set of a DynamicObject only through a non-const accessor.
    return const_cast<juce::DynamicObject&> (object).getProperties().getVarPointer (juce::Identifier (key));
}

inline bool has (const juce::DynamicObject& object, const char* key)
{
    return find (object, key) != nullptr;
}

/** The value under a key, void when it is missing. */
inline juce::var get (const juce::DynamicObject& object, const char* key)
{
    if (auto* value = find (object, key))
        return *value;

    return {};
}

inline int toInt (const juce::var& value)
{
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();

    if (value.isDouble())
    {
        const auto d = (double) value;

        if (std::isnan (d))
            return 0;

        return d <= lowest ? std::numeric_limits<int>::min()
             : d >= highest ? std::numeric_limits<int>::max()
             : (int) d;
    }

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) lowest, (juce::int64) highest, (juce::int64) value);

    return (int) value;
}

inline float toFloat (const juce::var& value)  { return (float) (double) value; }
inline double toDouble (const juce::var& value) { return (double) value; }
inline bool toBool (const juce::var& value)     { return (bool) value; }

/** The object held by a value, or nullptr when it holds none (an array is no object here). */
inline juce::DynamicObject* objectOf (const juce::var& value)
{
    return value.isArray() ? nullptr : value.getDynamicObject();
}

template <typename Array>
juce::var intArray (const Array& values)
{
    juce::Array<juce::var> array;

    for (auto value : values)
        array.add ((int) value);

    return array;
}
} // namespace jsonfields

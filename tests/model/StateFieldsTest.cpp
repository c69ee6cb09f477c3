/*
 * Pins the table through which the named settings of a GenerativePart are read and written as
 * doubles. Both helpers search it by exact name: field throws when nothing matches, while hasField
 * only answers yes or no. One test covers the table's shape and the independence of its rows, the
 * other sends values through set and back through get to fix how each kind of setting converts.
 */
#include "model/GenerativeTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
const GenerativeTemplate::StateField& field (const char* name)
{
    // The result refers into the table itself, so its rows have to outlive this call.
    for (const auto& row : GenerativeTemplate::stateFields())
        if (juce::String (row.name) == name)
            return row;

    throw std::runtime_error (std::string ("no state field ") + name);
}

bool hasField (const char* name)
{
    for (const auto& row : GenerativeTemplate::stateFields())
        if (juce::String (row.name) == name)
            return true;

    return false;
}
} // namespace

TEST (StateFields, TableHas66DistinctRows)
{
    const auto& fields = GenerativeTemplate::stateFields();
    // Stops the test here on a wrong size, since front and back must not be called on an empty
    // table.
    ASSERT_EQ (fields.size(), 66u);
    EXPECT_STREQ (fields.front().name, "restProbability");
    EXPECT_STREQ (fields.back().name, "chorusSyncDivision");

    std::set<juce::String> names;
    for (const auto& row : fields)
        names.insert (row.name);
    EXPECT_EQ (names.size(), 66u);

    // Each row drives its own setting: setting one row changes no other row's value.
    for (const auto& row : fields)
    {
        const GenerativePart original;
        GenerativePart changed;
        // The changed row itself is left out of the comparison, so it does not matter if its own
        // limits swallow the added 1.
        row.set (changed, row.get (original) + 1.0);

        for (const auto& other : fields)
            if (&other != &row)
            {
                EXPECT_EQ (other.get (changed), other.get (original)) << row.name << " changed " << other.name;
            }
    }

    for (const auto* notAField : { "gainDb", "muted", "lookAheadSyncEnabled", "pauseTargetPart", "Pan", "scaleRule" })
        EXPECT_FALSE (hasField (notAField)) << notAField;
}

TEST (StateFields, ConvertByTheFieldsType)
{
    GenerativePart part;
    // Ints drop the fraction, and NaN or a value out of range becomes the smallest int. Limits
    // apply after that, which is why 1e12 ends at the low end: 1 for runRoundRobinCount, -4 for
    // midiOctaveShift.
    const struct { const char* name; double set; double expected; } cases[] {
        { "phraseLength", 3.9, 3 },
        { "phraseLength", -2.5, -2 },
        { "phraseLength", 1e12, -2147483648.0 },
        { "phraseLength", std::nan (""), -2147483648.0 },
        { "chordMode", 0.5, 1.0 },
        { "chordMode", 0.0, 0.0 },
        { "chordMode", -0.0, 0.0 },
        { "chordMode", std::nan (""), 1.0 },
        { "pan", 0.1, 0.10000000149011612 },
        { "restProbability", 0.123456789012345, 0.123456789012345 },
        { "chordType", 99, 99 },
        { "lookAheadWatchPart", 40, 40 },
        { "lookAheadSync", 1, 1 },
        { "pauseTarget", 3, 3 },
        { "chorusSyncDivision", 13, 13 },
        // The settings that size the engine's work stay within what it can play.
        { "tempoMultiplier", 1000, 4.0 },
        { "tempoMultiplier", 0.0, 0.25 },
        { "tempoMultiplier", std::nan (""), 1.0 },
        { "tempoMultiplier", 2.0, 2.0 },
        { "runRoundRobinCount", -3, 1 },
        { "runRoundRobinCount", 1e12, 1 },
        { "runRoundRobinCount", 5.5, 5 },
        { "midiOctaveShift", 1e12, -4 },
        { "midiOctaveShift", 7, 4 },
        { "midiOctaveShift", -3, -3 },
    };

    for (const auto& c : cases)
    {
        const auto& row = field (c.name);
        row.set (part, c.set);
        EXPECT_EQ (row.get (part), c.expected) << c.name << " set to " << c.set;
    }

    // The part is shared by all cases, so these members still hold what the loop wrote.
    EXPECT_TRUE (part.lookAheadSyncEnabled);
    EXPECT_EQ (part.pauseTargetPart, 3);
    EXPECT_EQ (part.chordType, 99);
}

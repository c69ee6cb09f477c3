#include "model/PartJson.h"
#include "model/PartSettingsTable.h"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>

namespace
{
/** A value of the field other than the given one that every clamp keeps as it is. */
template <typename Field>
Field changedValue (Field value, int numNames)
{
    if constexpr (std::is_same_v<Field, bool>)
        return ! value;
    else if constexpr (std::is_enum_v<Field>)
        return (Field) (((int) value + 1) % numNames);
    else
        return value + (Field) 1;
}
} // namespace

// The part writer lists its keys by member to keep their fixed order; a setting in the table that
// the writer leaves out would be lost on every save.
TEST (PartSettingsTable, EverySettingSurvivesAFileAndHasItsOwnKeys)
{
    std::set<juce::String> fileKeys, oscSuffixes, parameterIds;

    PartSettingsTable::visitRows ([&] (const auto& setting)
    {
        EXPECT_TRUE (fileKeys.insert (setting.fileKey).second) << setting.fileKey;

        if (setting.oscSuffix != nullptr)
        {
            EXPECT_TRUE (oscSuffixes.insert (setting.oscSuffix).second) << setting.fileKey;
        }

        if (setting.parameterId != nullptr)
        {
            EXPECT_TRUE (parameterIds.insert (setting.parameterId).second) << setting.fileKey;
        }

        GenerativePart written;
        written.chordMode = true;
        written.chordArpeggiate = true;
        written.*(setting.member) = changedValue (written.*(setting.member), setting.numNames);

        const auto json = partToJsonVar (written);
        GenerativePart read;
        juce::String error;
        readPartFields (*json.getDynamicObject(), read, juce::File ("/T"), error);

        EXPECT_TRUE (read.*(setting.member) == written.*(setting.member)) << setting.fileKey;
    });

    EXPECT_GT (fileKeys.size(), 50u);
}

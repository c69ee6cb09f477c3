#pragma once

#include "model/PartSettingsTable.h"

#include <juce_core/juce_core.h>

/** The parameter that shows one part setting for the selected part, as the part-setting table
    names it, so that no control lists a setting's ID a second time. */
template <typename Field>
juce::String partParameterId (Field GenerativePart::* member)
{
    juce::String id;
    PartSettingsTable::visitRowOf (member, [&id] (const auto& row) { id = row.parameterId; });
    jassert (id.isNotEmpty());
    return id;
}

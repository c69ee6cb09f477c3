#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Builds the processor's parameter set: 82 parameters in a fixed order, each identified by its
    ParamIDs string with version hint 1.

    Most parameters are a view of the selected part of the live template or of an effects chain;
    a few are template-wide or the processor's own. The part settings' parameters are made from
    their rows in PartSettingsTable, each at the place its row names; the others fill the places
    between them in the order listed here. Their IDs, kinds, ranges and defaults are
    stored in saved states and settings files, so the set is fixed data: it is built once per
    processor and never re-ranged. The choice lists whose texts match an enumeration of the
    model or the effects keep that enumeration's order, so a choice index is the enumeration value.
*/
struct ParameterLayout
{
    /** A new layout holding all 82 parameters in index order; the caller's value tree takes them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout create();
};

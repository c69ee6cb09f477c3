#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/**
    What one settings tab of the editor shows of the selected part, for copying a tab's settings
    onto another part: the parameters of its controls (for the part pages, the settings the part
    settings table puts on the page, in the table's order), and whether it also shows the
    part's rule tables or its drum pattern, which are no parameters and travel with the part record.

    The three view tabs ("gen.all", "midi.all", "drum.all") cover everything their section tabs
    do, so their rows are built as the unions of those rows.
*/
struct TabContents
{
    std::vector<juce::String> parameterIds;  // never the same ID twice
    bool ruleTables = false;
    bool drumPattern = false;
};

/** Every tab's contents by tab id (exact, case-sensitive); built once on first use, any thread,
    and never changed afterwards. */
const std::map<juce::String, TabContents>& tabContentsTable();

/** True for the IDs of the reverb, delay and modulation sections: the parameters that edit the
    master effects while the master effects are shown. */
bool isEffectParameterId (const juce::String& parameterId);

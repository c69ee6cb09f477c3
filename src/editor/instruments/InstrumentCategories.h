#pragma once

#include "sampler/InstrumentContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The types the instrument menus sort library instruments into, decided from the instrument's
    display name alone: containers carry no type of their own, and a name such as "Jazz Kit" or
    "Warm Rhodes" already says what the instrument is.

    A name goes to the first group whose keyword it contains anywhere, so the order of the keyword
    table is part of its meaning: "Synth Bass" is a bass before it is a synth, and "Bassoon" must
    be caught as a woodwind before "bass" claims it. Stateless; any thread.
*/
namespace InstrumentCategories
{
constexpr int numGroups = 10;
constexpr int percussionGroup = 7;
constexpr int otherGroup = 9;

/** The group's title in the menus, for 0..9; empty otherwise. */
juce::String groupName (int group);

/** The group of a display name: Percussion for a name holding the word "kit", else the group of
    the first keyword found in the lower-case name, else Other. */
int categoryIndexForName (const juce::String& displayName);
} // namespace InstrumentCategories

/** Adds one submenu per group that has instruments, in group order, each sorted by name in natural
    order ignoring case; the item of list entry i has the ID baseId + i. */
void addInstrumentsGroupedByType (juce::PopupMenu& menu, const std::vector<InstrumentContainer::AvailableInstrument>& instruments,
                                  int baseId);

/** The text a recent instrument file shows in the menu: a container's stored name, else the file
    name without extension, or the folder's name for a file called "instrument". */
juce::String recentInstrumentLabel (const juce::File& file);

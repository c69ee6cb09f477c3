#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

/*
    The named states' share of the template file: the top-level "states" array.

    States are read leniently: an element without a usable name, key or mode, or whose name
    repeats an earlier one (ignoring case), is dropped without a message, and at most 16 are kept.
*/

/** The states of a "states" value; `templateTempo` is what a state without its own tempo gets. */
std::vector<GenerativeTemplate::TemplateState> readTemplateStates (const juce::var& statesValue, double templateTempo);

/** The "states" array, one object per state in list order. */
juce::var templateStatesToJson (const std::vector<GenerativeTemplate::TemplateState>& states);

#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

#include <optional>

/*
    The key/scale plan's share of the template file: the change records, which named states use
    too, and the twelve plan keys at the top level of a template.

    Reading never fails: elements that name no key or mode are dropped, and out-of-range numbers
    are raised to their floors, so an editor always finds changes at measure 1 beat 1 or later.
*/

/** A change read from one element of a change list; nothing when the element is no object or its
    root or mode does not parse. */
std::optional<GenerativeTemplate::KeyScaleChange> readKeyScaleChange (const juce::var& element);

/** Every readable change of a JSON array, stably sorted by position; empty for a non-array. */
std::vector<GenerativeTemplate::KeyScaleChange> readKeyScaleChanges (const juce::var& array);

juce::var keyScaleChangeToJson (const GenerativeTemplate::KeyScaleChange& change);

juce::var keyScaleChangesToJson (const std::vector<GenerativeTemplate::KeyScaleChange>& changes);

/** Reads the plan keys of a template's root object into the plan, inferring "enabled" and the
    inner loop for files that predate those keys. */
void readKeyScalePlan (const juce::DynamicObject& root, GenerativeTemplate::KeyScalePlan& plan);

/** Adds the plan keys to the root object; nothing at all when the plan has no changes. */
void writeKeyScalePlan (const GenerativeTemplate::KeyScalePlan& plan, juce::DynamicObject& root);

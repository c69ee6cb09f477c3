#pragma once

#include <juce_core/juce_core.h>

/*
    Guards for JSON text read from outside files.

    JUCE's JSON parser descends recursively, one stack frame per level of nesting, so a file of a
    few kilobytes of brackets could overflow the stack. Readers check the depth first and refuse
    such a file as damaged.
*/

/** The deepest JSON nesting that the template and preset readers accept. */
constexpr int maxJsonNestingDepth = 64;

/** True when no array or object of the text lies deeper than `maxDepth` levels (brackets inside
    strings do not count). */
bool jsonNestingWithin (const juce::String& text, int maxDepth = maxJsonNestingDepth);

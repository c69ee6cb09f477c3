#pragma once

#include <juce_core/juce_core.h>

/*
    Writing over the user's files without ever leaving half of one: the new content goes to a
    hidden sibling first, which replaces the target in one rename only once it is complete.
*/

/** Writes the bytes to a sibling temporary file, flushes it and renames it over the target, so a
    failed write leaves the old file as it was. */
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

/** Copies a file to a sibling temporary file and renames it over the target, so an interrupted
    copy never leaves half a file under the target's name. A folder in the target's place makes
    it fail. */
bool copyFileAtomically (const juce::File& source, const juce::File& target);

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The Save dialog of the editor's exports and recordings: a file chooser in save mode that asks
    before it replaces a file.

    Message thread only.
*/
namespace SaveFileChooser
{
/** Opens the dialog with the title, starting at the proposed file and listing files of the
    pattern, and returns at once; chosen later receives the file, or an empty File when the dialog
    was cancelled. The slot keeps the dialog alive while it is open: a new dialog in the same slot
    closes the one before. */
void launch (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& proposed,
             const juce::String& pattern, std::function<void (const juce::File&)> chosen);
} // namespace SaveFileChooser

/*
 * Opens a save dialog that reports its result through a callback.
 */
#include "ui/SaveFileChooser.h"

void SaveFileChooser::launch (std::unique_ptr<juce::FileChooser>& slot, const juce::String& title, const juce::File& proposed,
                              const juce::String& pattern, std::function<void (const juce::File&)> chosen)
{
    // The chooser must outlive this call, because launchAsync returns before the user answers; the
    // caller's slot therefore owns it.
    slot = std::make_unique<juce::FileChooser> (title, proposed, pattern);
    slot->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting,
                       [chosen = std::move (chosen)] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
}

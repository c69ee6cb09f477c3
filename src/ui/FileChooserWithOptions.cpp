#include "ui/FileChooserWithOptions.h"

namespace
{
/** The list beside the options never gets narrower than this while the dialog allows it. */
constexpr int minimumListWidth = 200;
} // namespace

FileChooserWithOptions::Browser::Browser (int flags, const juce::File& start, const juce::FileFilter* fileFilter,
                                          juce::FilePreviewComponent& options, int width)
    : juce::FileBrowserComponent (flags, start, fileFilter, &options),
      optionsWidth (width)
{
    // The browser's first layout, at no size, has squeezed the panel to nothing.
    options.setSize (optionsWidth, options.getHeight());
}

void FileChooserWithOptions::Browser::resized()
{
    // The look and feel puts the options to the right of the list; the list gives up what they
    // lack of their width.
    juce::FileBrowserComponent::resized();

    auto* options = getPreviewComponent();
    auto* list = dynamic_cast<juce::Component*> (getDisplayComponent());
    if (options == nullptr || list == nullptr)
        return;

    const int extra = juce::jmin (optionsWidth - options->getWidth(), list->getWidth() - minimumListWidth);
    if (extra <= 0)
        return;

    options->setBounds (options->getBounds().withLeft (options->getX() - extra));
    list->setBounds (list->getBounds().withTrimmedRight (extra));
}

FileChooserWithOptions::FileChooserWithOptions (const juce::String& title, const juce::File& start, int browserFlags,
                                                juce::FilePreviewComponent& options)
    : optionsWidth (options.getWidth()),
      // As juce::FileChooser filters: every file when files are chosen, every folder when folders are.
      filter ((browserFlags & juce::FileBrowserComponent::canSelectFiles) != 0 ? "*" : "",
              (browserFlags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : "", {}),
      browser (browserFlags, start, &filter, options, optionsWidth),
      dialog (title, {}, browser, (browserFlags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
              browser.findColour (juce::AlertWindow::backgroundColourId))
{
}

FileChooserWithOptions::~FileChooserWithOptions()
{
    dialog.exitModalState (0);
}

void FileChooserWithOptions::launchAsync (std::function<void (const juce::File&)> chosen)
{
    // As wide as juce::FileChooser makes its dialog for a panel of this width: 400 pixels for the list.
    dialog.centreAroundComponent (nullptr, 400 + optionsWidth, 500);

    juce::Component::SafePointer<juce::Component> safeDialog (&dialog);
    dialog.enterModalState (true, juce::ModalCallbackFunction::create ([this, safeDialog, chosen = std::move (chosen)] (int result)
    {
        // Gone with this object: nobody waits for the answer any more.
        if (safeDialog == nullptr)
            return;

        const auto file = result != 0 && browser.getNumSelectedFiles() > 0 ? browser.getSelectedFile (0) : juce::File();
        dialog.setVisible (false);
        if (chosen != nullptr)
            chosen (file);
    }), false);
}

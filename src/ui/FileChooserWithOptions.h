#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    JUCE's own file browser in a dialog window, with a panel of options beside its list that keeps
    the width the panel was built with.

    juce::FileChooser would show the same browser, but it hands such a panel a third of the
    dialog, and it sizes the dialog from the panel's width after the browser's first layout has
    squeezed the panel to nothing: the panel ended up about 110 pixels wide and its menus cut
    their texts short. Here the dialog is sized from the width the panel asks for, and the list
    gives up what the panel needs.

    The panel stays its owner's; the dialog only shows it, so the owner must keep it alive for as
    long as this object lives and may read it after the dialog has closed. A system dialog is
    never used, as it could not show the panel.

    Message thread only.
*/
class FileChooserWithOptions
{
public:
    /** Builds the dialog, not yet shown: its title, the folder it opens in, the browser's flags
        (those of juce::FileBrowserComponent) and the options panel at the size it needs. */
    FileChooserWithOptions (const juce::String& title, const juce::File& start, int browserFlags,
                            juce::FilePreviewComponent& options);
    /** Closes a dialog that is still open; its answer is then never given. */
    ~FileChooserWithOptions();

    /** Shows the dialog in the middle of the screen and returns at once; chosen later receives
        the chosen file or folder, or an empty File when the dialog was cancelled. */
    void launchAsync (std::function<void (const juce::File&)> chosen);

    /** The dialog window, present from construction. */
    juce::Component& getDialog() noexcept { return dialog; }

private:
    /** The browser, widening its options panel to the width it was built with. */
    class Browser : public juce::FileBrowserComponent
    {
    public:
        Browser (int flags, const juce::File& start, const juce::FileFilter* filter, juce::FilePreviewComponent& options,
                 int optionsWidth);
        void resized() override;

    private:
        const int optionsWidth;
    };

    const int optionsWidth;
    juce::WildcardFileFilter filter;
    Browser browser;
    juce::FileChooserDialogBox dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserWithOptions)
};

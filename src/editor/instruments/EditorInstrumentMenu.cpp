// The instrument menu of the editor's header: loading, unloading and deleting instruments, the
// recent instruments, and the about window of the selected part's instrument.

#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "editor/instruments/InstrumentAboutDialogContent.h"
#include "editor/instruments/InstrumentCategories.h"

#include "base/OrvoLibrary.h"
#include "ui/ModelessToolWindow.h"

namespace
{
enum InstrumentMenuItem
{
    loadItem = 1,
    unloadItem = 2,
    autoMapItem = 3,
    deleteItem = 4,
    clearRecentsItem = 5,
    firstRecentItem = 1000
};

/** The library's instruments, listed afresh; none without a library. */
std::vector<InstrumentContainer::AvailableInstrument> listLibraryInstruments()
{
    if (! OrvoLibrary::isConfigured())
        return {};
    return InstrumentContainer::listAvailableInstruments (OrvoLibrary::getInstrumentsFolder());
}
} // namespace

void OrvoSamplerAudioProcessorEditor::showMenuAtComponent (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen)
{
    if (showPopupMenu != nullptr)
        showPopupMenu (std::move (menu), target, std::move (chosen));
    else
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (chosen));
}

void OrvoSamplerAudioProcessorEditor::instrumentAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    openPartDialog (PartDialog::alert (title, message, icon), nullptr);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showInstrumentMenu()
{
    auto& recents = audioProcessor.liveTemplate.getRecentInstruments();
    juce::StringArray recentPaths;
    for (int i = 0; i < recents.getNumFiles(); ++i)
        recentPaths.add (recents.getFile (i).getFullPathName());

    juce::PopupMenu menu;
    menu.addItem (loadItem, "Load Instrument...");
    menu.addItem (unloadItem, "Unload Instrument");
    menu.addSeparator();
    menu.addItem (autoMapItem, "Auto-Map a Folder of Samples...");
    menu.addSeparator();
    menu.addItem (deleteItem, "Delete Instrument...");
    menu.addSeparator();

    juce::PopupMenu recentMenu;
    for (int i = 0; i < recentPaths.size(); ++i)
        recentMenu.addItem (firstRecentItem + i, recentInstrumentLabel (juce::File (recentPaths[i])));
    if (! recentPaths.isEmpty())
    {
        recentMenu.addSeparator();
        recentMenu.addItem (clearRecentsItem, "Clear Recents");
    }
    menu.addSubMenu ("Recent", recentMenu, ! recentPaths.isEmpty());

    showMenuAtComponent (std::move (menu), instrumentButton,
                         [safeThis = juce::Component::SafePointer (this), recentPaths] (int itemId)
                         {
                             if (safeThis != nullptr)
                                 safeThis->instrumentMenuItemChosen (itemId, recentPaths);
                         });
}

void OrvoSamplerAudioProcessorEditor::instrumentMenuItemChosen (int itemId, const juce::StringArray& recentPaths)
{
    switch (itemId)
    {
        case 0:
            return;
        case loadItem:
            if (requireOrvoLibrary())
                showInstrumentPicker();
            return;
        case unloadItem:
            unloadSelectedInstrument();
            return;
        case autoMapItem:
            if (requireOrvoLibrary())
                chooseInstrumentFolder();
            return;
        case deleteItem:
            deleteInstrument();
            return;
        case clearRecentsItem:
            audioProcessor.liveTemplate.getRecentInstruments().clear();
            return;
        default:
            break;
    }

    if (itemId >= firstRecentItem)
    {
        // A path that is not absolute (or gone from the list) gives an empty File, whose load
        // fails with the loader's own sentence.
        const auto path = recentPaths[itemId - firstRecentItem];
        loadInstrumentFileWithFeedback (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }
}

void OrvoSamplerAudioProcessorEditor::unloadSelectedInstrument()
{
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    audioProcessor.samplerEngine.clearInstrumentForChannel (channel);
    audioProcessor.liveTemplate.setChannelInstrumentFile (channel, {});
    audioProcessor.liveTemplate.setChannelMissingInstrumentFile (channel, {});
    updateInstrumentLabel();
}

void OrvoSamplerAudioProcessorEditor::showInstrumentPicker()
{
    const auto instruments = listLibraryInstruments();

    juce::PopupMenu picker;
    addInstrumentsGroupedByType (picker, instruments, 1000);
    if (! instruments.empty())
        picker.addSeparator();
    picker.addItem (1, "Browse for File...");

    showMenuAtComponent (std::move (picker), instrumentButton,
                         [safeThis = juce::Component::SafePointer (this), instruments] (int itemId)
                         {
                             if (safeThis == nullptr || itemId == 0)
                                 return;
                             if (itemId == 1)
                                 safeThis->chooseInstrumentFile();
                             else if (itemId >= 1000 && itemId - 1000 < (int) instruments.size())
                                 safeThis->loadInstrumentFileWithFeedback (instruments[(size_t) (itemId - 1000)].file);
                         });
}

void OrvoSamplerAudioProcessorEditor::chooseInstrumentFile()
{
    auto chosen = [safeThis = juce::Component::SafePointer (this)] (const juce::File& file)
    {
        if (safeThis != nullptr && file != juce::File() && file.existsAsFile())
            safeThis->loadInstrumentFileWithFeedback (file);
    };

    if (pickInstrumentFile != nullptr)
    {
        pickInstrumentFile (std::move (chosen));
        return;
    }

    fileChooser = std::make_unique<juce::FileChooser> ("Select an instrument mapping (.json or .sfz)", juce::File(), "*.json;*.sfz");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [chosen] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
}

void OrvoSamplerAudioProcessorEditor::loadInstrumentFileWithFeedback (const juce::File& file)
{
    instrumentLabel.setColour (juce::Label::textColourId, juce::Colours::red);
    instrumentLabel.setText ("Loading " + file.getFileNameWithoutExtension() + "...", juce::dontSendNotification);

    audioProcessor.liveTemplate.loadInstrumentAsync (file,
        [safeThis = juce::Component::SafePointer (this)] (bool ok, const juce::StringArray&, const juce::StringArray&, const juce::String& error)
        {
            if (safeThis == nullptr)
                return;
            if (! ok)
                safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't load instrument", error);
            safeThis->updateInstrumentLabel();
        });
}

void OrvoSamplerAudioProcessorEditor::deleteInstrument()
{
    const auto instruments = listLibraryInstruments();

    if (instruments.empty())
    {
        instrumentAlert (juce::MessageBoxIconType::InfoIcon, "No Instruments", "Your ORVO Library has no instruments to delete.");
        return;
    }

    juce::PopupMenu picker;
    addInstrumentsGroupedByType (picker, instruments, 1);

    showMenuAtComponent (std::move (picker), instrumentButton,
                         [safeThis = juce::Component::SafePointer (this), instruments] (int itemId)
    {
        if (safeThis == nullptr || itemId < 1 || itemId > (int) instruments.size())
            return;

        const auto entry = instruments[(size_t) (itemId - 1)];
        auto question = PartDialog::question ("Delete Instrument?",
                                              "This permanently deletes \"" + entry.displayName
                                                  + "\" from your ORVO Library. This cannot be undone.",
                                              "Delete", "Cancel");
        question.icon = juce::MessageBoxIconType::WarningIcon;

        safeThis->openPartDialog (question, [safeThis, entry] (int answer, const juce::String&)
        {
            if (safeThis == nullptr || answer != 1)
                return;

            // A file that is already gone counts as deleted.
            if (entry.file.exists() && ! entry.file.deleteFile())
                safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't delete instrument",
                                           "\"" + entry.displayName + "\" couldn't be deleted.");

            // Whatever happened, the recent list keeps no file that is gone.
            auto& recents = safeThis->audioProcessor.liveTemplate.getRecentInstruments();
            for (int i = recents.getNumFiles(); --i >= 0;)
                if (const auto file = recents.getFile (i); file == juce::File() || ! file.exists())
                    recents.removeFile (file);
        });
    });
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showInstrumentAboutWindow()
{
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    if (! SamplerEngine::isValidChannel (channel))
        return;

    const auto& record = audioProcessor.samplerEngine.channels[(size_t) channel];
    if (! record.instrumentLoaded)
        return;

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "About " + record.instrumentNames, OrvoLookAndFeel::panelBg,
                                      std::make_unique<InstrumentAboutDialogContent> (InstrumentAboutDialogContent::buildText (
                                          record.instrumentNames, record.instrumentAbouts,
                                          audioProcessor.samplerEngine.getInstrumentFactsForChannel (channel))),
                                      this, true);

    if (openToolWindow != nullptr)
    {
        openToolWindow (options);
        return;
    }

    // Every click opens a window of its own: each is a snapshot of the instrument at that moment.
    ModelessToolWindow::showInFront (options)->setResizeLimits (360, 240, 1200, 900);
}

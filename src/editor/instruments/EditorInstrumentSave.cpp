// Keeping an auto-mapped instrument: the save-or-overwrite menu, the name dialog, the overwrite
// confirmation and the "Saving Instrument" notice while the processor writes the file.

#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "editor/instruments/InstrumentAboutForm.h"
#include "editor/instruments/InstrumentCategories.h"

#include "base/OrvoLibrary.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "ui/OrvoAlert.h"

namespace
{
// Used by both the save and the overwrite path. On an overwrite it shows the name typed in the
// dialog, not the name of the instrument being replaced.
juce::String savingMessage (const juce::String& name)
{
    return "Saving \"" + name + "\" to your ORVO Library...";
}

// An unconfigured library gives the same empty list as one without instruments, and the caller
// needs only that emptiness to grey out the overwrite item.
std::vector<InstrumentContainer::AvailableInstrument> libraryInstrumentsOrNone()
{
    if (! OrvoLibrary::isConfigured())
        return {};
    return InstrumentContainer::listAvailableInstruments (OrvoLibrary::getInstrumentsFolder());
}
} // namespace

// The instrument list is read once, here, and the same list is handed to the overwrite picker, so
// the picker does not scan the folder again.
void OrvoSamplerAudioProcessorEditor::showAutoMapSaveOrOverwriteMenu (const juce::File& folder, juce::Component* target)
{
    const auto instruments = libraryInstrumentsOrNone();

    juce::PopupMenu menu;
    menu.addItem (1, "Save as New Instrument...");
    menu.addItem (2, "Overwrite Existing Instrument...", ! instruments.empty());

    // The menu opens at the component passed in, else at the import results window if there is
    // one, else at the import banner, so it has a place to appear in each case.
    juce::Component* at = target;
    if (at == nullptr && importResultsWindow != nullptr)
        at = importResultsWindow.getComponent();
    if (at == nullptr)
        at = &importBanner;

    // The callback holds copies of the folder and the list, plus a SafePointer that turns null if
    // the editor is deleted, so it does not depend on this call's locals.
    showMenuAtComponent (std::move (menu), *at, [safeThis = juce::Component::SafePointer (this), folder, instruments] (int itemId)
    {
        if (safeThis == nullptr)
            return;

        // Only ids 1 and 2 act. Any other id, such as the 0 JUCE reports for a dismissed menu,
        // leaves everything as it is.
        if (itemId == 1)
            safeThis->showNameInstrumentDialog ("Name This Instrument", folder.getFileName(),
                                                [safeThis] (const juce::String& name, const juce::String& about, bool convert)
                                                {
                                                    if (safeThis != nullptr)
                                                        safeThis->saveAutoMappedInstrument (name, about, convert);
                                                });
        else if (itemId == 2)
            safeThis->showOverwriteInstrumentPicker (instruments);
    });
}

// Numbering starts at 1, and the callback turns an id back into a list position by subtracting 1.
// With three instruments, ids 1 to 3 pass the check and id 3 reads instruments[2]. The picker and
// the callback must therefore use the same list in the same order.
void OrvoSamplerAudioProcessorEditor::showOverwriteInstrumentPicker (const std::vector<InstrumentContainer::AvailableInstrument>& instruments)
{
    juce::PopupMenu picker;
    addInstrumentsGroupedByType (picker, instruments, 1);

    showMenuAtComponent (std::move (picker), instrumentButton, [safeThis = juce::Component::SafePointer (this), instruments] (int itemId)
    {
        if (safeThis == nullptr || itemId < 1 || itemId > (int) instruments.size())
            return;

        // Copied, because the dialog's callback needs the entry after this lambda and its captured
        // list may be gone.
        const auto entry = instruments[(size_t) (itemId - 1)];
        safeThis->showNameInstrumentDialog ("Overwrite \"" + entry.displayName + "\"", entry.displayName,
                                            [safeThis, entry] (const juce::String& name, const juce::String& about, bool convert)
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->overwriteWithAutoMappedInstrument (entry, name, about, convert);
                                            });
    });
}

void OrvoSamplerAudioProcessorEditor::showNameInstrumentDialog (const juce::String& title, const juce::String& defaultName,
                                                                std::function<void (const juce::String&, const juce::String&, bool)> save)
{
    prompts.askInstrumentName ({ title, defaultName }, std::move (save));
}

// The about text goes to the engine and the conversion flag to librarySave before the save starts;
// only the name travels as an argument. The result comes back through instrumentSaveFinished.
void OrvoSamplerAudioProcessorEditor::saveAutoMappedInstrument (const juce::String& name, const juce::String& about, bool convert)
{
    SamplerEngineAutoMap::setLastAutoMappedAbout (audioProcessor.samplerEngine, about);
    audioProcessor.librarySave.setSaveAsSixteenBit44k (convert);
    // Shown before the save is started, so that even a result delivered at once finds a notice to
    // close.
    showInstrumentSavingOverlay (savingMessage (name));

    audioProcessor.librarySave.saveConfirmedInstrumentToLibrary (name,
        [safeThis = juce::Component::SafePointer (this)] (bool ok, const juce::String& error)
        {
            if (safeThis != nullptr)
                safeThis->instrumentSaveFinished (ok, error);
        });

    updateInstrumentLabel();
}

// Two names are in play: the entry is the instrument to be replaced, while the name is what the
// user typed for the new one. They differ when the default in the dialog was edited.
void OrvoSamplerAudioProcessorEditor::overwriteWithAutoMappedInstrument (const InstrumentContainer::AvailableInstrument& entry,
                                                                         const juce::String& name, const juce::String& about, bool convert)
{
    // Both stay with the instrument even when the overwrite is cancelled below.
    SamplerEngineAutoMap::setLastAutoMappedAbout (audioProcessor.samplerEngine, about);
    audioProcessor.librarySave.setSaveAsSixteenBit44k (convert);

    auto question = PartDialog::question ("Overwrite Instrument?",
                                          "This permanently replaces \"" + entry.displayName
                                              + "\" with the newly Auto-Mapped instrument. This cannot be undone.",
                                          "Overwrite", "Cancel");
    question.icon = juce::MessageBoxIconType::WarningIcon;

    openPartDialog (question, [safeThis = juce::Component::SafePointer (this), entry, name] (int answer, const juce::String&)
    {
        // Only answer 1, the Overwrite button, goes on; any other answer ends here, before the
        // notice is shown or the file is touched.
        if (safeThis == nullptr || answer != 1)
            return;

        safeThis->showInstrumentSavingOverlay (savingMessage (name));
        // The file picks the instrument to replace and the name is the one the replacement gets.
        safeThis->audioProcessor.librarySave.overwriteConfirmedInstrumentInLibrary (entry.file, name,
            [safeThis] (bool ok, const juce::String& error)
            {
                if (safeThis != nullptr)
                    safeThis->instrumentSaveFinished (ok, error);
            });
        safeThis->updateInstrumentLabel();
    });
}

// The results window is closed first, so the notice does not share the screen with buttons that
// could edit or save the same import again.
void OrvoSamplerAudioProcessorEditor::showInstrumentSavingOverlay (const juce::String& message)
{
    closeImportResultsWindow();
    savingOverlayShown = true;

    instrumentSavingOverlay = prompts.showSavingNotice (message);
}

// Common end of both paths. The notice is taken down before a failure is reported, so the alert
// does not appear together with a message that still says saving.
void OrvoSamplerAudioProcessorEditor::instrumentSaveFinished (bool ok, const juce::String& error)
{
    // Reads and clears the flag in one step, so a second call without a new notice closes nothing.
    if (std::exchange (savingOverlayShown, false))
        prompts.closeSavingNotice (instrumentSavingOverlay.getComponent());
    instrumentSavingOverlay = nullptr;

    if (! ok)
        showInstrumentSaveErrorAlert (error);
}

void OrvoSamplerAudioProcessorEditor::showInstrumentSaveErrorAlert (const juce::String& message)
{
    instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't save to ORVO Library", message);
}

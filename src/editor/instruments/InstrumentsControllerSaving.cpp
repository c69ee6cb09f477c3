// Keeping an auto-mapped instrument: the save-or-overwrite menu, the name dialog, the overwrite
// confirmation and the "Saving Instrument" notice while the processor writes the file.

#include "editor/instruments/InstrumentsController.h"
#include "editor/instruments/InstrumentAboutForm.h"
#include "editor/instruments/InstrumentCategories.h"

#include "processor/InstrumentLibrarySave.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "ui/ImportConfirmationBanner.h"
#include "ui/OrvoAlert.h"

namespace
{
// Leads an auto-mapped instrument from the save menu into the library, either as a new entry or in
// place of an existing one. Both routes ask for name, description and conversion in the same
// dialog; the overwrite route picks an entry before it and asks for confirmation after it. The
// description and the conversion setting are stored before the save is started, since the save
// call itself is given only the name, and the file when overwriting. Both routes then show the
// saving notice and meet again in instrumentSaveFinished, which takes the notice down and deals
// with the banner.
juce::String savingMessage (const juce::String& name)
{
    return "Saving \"" + name + "\" to your ORVO Library...";
}
} // namespace

void InstrumentsController::showAutoMapSaveOrOverwriteMenu (const juce::File& folder, juce::Component* target)
{
    // Listed once and captured by value, so the picker opened from this menu offers the same list
    // that decided whether overwriting was enabled.
    const auto instruments = libraryInstruments();

    juce::PopupMenu menu;
    menu.addItem (1, "Save as New Instrument...");
    // Greyed out while the library has no instruments to replace.
    menu.addItem (2, "Overwrite Existing Instrument...", ! instruments.empty());

    // The menu opens at the given component, else at the open review, else at the banner's confirm
    // button, so there is always a place for it.
    juce::Component* at = target;
    if (at == nullptr && reviewWindow != nullptr)
        at = reviewWindow.getComponent();
    if (at == nullptr)
        at = &window.autoMapBanner().confirmButton;

    showMenuAt (std::move (menu), *at, [safeThis = juce::WeakReference<InstrumentsController> (this), folder, instruments] (int itemId)
    {
        if (safeThis == nullptr)
            return;

        // The folder's name is only the suggested name. A dismissed menu answers 0, which matches
        // neither branch, so nothing changes.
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

void InstrumentsController::showOverwriteInstrumentPicker (const std::vector<InstrumentContainer::AvailableInstrument>& instruments)
{
    juce::PopupMenu picker;
    // Item ids start at 1 because a popup menu answers 0 when it is dismissed.
    addInstrumentsGroupedByType (picker, instruments, 1);

    showMenuAt (std::move (picker), window.instrumentMenuAnchor(),
                [safeThis = juce::WeakReference<InstrumentsController> (this), instruments] (int itemId)
    {
        // Rejects the dismissed menu and keeps the index below in range: with five instruments the
        // ids 1 to 5 pass, and id 5 picks element 4.
        if (safeThis == nullptr || itemId < 1 || itemId > (int) instruments.size())
            return;

        // Copied out of the list because the name dialog and the confirmation answer later, when
        // this callback's list may be gone.
        const auto entry = instruments[(size_t) (itemId - 1)];
        safeThis->showNameInstrumentDialog ("Overwrite \"" + entry.displayName + "\"", entry.displayName,
                                            [safeThis, entry] (const juce::String& name, const juce::String& about, bool convert)
                                            {
                                                if (safeThis != nullptr)
                                                    safeThis->overwriteWithAutoMappedInstrument (entry, name, about, convert);
                                            });
    });
}

void InstrumentsController::showNameInstrumentDialog (const juce::String& title, const juce::String& defaultName,
                                                      EditorPrompts::InstrumentNameAnswer save)
{
    prompts.askInstrumentName ({ title, defaultName }, std::move (save));
}

void InstrumentsController::saveAutoMappedInstrument (const juce::String& name, const juce::String& about, bool convert)
{
    // Description and conversion are set first so that they are in place when the save starts.
    SamplerEngineAutoMap::setLastAutoMappedAbout (sampler, about);
    librarySave.setSaveAsSixteenBit44k (convert);
    // Shown before the save is started, so that the notice is already up when the answer comes to
    // take it down. It also closes the review.
    showInstrumentSavingOverlay (savingMessage (name));

    librarySave.saveConfirmedInstrumentToLibrary (name,
        [safeThis = juce::WeakReference<InstrumentsController> (this)] (bool ok, const juce::String& error)
        {
            if (safeThis != nullptr)
                safeThis->instrumentSaveFinished (ok, error);
        });

    // Runs as soon as the save has been started, without waiting for its answer.
    window.instrumentChanged();
}

void InstrumentsController::overwriteWithAutoMappedInstrument (const InstrumentContainer::AvailableInstrument& entry,
                                                               const juce::String& name, const juce::String& about, bool convert)
{
    // Both stay with the instrument even when the overwrite is cancelled below.
    SamplerEngineAutoMap::setLastAutoMappedAbout (sampler, about);
    librarySave.setSaveAsSixteenBit44k (convert);

    auto question = PartDialog::question ("Overwrite Instrument?",
                                          "This permanently replaces \"" + entry.displayName
                                              + "\" with the newly Auto-Mapped instrument. This cannot be undone.",
                                          "Overwrite", "Cancel");
    question.icon = juce::MessageBoxIconType::WarningIcon;

    prompts.askPartDialog (question, [safeThis = juce::WeakReference<InstrumentsController> (this), entry, name]
                                     (int answer, const juce::String&)
    {
        // Only 1, the "Overwrite" button, goes on. Any other answer leaves the library file and
        // the banner as they are.
        if (safeThis == nullptr || answer != 1)
            return;

        safeThis->showInstrumentSavingOverlay (savingMessage (name));
        // The picked entry's file says what is replaced, while the name comes from the dialog and
        // may differ from the entry's old one.
        safeThis->librarySave.overwriteConfirmedInstrumentInLibrary (entry.file, name,
            [safeThis] (bool ok, const juce::String& error)
            {
                if (safeThis != nullptr)
                    safeThis->instrumentSaveFinished (ok, error);
            });
        safeThis->window.instrumentChanged();
    });
}

void InstrumentsController::showInstrumentSavingOverlay (const juce::String& message)
{
    // The review goes first, which also stops its audition and gives the keys back to the selected
    // part before the modal notice appears.
    closeImportResultsWindow();
    // Kept apart from the pointer, which turns null by itself if the notice is deleted early; the
    // flag still records that a notice was asked for.
    savingOverlayShown = true;

    savingNotice = prompts.showSavingNotice (message);
}

void InstrumentsController::instrumentSaveFinished (bool ok, const juce::String& error)
{
    // Reads and clears the flag in one step, so each notice is closed through the prompts at most
    // once. The pointer passed on can be null when the notice has already gone.
    if (std::exchange (savingOverlayShown, false))
        prompts.closeSavingNotice (savingNotice.getComponent());
    savingNotice = nullptr;

    // Until the instrument is in the library the banner stays, so that a failed save can be
    // tried again or the mapping discarded.
    if (ok)
        window.autoMapBanner().setVisible (false);
    else
        showInstrumentSaveErrorAlert (error);
}

void InstrumentsController::showInstrumentSaveErrorAlert (const juce::String& message)
{
    instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't save to ORVO Library", message);
}

// The instrument menu of the window's header: loading, unloading and deleting instruments, the
// recent instruments, and the about window of the selected part's instrument.

#include "editor/instruments/InstrumentsController.h"
#include "editor/instruments/InstrumentAboutDialogContent.h"
#include "editor/instruments/InstrumentCategories.h"

#include "base/FileModificationTime.h"
#include "base/FileTrash.h"
#include "base/OrvoLibrary.h"
#include "editor/library/LibrarySetup.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "sampler/SamplerEngine.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
// 0 is left out because a popup menu reports it when it is dismissed. Recent files count up from
// 1000, so the fixed items must stay below that.
enum InstrumentMenuItem
{
    loadItem = 1,
    unloadItem = 2,
    autoMapItem = 3,
    deleteItem = 4,
    clearRecentsItem = 5,
    firstRecentItem = 1000
};

/** An instrument of the delete picker as its file was when the list was made. */
struct ListedInstrument
{
    // The time and size beside the entry let whyNotDeletable tell later whether the file is still
    // the one that was listed.
    InstrumentContainer::AvailableInstrument entry;
    int64_t modifiedMs = 0;
    juce::int64 size = 0;
};

/** Why the listed instrument must not go now, or an empty text: the file must still lie directly in
    the library's instruments folder and be the instrument the list showed, unchanged since. */
juce::String whyNotDeletable (const ListedInstrument& listed)
{
    const auto& file = listed.entry.file;
    const auto named = "\"" + listed.entry.displayName + "\" was not deleted: " + file.getFullPathName();

    // Comparing the parent folder with the current library also catches a library that was moved
    // or switched while the list was open. The library is asked for its folder only once it is
    // known to be configured.
    if (! OrvoLibrary::isConfigured() || file.getParentDirectory() != OrvoLibrary::getInstrumentsFolder())
        return named + " is no longer in your ORVO Library's instruments folder.";

    // Time and size catch an edited or replaced file, and the stored name catches a different
    // instrument that happens to match in both. The name comes last because it has to be read from
    // the file, which a mismatch found earlier makes unnecessary.
    if (! file.existsAsFile() || fileModificationTimeMs (file) != listed.modifiedMs || file.getSize() != listed.size
        || InstrumentContainer::readInstrumentDisplayName (file) != listed.entry.displayName)
        return named + " has changed since the list was shown, so it may hold another instrument now.";

    return {};
}
} // namespace

InstrumentsController::InstrumentsController (LiveTemplate& live, ChannelInstruments& channels, LiveTemplateEdits& edits,
                                              LiveTemplateJobs& jobs, SamplerEngine& samplerEngine, InstrumentLibrarySave& save,
                                              OutputStages& outputStages, EditorPrompts& p, juce::Component& component,
                                              LibrarySetup& librarySetup, Window& w)
    : liveTemplate (live), channelInstruments (channels), templateEdits (edits), templateJobs (jobs), sampler (samplerEngine),
      librarySave (save), output (outputStages), prompts (p),
      windowComponent (component), library (librarySetup), window (w)
{
}

// Without a configured library the list is empty, not an error: the load picker then offers only
// browsing, and deleting answers with its "No Instruments" message.
std::vector<InstrumentContainer::AvailableInstrument> InstrumentsController::libraryInstruments()
{
    if (! OrvoLibrary::isConfigured())
        return {};
    return InstrumentContainer::listAvailableInstruments (OrvoLibrary::getInstrumentsFolder());
}

// The header menu, the load picker and the delete picker all open through here. The target serves
// both as the request's component and as the place the menu is attached to.
void InstrumentsController::showMenuAt (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen)
{
    prompts.showMenu ({ std::move (menu), &target, juce::PopupMenu::Options().withTargetComponent (&target) }, std::move (chosen));
}

void InstrumentsController::instrumentAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // The callback is empty because an alert has no answer to act on.
    prompts.askPartDialog (PartDialog::alert (title, message, icon), [] (int, const juce::String&) {});
}

//==============================================================================
void InstrumentsController::showInstrumentMenu()
{
    // The paths are copied now and handed to the callback, so an item still means the file the
    // user saw even if the recent list changes while the menu is open.
    auto& recents = liveTemplate.getRecentInstruments();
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
    // The position in recentPaths becomes the ID, so the third recent file is 1002.
    // instrumentMenuItemChosen subtracts the same base to find the path again.
    for (int i = 0; i < recentPaths.size(); ++i)
        recentMenu.addItem (firstRecentItem + i, recentInstrumentLabel (juce::File (recentPaths[i])));
    if (! recentPaths.isEmpty())
    {
        recentMenu.addSeparator();
        recentMenu.addItem (clearRecentsItem, "Clear Recents");
    }
    // The submenu stays visible but disabled when there are no recent files.
    menu.addSubMenu ("Recent", recentMenu, ! recentPaths.isEmpty());

    // The answer arrives later, when the controller may already be destroyed, so the callback
    // holds a weak reference and does nothing once it is null. The other callbacks here follow the
    // same rule.
    showMenuAt (std::move (menu), window.instrumentMenuAnchor(),
                [safeThis = juce::WeakReference<InstrumentsController> (this), recentPaths] (int itemId)
                {
                    if (safeThis != nullptr)
                        safeThis->instrumentMenuItemChosen (itemId, recentPaths);
                });
}

void InstrumentsController::instrumentMenuItemChosen (int itemId, const juce::StringArray& recentPaths)
{
    switch (itemId)
    {
        case 0:
            return;
        case loadItem:
            // Loading and auto-mapping go on only when requireLibrary says yes; otherwise the
            // choice ends here.
            if (library.requireLibrary())
                showInstrumentPicker();
            return;
        case unloadItem:
            unloadSelectedInstrument();
            return;
        case autoMapItem:
            if (library.requireLibrary())
                chooseInstrumentFolder();
            return;
        // Needs no library check of its own: without a library, deleteInstrument finds an empty
        // list and says so.
        case deleteItem:
            deleteInstrument();
            return;
        case clearRecentsItem:
            liveTemplate.getRecentInstruments().clear();
            return;
        default:
            break;
    }

    if (itemId >= firstRecentItem)
    {
        // A path that is not absolute (or gone from the list) gives an empty File, whose load
        // fails with the loader's own sentence.
        const auto path = recentPaths[itemId - firstRecentItem];
        // juce::File must be built from an absolute path, so the text is tested before it is
        // turned into one.
        loadInstrumentFileWithFeedback (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }
}

void InstrumentsController::unloadSelectedInstrument()
{
    // Acts on the channel selected at this moment. The channel is cleared before the window is
    // told, so that the window finds the new state.
    channelInstruments.clearChannel (templateEdits.getSelectedChannel());
    window.instrumentChanged();
}

void InstrumentsController::showInstrumentPicker()
{
    const auto instruments = libraryInstruments();

    juce::PopupMenu picker;
    // Library instruments take the IDs from 1000 up, which keeps them clear of the 1 used for
    // browsing.
    addInstrumentsGroupedByType (picker, instruments, 1000);
    if (! instruments.empty())
        picker.addSeparator();
    picker.addItem (1, "Browse for File...");

    // The callback keeps its own copy of the list the menu was built from, so ID 1002 is entry 2
    // of what was shown, whatever happens to the folder meanwhile.
    showMenuAt (std::move (picker), window.instrumentMenuAnchor(),
                [safeThis = juce::WeakReference<InstrumentsController> (this), instruments] (int itemId)
                {
                    if (safeThis == nullptr || itemId == 0)
                        return;
                    if (itemId == 1)
                        safeThis->chooseInstrumentFile();
                    else if (itemId >= 1000 && itemId - 1000 < (int) instruments.size())
                        safeThis->loadInstrumentFileWithFeedback (instruments[(size_t) (itemId - 1000)].file);
                });
}

void InstrumentsController::chooseInstrumentFile()
{
    auto chosen = [safeThis = juce::WeakReference<InstrumentsController> (this)] (const juce::File& file)
    {
        // An empty File or one that does not exist ends the action without a message, and the
        // current instrument stays.
        if (safeThis != nullptr && file != juce::File() && file.existsAsFile())
            safeThis->loadInstrumentFileWithFeedback (file);
    };

    FileRequest request;
    request.kind = FileRequest::Kind::instrumentFile;
    request.title = "Select an instrument mapping (.json or .sfz)";
    request.patterns = "*.json;*.sfz";
    prompts.chooseFile (request, std::move (chosen));
}

void InstrumentsController::loadInstrumentFileWithFeedback (const juce::File& file)
{
    // Shown before the job starts, because loading runs asynchronously and its result comes back
    // in the callback below.
    window.showInstrumentActivity ("Loading " + file.getFileNameWithoutExtension() + "...");

    templateJobs.loadInstrumentAsync (file,
        [safeThis = juce::WeakReference<InstrumentsController> (this)]
        (bool ok, const juce::StringArray& leftOut, const juce::StringArray&, const juce::String& error)
        {
            if (safeThis == nullptr)
                return;
            if (! ok)
                safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't load instrument", error);
            else
                safeThis->window.reportSkippedSamples (leftOut);   // samples that could not be decoded
            // Reached after a failure as well as a success, so the window is told in both cases
            // that loading has ended.
            safeThis->window.instrumentChanged();
        });
}

// Runs in stages, each waiting for the user: list the instruments with their file state, let one
// be picked, ask for confirmation, then check the file again and move it to the trash. The
// controller may vanish between stages, so each callback tests for it first.
void InstrumentsController::deleteInstrument()
{
    const auto instruments = libraryInstruments();

    if (instruments.empty())
    {
        instrumentAlert (juce::MessageBoxIconType::InfoIcon, "No Instruments", "Your ORVO Library has no instruments to delete.");
        return;
    }

    std::vector<ListedInstrument> listed;
    // Time and size are taken before the menu opens; they are the reference for the check made
    // after the user has confirmed.
    for (const auto& entry : instruments)
        listed.push_back ({ entry, fileModificationTimeMs (entry.file), entry.file.getSize() });

    juce::PopupMenu picker;
    // IDs start at 1, so item 1 is entry 0 and 0 remains the dismissed menu. The callback undoes
    // this with itemId - 1 after checking the range.
    addInstrumentsGroupedByType (picker, instruments, 1);

    showMenuAt (std::move (picker), window.instrumentMenuAnchor(),
                [safeThis = juce::WeakReference<InstrumentsController> (this), listed] (int itemId)
    {
        if (safeThis == nullptr || itemId < 1 || itemId > (int) listed.size())
            return;

        // Copied because the question's callback runs after this one has returned, and it captures
        // the instrument by value.
        const auto instrument = listed[(size_t) (itemId - 1)];
        const auto& name = instrument.entry.displayName;
        auto question = PartDialog::question ("Delete Instrument?",
                                              "This moves \"" + name + "\" out of your ORVO Library and into the trash.",
                                              "Delete", "Cancel");
        question.icon = juce::MessageBoxIconType::WarningIcon;

        safeThis->prompts.askPartDialog (question, [safeThis, instrument] (int answer, const juce::String&)
        {
            // Only answer 1 deletes; any other answer leaves the file and the recent list as they
            // are.
            if (safeThis == nullptr || answer != 1)
                return;

            // The file is checked again now: the library may have moved, or the file been replaced
            // by another instrument, while the list and the question were open. A file that is
            // already gone counts as deleted.
            const auto& file = instrument.entry.file;
            auto problem = file.exists() ? whyNotDeletable (instrument) : juce::String();
            // An empty text from moveFileToTrash means success; otherwise its sentence is added to
            // the message. A file that has disappeared by now is skipped without an error.
            if (problem.isEmpty() && file.exists())
                if (const auto trashError = moveFileToTrash (file); trashError.isNotEmpty())
                    problem = "\"" + instrument.entry.displayName + "\" is still in your ORVO Library. " + trashError;

            if (problem.isNotEmpty())
                safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't delete instrument", problem);

            // Whatever happened, the recent list keeps no file that is gone.
            auto& recents = safeThis->liveTemplate.getRecentInstruments();
            // Runs from the end because removing an entry shifts those after it. It covers the
            // whole list, so other recent files that have disappeared are dropped too.
            for (int i = recents.getNumFiles(); --i >= 0;)
                if (const auto recent = recents.getFile (i); recent == juce::File() || ! recent.exists())
                    recents.removeFile (recent);
        });
    });
}

//==============================================================================
void InstrumentsController::showInstrumentAboutWindow()
{
    const int channel = templateEdits.getSelectedChannel();
    // With no valid channel, or with no instrument loaded on it, the click does nothing and no
    // window opens.
    if (! SamplerEngine::isValidChannel (channel))
        return;

    // The reference is used only while this function runs. buildText makes a text of its own from
    // it, so the open window does not depend on the channel.
    const auto& record = sampler.getChannel (channel);
    if (! record.instrumentLoaded)
        return;

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "About " + record.instrumentNames, OrvoLookAndFeel::panelBg,
                                      std::make_unique<InstrumentAboutDialogContent> (InstrumentAboutDialogContent::buildText (
                                          record.instrumentNames, record.instrumentAbouts,
                                          sampler.getInstrumentFactsForChannel (channel))),
                                      &windowComponent, true);

    // Every click opens a window of its own: each is a snapshot of the instrument at that moment.
    if (auto* aboutWindow = prompts.openToolWindow (options))
        aboutWindow->setResizeLimits (360, 240, 1200, 900);
}

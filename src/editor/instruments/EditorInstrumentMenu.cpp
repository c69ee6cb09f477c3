// The instrument menu of the editor's header: loading, unloading and deleting instruments, the
// recent instruments, and the about window of the selected part's instrument.

#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "editor/instruments/InstrumentAboutDialogContent.h"
#include "editor/instruments/InstrumentCategories.h"

#include "base/FileModificationTime.h"
#include "base/FileTrash.h"
#include "base/OrvoLibrary.h"
#include "ui/ModelessToolWindow.h"

namespace
{
// Ids start at 1 because a popup menu reports 0 when it is dismissed. Recent instruments count up
// from 1000, so the third one is 1002, and fixed items must stay below that.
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

/** An instrument of the delete picker as its file was when the list was made. */
struct ListedInstrument
{
    InstrumentContainer::AvailableInstrument entry;
    // Taken with the size when the list is made; whyNotDeletable compares both with the file as it
    // is later, next to the display name.
    int64_t modifiedMs = 0;
    juce::int64 size = 0;
};

/** Why the listed instrument must not go now, or an empty text: the file must still lie directly in
    the library's instruments folder and be the instrument the list showed, unchanged since. */
juce::String whyNotDeletable (const ListedInstrument& listed)
{
    const auto& file = listed.entry.file;
    const auto named = "\"" + listed.entry.displayName + "\" was not deleted: " + file.getFullPathName();

    // The parent must equal the folder itself, so a file in a subfolder of it is refused, as is
    // every listed file once the library has moved elsewhere.
    if (! OrvoLibrary::isConfigured() || file.getParentDirectory() != OrvoLibrary::getInstrumentsFolder())
        return named + " is no longer in your ORVO Library's instruments folder.";

    // The tests stop at the first difference, so the display name is read from the file only when
    // existence, time and size still agree. It catches a replacement that happens to share both
    // time and size.
    if (! file.existsAsFile() || fileModificationTimeMs (file) != listed.modifiedMs || file.getSize() != listed.size
        || InstrumentContainer::readInstrumentDisplayName (file) != listed.entry.displayName)
        return named + " has changed since the list was shown, so it may hold another instrument now.";

    return {};
}
} // namespace

// The editor's menus open through the prompts object here, and the chosen id arrives later in the
// callback. Without options of its own the menu opens at the target component.
void OrvoSamplerAudioProcessorEditor::showMenuAtComponent (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen,
                                                           std::optional<juce::PopupMenu::Options> options)
{
    prompts.showMenu ({ std::move (menu), &target, options.value_or (juce::PopupMenu::Options().withTargetComponent (&target)) },
                      std::move (chosen));
}

void OrvoSamplerAudioProcessorEditor::instrumentAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // An alert asks nothing, so no answer handler is passed.
    openPartDialog (PartDialog::alert (title, message, icon), nullptr);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showInstrumentMenu()
{
    // The paths are copied before the menu opens and travel with its callback. An item's number
    // therefore still means the file it was drawn for, even if the recent list changes while the
    // menu is open.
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
    // With no recent files the submenu is still listed but disabled, and it has no "Clear Recents"
    // item.
    menu.addSubMenu ("Recent", recentMenu, ! recentPaths.isEmpty());

    showMenuAtComponent (std::move (menu), instrumentButton,
                         [safeThis = juce::Component::SafePointer (this), recentPaths] (int itemId)
                         {
                             if (safeThis != nullptr)
                                 safeThis->instrumentMenuItemChosen (itemId, recentPaths);
                         });
}

// Carries out a choice from the menu above. Loading and auto-mapping first require a library,
// while unloading does not use one and deleting reports an empty list by itself. recentPaths must
// be the list the menu was built from, in the same order.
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
        // Item 1002 loads recentPaths[2]. An index past the end of a StringArray yields an empty
        // string, which counts as not absolute; the test also keeps relative text out of the File
        // constructor, which expects a full path.
        loadInstrumentFileWithFeedback (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }
}

void OrvoSamplerAudioProcessorEditor::unloadSelectedInstrument()
{
    // The part is emptied in three places: the sampler engine, the template's instrument file and
    // its missing file. Leaving out either of the last two would let the template go on naming an
    // instrument that was unloaded. The label is refreshed last, from the cleared state.
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    audioProcessor.samplerEngine.clearInstrumentForChannel (channel);
    audioProcessor.liveTemplate.setChannelInstrumentFile (channel, {});
    audioProcessor.liveTemplate.setChannelMissingInstrumentFile (channel, {});
    updateInstrumentLabel();
}

// Offers the library's instruments and a file browser in one menu. Instruments are numbered from
// 1000 and browsing is 1, so the two cannot collide; item 1003 loads instruments[3]. The callback
// holds its own copy of the list, so the numbers keep their meaning while the menu is open.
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
        // An empty File, or one that no longer exists, is ignored, and the part keeps what it has.
        if (safeThis != nullptr && file != juce::File() && file.existsAsFile())
            safeThis->loadInstrumentFileWithFeedback (file);
    };

    FileRequest request;
    request.kind = FileRequest::Kind::instrumentFile;
    request.title = "Select an instrument mapping (.json or .sfz)";
    request.patterns = "*.json;*.sfz";
    prompts.chooseFile (request, std::move (chosen));
}

// Every way of loading an instrument from these menus ends here. The red "Loading" text is set
// before the request starts, because the load finishes later in the callback.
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
            // Runs after success and failure alike, so the loading text does not stay behind when
            // a load fails.
            safeThis->updateInstrumentLabel();
        });
}

// Deletes in three steps that each wait for the user: pick from a menu, confirm, then move the
// file to the trash. It deals with the file and the recent list only; no part is unloaded here.
void OrvoSamplerAudioProcessorEditor::deleteInstrument()
{
    const auto instruments = listLibraryInstruments();

    if (instruments.empty())
    {
        instrumentAlert (juce::MessageBoxIconType::InfoIcon, "No Instruments", "Your ORVO Library has no instruments to delete.");
        return;
    }

    std::vector<ListedInstrument> listed;
    // The file's time and size are noted before the menu opens, so a change made while either the
    // menu or the question is showing is noticed.
    for (const auto& entry : instruments)
        listed.push_back ({ entry, fileModificationTimeMs (entry.file), entry.file.getSize() });

    juce::PopupMenu picker;
    // This menu holds nothing but instruments, so its numbers start at 1 and item 1 stands for
    // listed[0]; the callback subtracts that 1 again.
    addInstrumentsGroupedByType (picker, instruments, 1);

    showMenuAtComponent (std::move (picker), instrumentButton,
                         [safeThis = juce::Component::SafePointer (this), listed] (int itemId)
    {
        if (safeThis == nullptr || itemId < 1 || itemId > (int) listed.size())
            return;

        // A copy, which the question's callback copies in turn: the answer comes after this
        // callback has returned, when its list may be gone.
        const auto instrument = listed[(size_t) (itemId - 1)];
        const auto& name = instrument.entry.displayName;
        auto question = PartDialog::question ("Delete Instrument?",
                                              "This moves \"" + name + "\" out of your ORVO Library and into the trash.",
                                              "Delete", "Cancel");
        question.icon = juce::MessageBoxIconType::WarningIcon;

        safeThis->openPartDialog (question, [safeThis, instrument] (int answer, const juce::String&)
        {
            // Only answer 1, the "Delete" button, goes on; cancelling or dismissing the question
            // leaves the file and the recent list as they are.
            if (safeThis == nullptr || answer != 1)
                return;

            // The file is checked again now: the library may have moved, or the file been replaced
            // by another instrument, while the list and the question were open. A file that is
            // already gone counts as deleted.
            const auto& file = instrument.entry.file;
            // An empty problem has two meanings here, a file that may go and one that has already
            // gone, so existence is asked again before the trash is tried. A changed file brings
            // its reason and is never moved.
            auto problem = file.exists() ? whyNotDeletable (instrument) : juce::String();
            if (problem.isEmpty() && file.exists())
                if (const auto trashError = moveFileToTrash (file); trashError.isNotEmpty())
                    problem = "\"" + instrument.entry.displayName + "\" is still in your ORVO Library. " + trashError;

            if (problem.isNotEmpty())
                safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't delete instrument", problem);

            // Whatever happened, the recent list keeps no file that is gone.
            auto& recents = safeThis->audioProcessor.liveTemplate.getRecentInstruments();
            // Counts down because removing an entry shifts the later ones: with three entries,
            // removing number 1 moves number 2 into its place, and that one has already been
            // looked at.
            for (int i = recents.getNumFiles(); --i >= 0;)
                if (const auto recent = recents.getFile (i); recent == juce::File() || ! recent.exists())
                    recents.removeFile (recent);
        });
    });
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showInstrumentAboutWindow()
{
    // The channel is checked before it is used as an index into the engine's channels. A part
    // without a loaded instrument has nothing to show, so the click does nothing.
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

    // Every click opens a window of its own: each is a snapshot of the instrument at that moment.
    if (auto* window = prompts.openToolWindow (options))
        window->setResizeLimits (360, 240, 1200, 900);
}

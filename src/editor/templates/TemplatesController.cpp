// The template controller's construction, the prompts it shows, and the "💾" template menu with
// Browse by Mood, the recent templates and the Load chooser.
#include "editor/templates/TemplatesController.h"

#include "base/FileModificationTime.h"
#include "base/OrvoLibrary.h"
#include "editor/library/LibrarySetup.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/OutputStages.h"
#include "processor/TemplatePreload.h"

#include <algorithm>
#include <map>

namespace
{
// Ids of the menu entries. JUCE reports 0 for a dismissed menu, so they start at 1. Recent and
// mood entries add their list index to a base, which leaves room for 4000 recent files before the
// mood ids begin.
enum TemplateMenuItem
{
    newTemplateItem = 1,
    loadTemplateItem = 2,
    saveTemplateItem = 3,
    clearRecentsItem = 4,
    resetTemplateItem = 5,
    exportItem = 6,
    loudnessItem = 7,
    statesItem = 8,
    checkTemplateItem = 9,
    saveTemplateAsItem = 10,
    firstRecentItem = 1000,
    firstMoodItem = 5000
};

/** The moods read from one template file, with the modification time they were read at. */
struct CachedMoods
{
    int64_t modifiedMs = 0;
    std::vector<juce::String> moods;
};

/** Kept for the whole run of the program, so that opening the menu again reads only templates
    that are new or were changed. Message thread only. */
std::map<juce::String, CachedMoods>& moodCache()
{
    // Keyed by full path, so files of the same name in two folders keep separate entries. The
    // entry of a file that was removed stays here but is not listed, because scan walks the folder
    // and not the cache.
    static std::map<juce::String, CachedMoods> cache;
    return cache;
}

/** The canonical moods a template file names; none when it cannot be read or has no list. */
std::vector<juce::String> readMoods (const juce::File& file)
{
    std::vector<juce::String> raw;
    juce::String text;

    // A file that is missing, unreadable or empty skips the parsing and ends up with an empty
    // list.
    if (file.existsAsFile() && (text = file.loadFileAsString()).isNotEmpty())
    {
        const auto parsed = juce::JSON::parse (text);
        // Text that is not valid JSON, not an object or without a moods array adds nothing. The
        // array is reference counted and parsed still holds it, so parsed has to live as long as
        // list is used.
        if (const auto* list = parsed.getProperty ("moods", {}).getArray(); parsed.isObject() && list != nullptr)
            for (const auto& mood : *list)
                raw.push_back (mood.toString());
    }

    return GenerativeTemplate::normalisedMoods (raw);
}
} // namespace

//==============================================================================
TemplatesController::TemplatesController (Topics t, EditorPrompts& p, juce::Component& component, LibrarySetup& librarySetup, Window& w)
    : topics (t), prompts (p), windowComponent (component), library (librarySetup), window (w)
{
}

TemplatesController::~TemplatesController()
{
    // The timer runs only while a switch is pending, so an idle controller leaves the output as it
    // is.
    if (fadeWaiter.isTimerRunning())
    {
        // Stopped first, so that no tick can start the load that is about to be dropped.
        fadeWaiter.stopTimer();
        fadeWaiter.dropPendingLoad();
        topics.output.startFade (1.0f, 0.05f);
    }
}

juce::Component* TemplatesController::shownOwner() const
{
    return windowComponent.isShowing() ? &windowComponent : nullptr;
}

void TemplatesController::ask (const TemplateAlert& alert, std::function<void (int)> answer)
{
    // The alert is copied to give it its parent at the moment of asking, so callers need not fill
    // that in.
    auto shown = alert;
    shown.parent = shownOwner();
    prompts.askQuestion (shown, [answer = std::move (answer)] (int result)
    {
        // Callers may pass no handler when the answer does not matter to them.
        if (answer != nullptr)
            answer (result);
    });
}

void TemplatesController::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, &windowComponent });
}

bool TemplatesController::templateHasParts() const
{
    bool hasParts = false;
    // The callback takes out just a flag, so no reference to the live template is kept after the
    // read.
    topics.templateEdits.readLiveTemplate ([&hasParts] (const GenerativeTemplate& live) { hasParts = ! live.parts.empty(); });
    return hasParts;
}

bool TemplatesController::templateIsGameAudio() const
{
    bool gameAudio = false;
    topics.templateEdits.readLiveTemplate ([&gameAudio] (const GenerativeTemplate& live) { gameAudio = live.gameAudio; });
    return gameAudio;
}

//==============================================================================
std::vector<TemplatesController::TemplateMoodIndex::Entry>
TemplatesController::TemplateMoodIndex::scan (const juce::File& templatesFolder)
{
    std::vector<Entry> entries;
    // A missing folder gives an empty list, and the mood menu then shows up disabled.
    if (! templatesFolder.isDirectory())
        return entries;

    auto& cache = moodCache();

    // A save that died before its rename leaves a hidden temporary file, and an interrupted copy
    // of the starter content a hidden folder: neither is a template.
    for (const auto& file : templatesFolder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.otp"))
    {
        // Taken before the file is read. If the file is written in between, the cache holds the
        // older time and the next scan reads it again.
        const auto modified = fileModificationTimeMs (file);
        const auto path = file.getFullPathName();
        auto cached = cache.find (path);

        // Any difference counts, not just a newer time, so a file put back with an older date is
        // read again too. The iterator then points at the stored entry, whether it was found or
        // just written.
        if (cached == cache.end() || cached->second.modifiedMs != modified)
            cached = cache.insert_or_assign (path, CachedMoods { modified, readMoods (file) }).first;

        entries.push_back ({ file.getFileNameWithoutExtension(), file, cached->second.moods });
    }

    // Names that differ only in case count as equal, and std::sort promises no order among those.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return entries;
}

//==============================================================================
void TemplatesController::showTemplateMenu()
{
    // Without a library no menu opens.
    if (! library.requireLibrary())
        return;

    const bool hasParts = templateHasParts();

    juce::PopupMenu menu;
    menu.addItem (newTemplateItem, "New Template");
    menu.addItem (loadTemplateItem, "Load Template...");
    menu.addSeparator();
    // Built as an Item because only that takes a shortcut text. The text is just shown; it does
    // not make the key work.
    juce::PopupMenu::Item save ("Save Template");
    save.setID (saveTemplateItem).setEnabled (hasParts);
    save.shortcutKeyDescription = juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0).getTextDescriptionWithIcons();
    menu.addItem (std::move (save));
    menu.addItem (saveTemplateAsItem, "Save Template As...");
    menu.addItem (exportItem, "Export to ORVO Player...", hasParts);
    menu.addItem (loudnessItem, "Loudness...", hasParts);
    menu.addItem (statesItem, "States...", hasParts);
    menu.addItem (checkTemplateItem, "Check Template...", hasParts);
    menu.addSeparator();
    menu.addItem (resetTemplateItem, "Reset Template");
    menu.addSeparator();

    // One flat list for the mood submenus together, where an item's id minus firstMoodItem is its
    // index. If the first mood lists three templates they get 5000 to 5002, and the next mood
    // starts at 5003. A template with two moods appears twice, with two ids and the same path.
    std::vector<juce::String> moodPaths;
    juce::PopupMenu moods;
    const auto entries = OrvoLibrary::isConfigured() ? TemplateMoodIndex::scan (OrvoLibrary::getTemplatesFolder())
                                                     : std::vector<TemplateMoodIndex::Entry>();

    for (const auto* mood : GenerativeTemplate::moodNames)
    {
        juce::PopupMenu templates;
        for (const auto& entry : entries)
        {
            if (std::find (entry.moods.begin(), entry.moods.end(), juce::String (mood)) == entry.moods.end())
                continue;
            // The id uses the size before the path is added, so the item must be added first;
            // swapped, each click would load the file after the one shown.
            templates.addItem (firstMoodItem + (int) moodPaths.size(), entry.name);
            moodPaths.push_back (entry.path.getFullPathName());
        }
        // A mood without templates gets no submenu.
        if (templates.getNumItems() > 0)
            moods.addSubMenu (mood, templates);
    }
    menu.addSubMenu ("Browse by Mood", moods, moods.getNumItems() > 0);

    juce::PopupMenu recent;
    std::vector<juce::String> recentPaths;
    auto& recents = topics.liveTemplate.getRecentTemplates();
    for (int i = 0; i < recents.getNumFiles(); ++i)
    {
        // Ids and paths grow in step, so the item with id 1002 belongs to recentPaths[2].
        recent.addItem (firstRecentItem + i, recents.getFile (i).getFileNameWithoutExtension());
        recentPaths.push_back (recents.getFile (i).getFullPathName());
    }
    // With no recent files there is nothing to clear, and the empty submenu below is disabled.
    if (recent.getNumItems() > 0)
    {
        recent.addSeparator();
        recent.addItem (clearRecentsItem, "Clear Recents");
    }
    menu.addSubMenu ("Recent", recent, recent.getNumItems() > 0);

    // The answer may come after the controller is gone; the weak reference is then null and the
    // choice is ignored. The paths are captured by value, because the local lists end with this
    // method.
    juce::WeakReference<TemplatesController> safeThis (this);
    auto chosen = [safeThis, moodPaths, recentPaths] (int result)
    {
        if (safeThis != nullptr)
            safeThis->templateMenuItemChosen (result, moodPaths, recentPaths);
    };

    auto& anchor = window.templateMenuAnchor();
    prompts.showMenu ({ std::move (menu), &anchor, juce::PopupMenu::Options().withTargetComponent (&anchor) }, std::move (chosen));
}

void TemplatesController::templateMenuItemChosen (int result, const std::vector<juce::String>& moodPaths,
                                                  const std::vector<juce::String>& recentPaths)
{
    // The questions below may also be answered later, so their callbacks check this reference
    // instead of relying on this.
    juce::WeakReference<TemplatesController> safeThis (this);

    // A mood or recent item keeps the file it showed: a template loaded meanwhile (over OSC, or
    // opened from the system) moves the recent list, but never what a click loads.
    const auto loadListed = [this, safeThis] (const std::vector<juce::String>& paths, int index)
    {
        // Rejects an index outside the list and a path that is not absolute, which juce::File does
        // not accept.
        if (index < 0 || index >= (int) paths.size() || ! juce::File::isAbsolutePath (paths[(size_t) index]))
            return;
        // Held by value in the callback, since the list of paths may be gone by the time the
        // question is answered.
        const juce::File file (paths[(size_t) index]);
        confirmDiscardUnsavedChangesThen ([safeThis, file]
        {
            if (safeThis != nullptr)
                safeThis->loadTemplateFile (file);
        });
    };

    // Moods are tested before recents because their ids are also above firstRecentItem. Id 5003
    // becomes index 3 in moodPaths; with the tests swapped it would be index 4003 in recentPaths
    // and load nothing.
    if (result >= firstMoodItem)
    {
        loadListed (moodPaths, result - firstMoodItem);
        return;
    }

    if (result >= firstRecentItem)
    {
        loadListed (recentPaths, result - firstRecentItem);
        return;
    }

    // Only the fixed ids are left here; a dismissed menu gives 0 and falls through to the default.
    switch (result)
    {
        case newTemplateItem:
            confirmDiscardUnsavedChangesThen ([safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->startNewTemplate();
            });
            break;
        case loadTemplateItem:   chooseGenerativeTemplate(); break;
        case saveTemplateItem:   saveTemplateShortcut(); break;
        case clearRecentsItem:   topics.liveTemplate.getRecentTemplates().clear(); break;
        case resetTemplateItem:  resetGenerativeTemplate(); break;
        // True asks for the save options as well as the file.
        case saveTemplateAsItem: launchSaveTemplateChooser (true); break;
        case exportItem:         window.openTemplateTool (Window::Tool::exportToPlayer); break;
        case loudnessItem:       window.openTemplateTool (Window::Tool::loudness); break;
        case statesItem:         window.openTemplateTool (Window::Tool::states); break;
        case checkTemplateItem:  window.openTemplateTool (Window::Tool::checkTemplate); break;
        default:                 break;
    }
}

// Two answers are awaited one after the other, the discard question and then the chooser, and each
// callback checks that the controller still exists.
void TemplatesController::chooseGenerativeTemplate()
{
    if (! library.requireLibrary())
        return;

    juce::WeakReference<TemplatesController> safeThis (this);
    confirmDiscardUnsavedChangesThen ([safeThis]
    {
        if (safeThis == nullptr)
            return;

        FileRequest request;
        request.kind = FileRequest::Kind::openTemplate;
        request.title = "Select a Generative Template (.otp)";
        // Without a configured library the request carries an empty file instead of a start
        // folder.
        request.startFolder = OrvoLibrary::isConfigured() ? OrvoLibrary::getTemplatesFolder() : juce::File();
        // The chooser accepts .json files too, while Browse by Mood lists only .otp files.
        request.patterns = "*.otp;*.json";

        safeThis->prompts.chooseFile (request, [safeThis] (const juce::File& chosen)
        {
            // An empty file does not exist on disk, so it loads nothing and the current template
            // stays.
            if (safeThis != nullptr && chosen.existsAsFile())
                safeThis->loadTemplateFile (chosen);
        });
    });
}

// The template tool windows (Check Template, States, Loudness) and the export for the companion
// player, as the template menu opens them.
#include "editor/menus/HeaderMenus.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "editor/ToolWindowTracker.h"
#include "editor/parts/SelectedPart.h"
#include "editor/templates/CheckTemplateDialogContent.h"
#include "editor/templates/LoudnessDialogContent.h"
#include "editor/templates/StatesDialogContent.h"
#include "engine/GenerativeEngine.h"
#include "processor/LiveTemplate.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/SaveFileChooser.h"

namespace
{
// Kept without its dot: the code below adds one where it compares, names or filters files.
const juce::String packageExtension ("orvopack");

/** Brings the tracked window to the front, or opens a new one around a new Content made of the
    given arguments in front of the editor; true when it opened one. */
template <typename Content, typename... Topics>
bool showOneToolWindow (juce::Component::SafePointer<juce::DialogWindow>& tracked, juce::Component& editor,
                        const juce::String& title, bool resizable, Topics&... topics)
{
    // An open window is kept as it is and no new Content is built, so the arguments have no effect
    // then. A SafePointer turns null when its window is deleted, so the next call after closing
    // opens a fresh one.
    if (ModelessToolWindow::bringToFront (tracked))
        return false;

    juce::DialogWindow::LaunchOptions options;
    // The topics go on as references in the order given, so each call must list them as the
    // constructor of its Content expects.
    ModelessToolWindow::setUpOptions (options, title, OrvoLookAndFeel::panelBg, std::make_unique<Content> (topics...), &editor, resizable);
    // tracked refers to the caller's own pointer, so this assignment is what lets the next request
    // find the window.
    tracked = ModelessToolWindow::showInFront (options);
    // Tells the caller that the window is new, for set-up that should happen only once.
    return true;
}
} // namespace

//==============================================================================
void HeaderMenus::openTemplateTool (TemplatesController::Window::Tool tool)
{
    using Tool = TemplatesController::Window::Tool;
    // There is no default case, so a compiler with switch warnings on can point out a tool added
    // later without a case.
    switch (tool)
    {
        case Tool::exportToPlayer: exportToOrvoPlayer(); break;
        case Tool::loudness:       showLoudnessWindow(); break;
        case Tool::states:         showStatesWindow(); break;
        case Tool::checkTemplate:  showCheckTemplateWindow(); break;
    }
}

const GenerativeTemplate& HeaderMenus::partList() const
{
    return SelectedPart::partList (topics.generativeEngine);
}

void HeaderMenus::showCheckTemplateWindow()
{
    // This comes before everything else, so with no parts a window that is already open is neither
    // refreshed nor brought forward.
    if (partList().parts.empty())
        return;

    // Asked for while open, the window checks again at once rather than at its next second.
    auto& checkTemplateWindow = toolWindows.window (ToolWindowTracker::Kind::checkTemplate);
    // The variable is a reference to the tracker's pointer, not a copy. It is null here when no
    // window is open, and it points to the new window once showOneToolWindow has returned true.
    if (checkTemplateWindow != nullptr)
        if (auto* content = dynamic_cast<CheckTemplateDialogContent*> (checkTemplateWindow->getContentComponent()))
            content->refresh();

    // The limits are set only on a window just opened. One brought to the front keeps those it was
    // given then.
    if (showOneToolWindow<CheckTemplateDialogContent> (checkTemplateWindow, windowComponent, "Check Template", true, topics.processor))
        checkTemplateWindow->setResizeLimits (460, 260, 1600, 1000);
}

void HeaderMenus::showStatesWindow()
{
    if (! partList().parts.empty())
        showOneToolWindow<StatesDialogContent> (toolWindows.window (ToolWindowTracker::Kind::states), windowComponent, "States", false,
                                                topics.templateEdits, topics.namedStates);
}

void HeaderMenus::showLoudnessWindow()
{
    if (! partList().parts.empty())
        showOneToolWindow<LoudnessDialogContent> (toolWindows.window (ToolWindowTracker::Kind::loudness), windowComponent, "Loudness", false,
                                                  topics.liveTemplate, topics.templateEdits, topics.templateJobs,
                                                  topics.undoHistory);
}

//==============================================================================
void HeaderMenus::exportToOrvoPlayer()
{
    // Checked before a file is asked for, so the user does not pick a target for an export that is
    // then refused.
    if (partList().gameAudio)
    {
        inform ("Game Audio template",
                "This is a Game Audio template, made for a game. Game Audio templates never go to ORVO Player. "
                "(If it is an ordinary template, save it again and answer No to the Game Audio question.)");
        return;
    }

    // A template without a name is proposed as "My Template.orvopack".
    const auto name = partList().name.isNotEmpty() ? partList().name : juce::String ("My Template");
    const auto proposed = AppFolders::nearestExistingFolder (juce::File::userDesktopDirectory)
                              .getChildFile (name + "." + packageExtension);

    juce::WeakReference<HeaderMenus> safeThis (this);
    // Runs when the chooser answers, which may be after the menus are gone. An empty File means
    // that nothing was chosen, and the export is then dropped without a message.
    const auto chosen = [safeThis] (const juce::File& file)
    {
        if (safeThis != nullptr && file != juce::File())
            safeThis->exportTargetChosen (file);
    };

    FileRequest request;
    request.kind = FileRequest::Kind::savePlayerExport;
    request.title = "Export to ORVO Player as...";
    // This is the full proposed path, file name included, not only a folder.
    request.startFolder = proposed;
    request.patterns = "*." + packageExtension;
    prompts.chooseFile (request, chosen);
}

void HeaderMenus::exportTargetChosen (const juce::File& chosen, PlayerExportJob::Hooks jobHooks)
{
    // Letter case is ignored, so "Song.ORVOPACK" is kept as typed, while "Song" and "Song.txt"
    // both become "Song.orvopack".
    const auto target = chosen.getFileExtension().equalsIgnoreCase ("." + packageExtension)
                            ? chosen
                            : chosen.withFileExtension (packageExtension);

    // Taken here, before the job's thread starts, and then moved into the job, so the export works
    // from this state of the template and not from a later one.
    auto snapshot = topics.liveTemplate.buildLiveTemplateSnapshot();

    // Only the snapshot gets the name, not the live template: an unnamed template exported to
    // "Song.orvopack" is called "Song" in the package.
    if (snapshot.name.isEmpty())
        snapshot.name = target.getFileNameWithoutExtension();

    auto starterNames = PlayerExportJob::findStarterInstrumentNames (OrvoLibrary::findBundledStarterContentFolder());

    juce::WeakReference<HeaderMenus> safeThis (this);
    // The result comes back through the callback, which passes it on only while the menus still
    // exist. Its second argument is left unused: whether the export succeeded is taken from the
    // job itself.
    auto* job = new PlayerExportJob (std::move (snapshot), std::move (starterNames), target,
                                     [safeThis] (const PlayerExportJob& finished, bool)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->exportFinished (finished.succeeded(), finished.getError(), finished.getTarget());
                                     },
                                     &windowComponent, std::move (jobHooks));
    // Returns while the export is still running, so nothing after this line could rely on the
    // package being there.
    job->launchThread();
}

void HeaderMenus::exportFinished (bool succeeded, const juce::String& error, const juce::File& target)
{
    if (! succeeded)
    {
        // A failure without an error text is taken to be a cancelled export, so a job that fails
        // for another reason has to supply a text.
        warn ("Couldn't export", error.isNotEmpty() ? error : juce::String ("The export was cancelled."));
        return;
    }

    // Also after Cancel: a writer already past its last look at the cancel has replaced the
    // target with a complete package, and saying "cancelled" would hide a file that is there.

    const auto message = "\"" + target.getFileName() + "\" is ready ("
                         + juce::File::descriptionOfSizeInBytes (juce::jmax ((juce::int64) 0, target.getSize()))
                         + ").\n\nSend it to your iPhone with AirDrop, Messages, email or Files, then open it in ORVO Player.";

    juce::WeakReference<HeaderMenus> safeThis (this);
    // The folder is stored in the lambda by value, because the alert is answered after this method
    // has returned and target, a reference, may no longer be valid.
    const auto reveal = [safeThis, folder = target.getParentDirectory()]
    {
        if (safeThis != nullptr)
            safeThis->showFolder (folder);
    };

    prompts.showAlert (juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::InfoIcon)
                           .withTitle ("Exported to ORVO Player")
                           .withMessage (message)
                           .withButton ("Show in Finder")
                           .withButton ("OK")
                           .withAssociatedComponent (&windowComponent),
                       [reveal] (int result)
                       {
                           // 1 is the first button added, "Show in Finder", so the order of the
                           // buttons above matters. Any other answer does nothing more.
                           if (result == 1)
                               reveal();
                       });
}

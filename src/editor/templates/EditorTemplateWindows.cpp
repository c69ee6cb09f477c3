// The template tool windows (Check Template, States, Loudness) and the export for the companion
// player, as the template menu opens them.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/OrvoLibrary.h"
#include "editor/templates/CheckTemplateDialogContent.h"
#include "editor/templates/LoudnessDialogContent.h"
#include "editor/templates/PlayerExportJob.h"
#include "editor/templates/StatesDialogContent.h"
#include "ui/ModelessToolWindow.h"

namespace
{
// Kept without a dot, so the places that build a file name or a wildcard add it themselves, as in
// "My Template" + "." + "orvopack".
const juce::String packageExtension ("orvopack");

/** A tool window around the content, shown in front of the editor. */
juce::DialogWindow* openToolWindow (juce::Component& editor, const juce::String& title,
                                    std::unique_ptr<juce::Component> content, bool resizable)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = OrvoLookAndFeel::panelBg;
    // release() empties the unique_ptr and the options own the content from here on, so the
    // content has one owner at a time.
    options.content.setOwned (content.release());
    options.componentToCentreAround = &editor;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;

    auto* window = new ModelessToolWindow (options);
    // Inside a host the editor's window may be kept above ordinary windows: the tool window
    // must not open behind it.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);
    return window;
}
} // namespace

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showCheckTemplateWindow()
{
    // This test comes before the look for an open window, so while the template has no parts a
    // window that is already open is not brought forward either.
    if (partList().parts.empty())
        return;

    if (checkTemplateWindow != nullptr)
    {
        // Refreshing here shows the current findings at once instead of at the next tick of the
        // once-a-second check. A new window needs no such call, because its constructor runs the
        // check.
        if (auto* content = dynamic_cast<CheckTemplateDialogContent*> (checkTemplateWindow->getContentComponent()))
            content->refresh();
        checkTemplateWindow->toFront (true);
        return;
    }

    auto* window = openToolWindow (*this, "Check Template", std::make_unique<CheckTemplateDialogContent> (audioProcessor), true);
    // Of the three tool windows opened here this is the one made resizable, so it alone gets
    // limits: 460 to 1600 wide and 260 to 1000 high.
    window->setResizeLimits (460, 260, 1600, 1000);
    checkTemplateWindow = window;
}

void OrvoSamplerAudioProcessorEditor::showStatesWindow()
{
    if (partList().parts.empty())
        return;

    if (statesWindow != nullptr)
    {
        // An open window is only raised here; unlike in Check Template, its content is not told to
        // refresh.
        statesWindow->toFront (true);
        return;
    }

    statesWindow = openToolWindow (*this, "States", std::make_unique<StatesDialogContent> (audioProcessor), false);
}

void OrvoSamplerAudioProcessorEditor::showLoudnessWindow()
{
    if (partList().parts.empty())
        return;

    if (loudnessWindow != nullptr)
    {
        // Raising the open window instead of building another keeps its content as it is,
        // including a measurement that may be running in it.
        loudnessWindow->toFront (true);
        return;
    }

    loudnessWindow = openToolWindow (*this, "Loudness", std::make_unique<LoudnessDialogContent> (audioProcessor), false);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::exportToOrvoPlayer()
{
    if (partList().gameAudio)
    {
        inform ("Game Audio template",
                "This is a Game Audio template, made for a game. Game Audio templates never go to ORVO Player. "
                "(If it is an ordinary template, save it again and answer No to the Game Audio question.)");
        return;
    }

    // An unnamed template is proposed as "My Template.orvopack" on the desktop. The extension is
    // appended to the name rather than replacing a part of it, so a template called "Rain 1.2" is
    // proposed as "Rain 1.2.orvopack".
    const auto name = partList().name.isNotEmpty() ? partList().name : juce::String ("My Template");
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                              .getChildFile (name + "." + packageExtension);

    // The file is chosen asynchronously, and the editor may be closed before the answer comes. The
    // safe pointer then reads null and the answer is dropped.
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    const auto chosen = [safeThis] (const juce::File& file)
    {
        // A cancelled chooser answers with an empty File, which ends the export here without a
        // message.
        if (safeThis != nullptr && file != juce::File())
            safeThis->exportTargetChosen (file);
    };

    if (chooseExportTarget != nullptr)
    {
        // When this function is set it takes the place of the file chooser. It gets the same
        // proposal and the same callback, so everything after the choice runs as usual.
        chooseExportTarget (proposed, chosen);
        return;
    }

    // The export keeps a chooser of its own: the shared slot may be replaced by another chooser
    // while this one is still open.
    exportChooser = std::make_unique<juce::FileChooser> ("Export to ORVO Player as...", proposed, "*." + packageExtension);
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [chosen] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
}

void OrvoSamplerAudioProcessorEditor::exportTargetChosen (const juce::File& chosen)
{
    // The comparison ignores case: "Rain.ORVOPACK" is kept as typed, while "Rain" and "Rain.zip"
    // both become "Rain.orvopack".
    const auto target = chosen.getFileExtension().equalsIgnoreCase ("." + packageExtension)
                            ? chosen
                            : chosen.withFileExtension (packageExtension);

    // Built only after the file was chosen, so changes made while the chooser was open are still
    // in the package. Later ones are not, since the job works on this copy.
    auto snapshot = audioProcessor.liveTemplate.buildLiveTemplateSnapshot();

    // Only the copy takes its name from the file; the live template stays unnamed.
    if (snapshot.name.isEmpty())
        snapshot.name = target.getFileNameWithoutExtension();

    auto starterNames = PlayerExportJob::findStarterInstrumentNames (OrvoLibrary::findBundledStarterContentFolder());

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    // The raw pointer is not kept: the job deletes itself in threadComplete, after this callback.
    // The callback ignores its cancel flag and goes by succeeded(), and its safe pointer covers an
    // editor closed during the export.
    auto* job = new PlayerExportJob (std::move (snapshot), std::move (starterNames), target,
                                     [safeThis] (const PlayerExportJob& finished, bool)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->exportFinished (finished.succeeded(), finished.getError(), finished.getTarget());
                                     },
                                     this);
    job->launchThread();
}

void OrvoSamplerAudioProcessorEditor::exportFinished (bool succeeded, const juce::String& error, const juce::File& target)
{
    if (! succeeded)
    {
        // The writer leaves a sentence when it fails, so an empty error on an unsuccessful export
        // is reported as a cancel.
        warn ("Couldn't export", error.isNotEmpty() ? error : juce::String ("The export was cancelled."));
        return;
    }

    // Also after Cancel: a writer already past its last look at the cancel has replaced the
    // target with a complete package, and saying "cancelled" would hide a file that is there.

    const auto message = "\"" + target.getFileName() + "\" is ready ("
                         + juce::File::descriptionOfSizeInBytes (juce::jmax ((juce::int64) 0, target.getSize()))
                         + ").\n\nSend it to your iPhone with AirDrop, Messages, email or Files, then open it in ORVO Player.";

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    // The folder is copied into the lambda because target refers to a member of the job, and the
    // job is deleted as soon as its completion returns, before the user can press a button.
    const auto reveal = [safeThis, folder = target.getParentDirectory()]
    {
        if (safeThis != nullptr)
            safeThis->showFolder (folder);
    };

    if (showExportReady != nullptr)
    {
        showExportReady (message, reveal);
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Exported to ORVO Player")
                                      .withMessage (message)
                                      .withButton ("Show in Finder")
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  [reveal] (int result)
                                  {
                                      // With two buttons the alert answers 1 for the first, "Show
                                      // in Finder", and 0 for "OK", which needs no action.
                                      if (result == 1)
                                          reveal();
                                  });
}

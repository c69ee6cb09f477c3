// Save and Save As: the Overwrite question, the chooser, the save options, the kind question,
// the "VX-" naming of ORVO Core templates and the write.
#include "editor/templates/TemplatesController.h"

#include "base/OrvoLibrary.h"
#include "editor/library/LibrarySetup.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/NamedStates.h"
#include "processor/UndoHistory.h"

namespace
{
const juce::String corePrefix ("VX-");

bool hasCorePrefix (const juce::String& stem)
{
    return stem.startsWithIgnoreCase (corePrefix);
}

/** The folder a template named stem is written into when the user chose a file in folder: the
    chosen folder itself when it already carries the name, else a new folder of that name in it. */
juce::File templateFolderFor (const juce::File& chosenFolder, const juce::String& stem)
{
    return chosenFolder.getFileName() == stem ? chosenFolder : chosenFolder.getChildFile (stem);
}
} // namespace

//==============================================================================
void TemplatesController::saveTemplateShortcut()
{
    if (! templateHasParts())
        return;

    const auto path = topics.liveTemplate.getCurrentTemplateFile();
    const juce::File file = path.isNotEmpty() ? juce::File (path) : juce::File();
    const auto folder = file.getParentDirectory();

    // A bundled starter template is the application's, rebuilt with it: its changes are saved
    // the way a new template's are, into the library.
    const bool inPlace = path.isNotEmpty() && file.existsAsFile() && file.hasFileExtension ("otp")
                      && folder.getFileName() == file.getFileNameWithoutExtension()
                      && folder.hasWriteAccess() && ! OrvoLibrary::isBundledStarterContent (file);
    if (! inPlace)
    {
        launchSaveTemplateChooser (true);
        return;
    }

    juce::WeakReference<TemplatesController> safeThis (this);
    showMoodsDialog ("Overwrite \"" + file.getFileNameWithoutExtension() + "\"?",
                     "This replaces the saved template with your current changes. The old version can't be recovered.",
                     { { "Overwrite", 1 }, { "Save As...", 2 }, { "Cancel", 0 } },
                     [safeThis, file] (int result, const std::vector<juce::String>& moods, const StateSaveChoice& choice)
    {
        if (safeThis == nullptr || (result != 1 && result != 2))
            return;

        // Another template may have come while the question was open: the answer was given for
        // this file's template, and the new one must not be written over it.
        if (safeThis->topics.liveTemplate.getCurrentTemplateFile() != file.getFullPathName())
            return;

        safeThis->topics.templateEdits.setGenerativeTemplateMoods (moods);
        if (! safeThis->applyStateSaveChoice (choice))
            return;

        if (result == 1)
            safeThis->writeTemplateTo (file, file);
        else
            safeThis->launchSaveTemplateChooser (false);
    },
                     false);
}

void TemplatesController::launchSaveTemplateChooser (bool withOptions)
{
    if (! library.requireLibrary())
        return;

    FileRequest request;
    request.kind = FileRequest::Kind::saveTemplate;
    request.title = "Save Generative Template as...";
    request.startFolder = OrvoLibrary::isConfigured() ? OrvoLibrary::getTemplatesFolder() : juce::File();
    request.patterns = "*.otp";

    juce::WeakReference<TemplatesController> safeThis (this);
    prompts.chooseFile (request, [safeThis, withOptions] (const juce::File& picked)
    {
        if (safeThis == nullptr || picked == juce::File())
            return;

        auto& controller = *safeThis;
        const auto chosen = picked.hasFileExtension ("otp") ? picked : picked.withFileExtension (".otp");
        const bool askType = juce::File (controller.topics.liveTemplate.getCurrentTemplateFile()).existsAsFile()
                          || (! controller.topics.templateEdits.isTemplateKindKnown() && ! controller.templateIsGameAudio());

        // The chooser warned about the file it returned, and only about that one.
        const auto confirmed = picked;

        if (withOptions)
        {
            controller.showMoodsDialog ("Save \"" + chosen.getFileNameWithoutExtension() + "\"", {}, { { "Save", 1 }, { "Cancel", 0 } },
                                        [safeThis, chosen, confirmed] (int result, const std::vector<juce::String>& moods, const StateSaveChoice& choice)
            {
                if (safeThis == nullptr || result != 1)
                    return;

                safeThis->topics.templateEdits.setGenerativeTemplateMoods (moods);
                if (! safeThis->applyStateSaveChoice (choice))
                    return;

                // Read after the choice was applied, so that the dialog's answer counts.
                if (auto target = safeThis->resolveSaveTarget (chosen, safeThis->templateIsGameAudio(), choice.gameAudioAnswer == 0))
                    safeThis->writeTemplateTo (*target, confirmed);
            },
                                        askType);
            return;
        }

        if (askType)
        {
            controller.askTemplateType ("Save As", "Is this a ORVO Sampler template, or a ORVO Core template for a video game?",
                                        controller.templateIsGameAudio(), [safeThis, chosen, confirmed] (int answer)
            {
                if (safeThis == nullptr || answer == 0)
                    return;

                safeThis->topics.templateEdits.setGenerativeTemplateGameAudio (answer == 2);
                if (auto target = safeThis->resolveSaveTarget (chosen, safeThis->templateIsGameAudio(), answer == 1))
                    safeThis->writeTemplateTo (*target, confirmed);
            });
            return;
        }

        if (auto target = controller.resolveSaveTarget (chosen, controller.templateIsGameAudio(), false))
            controller.writeTemplateTo (*target, confirmed);
    });
}

void TemplatesController::askTemplateType (const juce::String& title, const juce::String& message, bool isGameAudioNow,
                                           std::function<void (int)> onChosen)
{
    TemplateAlert alert;
    alert.title = title;
    alert.message = message;
    alert.detail = "A ORVO Core template is music for a video game and uses named states and OSC. "
                   "ORVO Core templates cannot be played in ORVO Player.";
    alert.buttons = { isGameAudioNow ? "ORVO Sampler template" : "ORVO Sampler template (now)",
                      isGameAudioNow ? "ORVO Core template (now)" : "ORVO Core template",
                      "Cancel" };
    ask (alert, std::move (onChosen));
}

std::optional<juce::File> TemplatesController::resolveSaveTarget (const juce::File& chosen, bool gameAudio, bool removePrefix)
{
    auto candidate = chosen;
    const auto stem = chosen.getFileNameWithoutExtension();

    auto outerFolder = [&chosen, &stem]
    {
        const auto folder = chosen.getParentDirectory();
        // Folder names compare exactly, as the write compares them when it picks the folder.
        return folder.getFileName() == stem ? folder.getParentDirectory() : folder;
    };

    if (gameAudio && ! hasCorePrefix (stem))
        candidate = outerFolder().getChildFile (corePrefix + chosen.getFileName());
    else if (! gameAudio && removePrefix && hasCorePrefix (stem) && stem.length() >= 4)
        candidate = outerFolder().getChildFile (stem.substring (3) + ".otp");

    // A renamed template must not land in another template's folder. Names that cannot be folder
    // names are left to the write, which refuses them with its own message.
    const auto newStem = candidate.getFileNameWithoutExtension();
    if (candidate != chosen && LiveTemplate::isUsableTemplateName (newStem) && candidate.getParentDirectory().getChildFile (newStem).isDirectory())
    {
        warn ("That name is taken",
              "Changing the type renames the template to \"" + newStem
                  + "\", and a template with that name already exists. Nothing was saved. Save again under a different name.");
        return std::nullopt;
    }

    return candidate;
}

void TemplatesController::writeTemplateTo (const juce::File& target, const juce::File& confirmedFile)
{
    const auto stem = target.getFileNameWithoutExtension();

    // The write puts the file into a folder of its name; a file already there that nobody agreed
    // to replace (not the chooser's pick, not the open template) is asked about first.
    if (LiveTemplate::isUsableTemplateName (stem))
    {
        const auto finalFile = templateFolderFor (target.getParentDirectory(), stem).getChildFile (stem + ".otp");
        const juce::File current (topics.liveTemplate.getCurrentTemplateFile().isNotEmpty()
                                      ? juce::File (topics.liveTemplate.getCurrentTemplateFile())
                                      : juce::File());

        if (finalFile.exists() && finalFile != confirmedFile && finalFile != current)
        {
            TemplateAlert alert;
            alert.icon = juce::MessageBoxIconType::WarningIcon;
            alert.title = "Replace \"" + stem + "\"?";
            alert.message = "A template is already saved at:\n\n" + finalFile.getFullPathName()
                          + "\n\nReplacing it can't be undone.";
            alert.buttons = { "Replace", "Cancel" };

            juce::WeakReference<TemplatesController> safeThis (this);
            ask (alert, [safeThis, target, finalFile] (int answer)
            {
                if (safeThis != nullptr && answer == 1)
                    safeThis->writeTemplateTo (target, finalFile);
            });
            return;
        }
    }

    // A drag still open is part of what the user means to save.
    topics.undoHistory.commitOpenGestures();

    juce::String error;
    if (topics.liveTemplate.saveGenerativeTemplateAs (target, error))
    {
        topics.liveTemplate.markTemplateSaved();
        window.showTemplateName();
        return;
    }

    warn ("Couldn't save template", error);
}

//==============================================================================
void TemplatesController::showMoodsDialog (const juce::String& title, const juce::String& message,
                                           const std::vector<std::pair<juce::String, int>>& buttons,
                                           EditorPrompts::SaveOptionsAnswer completion, bool askGameAudio)
{
    SaveOptionsRequest request { title, message, buttons, askGameAudio, {}, shownOwner() };
    auto& start = request.start;
    topics.templateEdits.readLiveTemplate ([&start] (const GenerativeTemplate& live)
    {
        start.moods = live.moods;
        start.gameAudio = live.gameAudio;
        for (const auto& state : live.states)
            start.stateNames.add (state.name);
    });
    start.currentStateName = topics.namedStates.getCurrentTemplateStateName();

    prompts.askSaveOptions (request, std::move (completion));
}

bool TemplatesController::applyStateSaveChoice (const StateSaveChoice& choice)
{
    if (choice.gameAudioAnswer == 0 || choice.gameAudioAnswer == 1)
        topics.templateEdits.setGenerativeTemplateGameAudio (choice.gameAudioAnswer == 1);

    const auto name = choice.newStateName.isNotEmpty() ? choice.newStateName : choice.existingStateName;
    if (name.isEmpty())
        return true;

    juce::String error;
    if (topics.namedStates.captureTemplateState (name, error))
        return true;

    warn ("Couldn't save the state", error);
    return false;
}

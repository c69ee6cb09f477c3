// The library guard and the set-up of a library folder: the "ORVO" folder tree, its starter
// content and the stored location.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"

namespace
{
/** True when the folder is missing or holds no entry at all, hidden ones included. */
bool isEmptyLibraryFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return true;

    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
}

/** Stores the library root in the library settings and saves them at once, under the lock every
    writer of that file holds. */
void storeLibraryRootSetting (const juce::File& root)
{
    const std::lock_guard<std::mutex> lock (OrvoLibrary::getSettingsWriteLock());
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.setValue ("orvoLibraryRoot", root.getFullPathName());
    settings.saveIfNeeded();
}

/** Copies the contents of a starter folder into an empty library folder; failures are ignored,
    since the library works without its starter content. */
void copyStarterContents (const juce::File& starterFolder, const juce::File& target)
{
    if (starterFolder.isDirectory())
        starterFolder.copyDirectoryTo (target);
}
} // namespace

bool OrvoSamplerAudioProcessorEditor::requireOrvoLibrary()
{
    if (OrvoLibrary::isConfigured())
        return true;

    if (libraryPromptOpen)
        return false;

    libraryPromptOpen = true;

    const auto options = juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle ("Choose your ORVO Library")
        .withMessage ("ORVO keeps its templates and instruments together in one folder, the ORVO Library.\n\n"
                      "Choose where it should live (your Documents folder is a good place). ORVO cannot load "
                      "or save a template or an instrument until you do.")
        .withButton ("Choose Location...")
        .withButton ("Not Now");

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    prompts.showAlert (options, [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->libraryPromptClosed (result == 1);
    });
    return false;
}

void OrvoSamplerAudioProcessorEditor::libraryPromptClosed (bool chooseLocation)
{
    libraryPromptOpen = false;
    if (chooseLocation)
        chooseOrvoLibraryLocation();
}

void OrvoSamplerAudioProcessorEditor::chooseOrvoLibraryLocation()
{
    FileRequest request;
    request.kind = FileRequest::Kind::libraryFolder;
    request.title = "Choose a location for your ORVO Library";
    request.startFolder = OrvoLibrary::isConfigured() ? OrvoLibrary::getRootFolder().getParentDirectory()
                                                      : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    auto chosen = [safeThis] (const juce::File& picked)
    {
        if (safeThis == nullptr || picked == juce::File() || ! picked.isDirectory())
            return;

        const auto root = picked.getChildFile ("ORVO");
        const auto templates = root.getChildFile ("Templates");
        const auto instruments = root.getChildFile ("ORVO Sample Libraries").getChildFile ("Instruments");

        // Judged before anything is created: only a folder that held nothing gets starter content.
        const bool templatesEmpty = isEmptyLibraryFolder (templates);
        const bool instrumentsEmpty = isEmptyLibraryFolder (instruments);

        for (const auto& folder : { root, templates, instruments })
        {
            if (const auto result = folder.createDirectory(); result.failed())
            {
                safeThis->warn ("Couldn't set up the ORVO Library",
                                "Couldn't create " + folder.getFullPathName() + ": " + result.getErrorMessage());
                return;
            }
        }

        if (templatesEmpty || instrumentsEmpty)
        {
            const auto starter = OrvoLibrary::findBundledStarterContentFolder();

            if (starter.isDirectory())
            {
                if (templatesEmpty)
                    copyStarterContents (starter.getChildFile ("Templates"), templates);
                if (instrumentsEmpty)
                    copyStarterContents (starter.getChildFile ("Instruments"), instruments);
            }
        }

        storeLibraryRootSetting (root);
        OrvoLibrary::installBundledInstrumentsInBackground();

        const auto stored = OrvoLibrary::getRootFolder().getFullPathName();
        safeThis->header.productButton().setTooltip (stored);
        safeThis->inform ("ORVO Library ready",
                          "Created at:\n\n" + stored
                              + "\n\nLoad Instrument/Auto-Map Folder and Load Template now start browsing here.");
    };

    prompts.chooseFile (request, std::move (chosen));
}

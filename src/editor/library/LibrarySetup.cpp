#include "editor/library/LibrarySetup.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "base/OrvoLog.h"

#include <cmath>

namespace
{
/** How long after the window's first show the question comes. */
constexpr double promptDelayMs = 700.0;

/** How often the first-show question looks again while another window waits for an answer. */
constexpr int answerPollMs = 100;

/** True when the folder is missing or holds no entry at all, hidden ones included. */
bool isEmptyLibraryFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return true;

    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;
}

/** Copies the contents of a starter folder into an empty library folder; failures are ignored,
    since the library works without its starter content. */
void copyStarterContents (const juce::File& starterFolder, const juce::File& target)
{
    if (starterFolder.isDirectory())
        starterFolder.copyDirectoryTo (target);
}
} // namespace

LibrarySetup::LibrarySetup (EditorPrompts& editorPrompts, juce::Component& component, Window& host)
    : prompts (editorPrompts), windowComponent (component), window (host)
{
    // Nothing waits for the library: the window is complete without it, and the question comes a
    // moment after the window has appeared, unless the window is already gone by then.
    if (! OrvoLibrary::isConfigured())
    {
        shownAtMs = clock.now();
        promptTimer.startTimer (promptWaitMs());
    }

    storePromptedFlag();
}

void LibrarySetup::setClock (std::function<double()> newClock)
{
    clock.replace (std::move (newClock));
    shownAtMs = clock.now();

    if (promptTimer.isTimerRunning())
        promptTimer.startTimer (promptWaitMs());
}

int LibrarySetup::promptWaitMs() const
{
    // The counter reaches the moment when the time left has passed, so one wait covers it; a
    // clock set by hand may jump there at any time and is looked at often.
    return lookAgainAfter (juce::jmax (1, (int) std::ceil (promptDelayMs - (clock.now() - shownAtMs))));
}

int LibrarySetup::lookAgainAfter (int intervalMs) const
{
    return clock.isReplaced() ? juce::jmin (intervalMs, 10) : intervalMs;
}

void LibrarySetup::promptTimerTicked()
{
    // The timer counts whole milliseconds and may end a fraction before the moment.
    if (clock.now() - shownAtMs < promptDelayMs)
    {
        promptTimer.startTimer (promptWaitMs());
        return;
    }

    if (prompts.isWaitingForAnAnswer())
    {
        if (! waitingForAnAnswer)
            OrvoLog::write ("The question \"Choose your ORVO Library\" waits until the window on the screen is answered.");

        waitingForAnAnswer = true;
        promptTimer.startTimer (lookAgainAfter (answerPollMs));
        return;
    }

    promptTimer.stopTimer();
    requireLibrary();
}

void LibrarySetup::storeSetting (const juce::String& key, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock (OrvoLibrary::getSettingsWriteLock());
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.setValue (key, value);
    settings.saveIfNeeded();
}

void LibrarySetup::storePromptedFlag()
{
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    if (! settings.getBoolValue ("orvoLibraryPrompted", false))
        storeSetting ("orvoLibraryPrompted", true);
}

bool LibrarySetup::requireLibrary()
{
    if (OrvoLibrary::isConfigured())
        return true;

    if (promptOpen)
        return false;

    promptOpen = true;

    const auto options = juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle ("Choose your ORVO Library")
        .withMessage ("ORVO keeps its templates and instruments together in one folder, the ORVO Library.\n\n"
                      "Choose where it should live (your Documents folder is a good place). ORVO cannot load "
                      "or save a template or an instrument until you do.")
        .withButton ("Choose Location...")
        .withButton ("Not Now");

    juce::WeakReference<LibrarySetup> safeThis (this);
    prompts.showAlert (options, [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->promptAnswered (result == 1);
    });
    return false;
}

void LibrarySetup::promptAnswered (bool choose)
{
    promptOpen = false;
    if (choose)
        chooseLocation();
}

void LibrarySetup::chooseLocation()
{
    FileRequest request;
    request.kind = FileRequest::Kind::libraryFolder;
    request.title = "Choose a location for your ORVO Library";
    request.startFolder = OrvoLibrary::isConfigured() ? OrvoLibrary::getRootFolder().getParentDirectory()
                                                      : AppFolders::nearestExistingFolder (juce::File::userDocumentsDirectory);

    juce::WeakReference<LibrarySetup> safeThis (this);
    prompts.chooseFile (request, [safeThis] (const juce::File& picked)
    {
        if (safeThis != nullptr && picked != juce::File() && picked.isDirectory())
            safeThis->setUpLibraryIn (picked);
    });
}

void LibrarySetup::setUpLibraryIn (const juce::File& picked)
{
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
            prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, "Couldn't set up the ORVO Library",
                                   "Couldn't create " + folder.getFullPathName() + ": " + result.getErrorMessage(), &windowComponent });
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

    storeSetting ("orvoLibraryRoot", root.getFullPathName());
    OrvoLibrary::installBundledInstrumentsInBackground();

    const auto stored = OrvoLibrary::getRootFolder().getFullPathName();
    window.libraryMoved();
    prompts.showMessage ({ juce::MessageBoxIconType::InfoIcon, "ORVO Library ready",
                           "Created at:\n\n" + stored
                               + "\n\nLoad Instrument/Auto-Map Folder and Load Template now start browsing here.",
                           &windowComponent });
}

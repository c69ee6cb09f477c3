#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace juce
{
class StandaloneFilterWindow;
class StandalonePluginHolder;
}

class MainWindowPlacer;
class QuitSignals;
class QueuedWindowEvents;

/** The factory JUCE's standalone holder calls to make the application's one processor. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

/**
    The program's entry into JUCE's application framework.

    It owns the settings files and JUCE's standalone holder, which in turn owns the one
    OrvoSamplerAudioProcessor, runs it on the audio and MIDI devices and keeps the device setup and
    the processor's state in the settings. With a display the holder lives inside JUCE's standalone
    window; without one the application keeps a holder of its own and runs headless, with audio but
    no window and no editor. Which of the two it is gets decided once, in initialise().

    Every way out (the window's close button, a quit request from the system, SIGINT or SIGTERM)
    goes through systemRequestedQuit() or the window's own save, so the processor's state reaches
    the settings file before the program ends.
*/
class OrvoStandaloneApp : public juce::JUCEApplication
{
public:
    /** Hands the settings-file options to the application properties. */
    OrvoStandaloneApp();
    ~OrvoStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    /** True: a second launch starts a separate instance. */
    bool moreThanOneInstanceAllowed() override;

    /** Opens the window around a new holder when a display exists and then the template the
        command line names or, when it names none and no session was restored, the starter
        template; otherwise keeps a headless holder, which opens no template. A command
        line that names something no template opens is said on standard error and, with a
        window, in an alert. */
    void initialise (const juce::String& commandLine) override;
    /** Deletes the headless holder, then the window (with its holder and processor), then saves
        the settings files that changed. */
    void shutdown() override;
    /** An open-document request or another launch's arguments: opens the template they name. */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** Saves the processor's state, closes any open modal windows and quits; while windows were
        open it instead tries again 100 ms later, so dialogs get the chance to go first. */
    void systemRequestedQuit() override;

    /** Loads the template the command line names into the window's processor. Ignored without a
        window or an open editor; anything other than an existing ".otp" file is reported as not
        opened. */
    void openTemplateFileIfPresent (const juce::String& commandLine);
    /** Loads a template file into the window's processor; nothing without a window, an open
        editor or a file. */
    void openTemplateFile (const juce::File& file);

    /** A new holder on the user settings file (not owned), the default audio device unless the
        settings name another, and MIDI inputs left closed until the user picks them. */
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder();

    /** The options of the application's settings file. */
    static juce::PropertiesFile::Options settingsOptions();

private:
    class AudioStartReport;

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<MainWindowPlacer> mainWindowPlacer;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;

    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<QueuedWindowEvents> queuedWindowEvents;
    std::unique_ptr<AudioStartReport> audioStartReport;

    juce::StandalonePluginHolder* activeHolder() const;
    /** Says why a template the user named was not opened: on standard error and the system log,
        and in an alert over the window when there is one. Nothing for an empty problem. */
    void reportTemplateNotOpened (const juce::String& problem);
    /** True when the window's processor restored a session from the saved state. */
    bool sessionWasRestored() const;

    /** True when the environment names an X display to open the window on. */
    static bool displayIsNamed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoStandaloneApp)
};

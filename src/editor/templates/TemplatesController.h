#pragma once

#include "base/MillisecondClock.h"
#include "editor/EditorPrompts.h"
#include "editor/SaveOptionsDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class LibrarySetup;
class LiveTemplate;
class LiveTemplateEdits;
class NamedStates;
class OutputStages;
class PartParameterMirror;
class ProcessorTransport;
class TemplatePreload;
class UndoHistory;

/**
    The template workflow of the window: the "💾" menu with Browse by Mood and the recent
    templates, New, Load, Reset, Save and Save As with their questions, and the switch from one
    template to the next.

    A switch waits, on a 16 ms timer that runs only while one is pending, for the new template's
    instruments to be decoded and, while playing, for the output to fade out; then it loads and
    fades the output back in. While it waits the header names the template that is coming
    (loadingTemplateName); a newer pick replaces the pending one, so only the template picked last
    is loaded. Saving writes through the live template, asks before it replaces a file nobody
    agreed to replace, and gives ORVO Core templates their "VX-" name.

    It owns the pending switch and nothing else: the template itself lives in the processor's
    topics it takes by reference, every question goes through the prompts and opens over the given
    window component, the library commands ask the library set-up first, and what the window shows
    after a load or save goes through the Window interface the window implements. A switch
    still pending when the controller goes is dropped and the output brought back up.

    Message thread only.
*/
class TemplatesController
{
public:
    /** What the workflow needs of the window it runs in. */
    struct Window
    {
        virtual ~Window() = default;
        /** Where the "💾" menu opens. */
        virtual juce::Component& templateMenuAnchor() = 0;
        /** Shows the template's name (or the one loading) in the header. */
        virtual void showTemplateName() = 0;
        /** A pending switch ended: the header stops pulsing and shows the name again. */
        virtual void templateSwitchEnded() = 0;
        /** Another template took the place of the last: its key no longer comes from a MIDI file. */
        virtual void templateReplaced() = 0;
        /** After a load or reset: the key mode, the structure and labels, the first part's page. */
        virtual void showLoadedTemplate() = 0;
        /** After New Template: the transport switch and labels, the Generative page's first section. */
        virtual void showNewTemplate() = 0;

        /** The template tools the menu opens; the window keeps their windows. */
        enum class Tool { exportToPlayer, loudness, states, checkTemplate };
        virtual void openTemplateTool (Tool tool) = 0;
    };

    /** The processor topics the workflow reads and changes. */
    struct Topics
    {
        LiveTemplate& liveTemplate;
        LiveTemplateEdits& templateEdits;
        TemplatePreload& templatePreload;
        OutputStages& output;
        ProcessorTransport& transport;
        PartParameterMirror& parameterMirror;
        UndoHistory& undoHistory;
        NamedStates& namedStates;
    };

    /** Everything given must outlive the controller; windowComponent is the window the questions
        and warnings belong to. */
    TemplatesController (Topics topics, EditorPrompts& prompts, juce::Component& windowComponent, LibrarySetup& library,
                         Window& window);
    /** Drops a pending switch and brings the output back up quickly, rather than leave it silent
        with nobody left to finish the switch. */
    ~TemplatesController();

    //==============================================================================
    // The menu.

    /** The library's templates with their moods, for Browse by Mood. Files whose modification
        time has not changed are not read again for the whole run of the program. */
    struct TemplateMoodIndex
    {
        struct Entry
        {
            juce::String name;
            juce::File path;
            std::vector<juce::String> moods;
        };
        /** Every "*.otp" below the folder, at any depth, sorted by name ignoring case. */
        static std::vector<Entry> scan (const juce::File& templatesFolder);
    };

    /** The "💾" menu; asks for the library first. */
    void showTemplateMenu();
    /** Load Template...: library, unsaved changes, then the chooser. */
    void chooseGenerativeTemplate();

    //==============================================================================
    // Loading.

    /** Switches to a template file, waiting for its instruments and, while playing, for the fade. */
    void loadTemplateFile (const juce::File& file);
    /** Loads a template file as the current template at once, then reports missing instruments
        and skipped samples, settles the tempo, shows the first part's page and says in the system
        log that the template is loaded. A file that cannot be read leaves the template as it was
        and says why in an alert; a missing file does nothing. */
    void loadTemplateFileNow (const juce::File& file);
    /** Tells the user, in the alert a failed load shows, why a template handed to the application
        (its command line) was not opened. */
    void tellTemplateNotOpened (const juce::String& problem);
    /** Tells which sample files were left out, for want of a root note or of audio that can be
        decoded; nothing for none. */
    void reportUnmatchedFiles (const juce::StringArray& files);
    /** Runs the action now, or after the user agreed to drop the unsaved changes; never on Cancel. */
    void confirmDiscardUnsavedChangesThen (std::function<void()> action);
    /** Reset Template: asks, then goes back to the last loaded or saved text. */
    void resetGenerativeTemplate();
    /** New Template: asks for the kind, then starts a blank template of it. */
    void startNewTemplate();

    /** Replaces the millisecond clock a switch measures its waits on (the high-resolution counter
        by default), so that a switch can follow the time of the audio a test renders. */
    void setClock (std::function<double()> newClock) { fadeWaiter.clock.replace (std::move (newClock)); }

    /** The name of the template a pending switch will load; empty while none is pending. */
    const juce::String& loadingTemplateName() const noexcept { return loadingName; }
    /** Names a template as loading in the header, as a pending switch does. */
    void setLoadingTemplateName (const juce::String& name) { loadingName = name; }

    //==============================================================================
    // Saving.

    /** Save: after the Overwrite question writes over the current template file when that file
        sits in a writable folder of its own name and is not a bundled starter template; otherwise
        Save As. Nothing without parts. */
    void saveTemplateShortcut();
    /** Save As: asks for the file, then (withOptions) the save options, or the kind when needed. */
    void launchSaveTemplateChooser (bool withOptions);
    /** The file a save writes: the "VX-" prefix added for game audio, or removed on request, and
        the folder it lands in; nothing (the user told why) when that name is taken or unusable. */
    std::optional<juce::File> resolveSaveTarget (const juce::File& chosen, bool gameAudio, bool removePrefix);
    /** Shows the save options dialog (named state, kind question when askGameAudio, moods) with
        the given buttons as (text, result) pairs; completion runs once with the pressed button's
        result. Returns at once. */
    void showMoodsDialog (const juce::String& title, const juce::String& message,
                          const std::vector<std::pair<juce::String, int>>& buttons, EditorPrompts::SaveOptionsAnswer completion,
                          bool askGameAudio);

private:
    /** Holds a template switch back until the template's instruments are decoded and, while
        playing, until the output has faded out; then runs the load and fades the output in. The
        timer runs only while a switch is pending. A newer request replaces the pending load. */
    struct TemplateFadeWaiter : juce::Timer
    {
        static constexpr int intervalMs = 16;
        /** A preload that takes longer than this is no longer waited for. */
        static constexpr double decodeTimeoutMs = 180000.0;

        explicit TemplateFadeWaiter (TemplatesController& c) : controller (c) {}
        void timerCallback() override;
        /** True when nothing is pending, when the pending template's preload is not running, or
            when it has run for more than three minutes since waitStartMs. */
        bool decodeFinished() const;
        /** Forgets the pending load without running it, and the preload started for it unless
            its template was cached before it was picked. */
        void dropPendingLoad();

        TemplatesController& controller;
        std::function<void()> pendingLoad;
        /** What the switch measures its waits on. */
        MillisecondClock clock;
        juce::String pendingFile;
        bool fadeRequested = false, unloadAfterLoad = false, decodeDone = false;
        double waitStartMs = 0.0;
        float fadeSeconds = 0.0f;
    };

    /** Runs a template menu item; moodPaths and recentPaths are the Browse by Mood and Recent files
        the menu listed, so an item loads the file it showed even when the lists moved since. */
    void templateMenuItemChosen (int result, const std::vector<juce::String>& moodPaths,
                                 const std::vector<juce::String>& recentPaths);
    /** Settles whether to follow the host's tempo or the loaded template's, asking when they differ. */
    void askTempoChoiceIfNeeded();
    /** Asks whether the template is an ORVO Sampler template (1) or an ORVO Core one (2); 0 on Cancel. */
    void askTemplateType (const juce::String& title, const juce::String& message, bool isGameAudioNow,
                          std::function<void (int answer)> onChosen);
    /** Writes the live template; confirmedFile is the file whose replacement the user has already
        agreed to (the chooser's warning or Overwrite). Any other existing file at the final place
        is replaced only after a question. */
    void writeTemplateTo (const juce::File& target, const juce::File& confirmedFile);
    /** Applies the kind answer and captures the chosen state; false (the user told why) when the
        state could not be captured, and the save must then stop. */
    bool applyStateSaveChoice (const StateSaveChoice& choice);

    /** Shows a template question over the window; the answer comes later, once. */
    void ask (const TemplateAlert& alert, std::function<void (int result)> answer);
    void warn (const juce::String& title, const juce::String& message);
    /** The window the questions open over while it shows; none while it is hidden. */
    juce::Component* shownOwner() const;
    bool templateHasParts() const;
    bool templateIsGameAudio() const;

    Topics topics;
    EditorPrompts& prompts;
    juce::Component& windowComponent;
    LibrarySetup& library;
    Window& window;
    juce::String loadingName;
    TemplateFadeWaiter fadeWaiter { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (TemplatesController)
    JUCE_DECLARE_NON_COPYABLE (TemplatesController)
};

#pragma once

#include "engine/GenerativeEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class AutomationRecording;
class ChannelInstruments;
class EffectLinesKeeper;
class EffectsChain;
class LiveTemplateEdits;
class LiveTemplateJobs;
class NamedStates;
class OutputStages;
class PartParameterMirror;
class ProcessingSuspender;
class ProcessorTransport;
class SamplerEngine;
class TemplatePreload;
class UndoHistory;

/**
    The template the generative engine plays, as a whole: loading it from a file, starting a new
    one and saving it, with everything that goes with the whole template rather than one of its
    settings. That is the file it came from and the recent lists, the instruments each part names
    brought into the sampler (and the ones that could not be found), the saved baseline that tells
    whether there are unsaved changes, with its developer log, and the handler an open editor
    installs for template files handed to the application.

    Its neighbours do the rest: LiveTemplateEdits reads and changes single settings and the part
    list between audio blocks, LiveTemplateJobs runs the background loads and imports (a load or a
    new template supersedes them), and ChannelInstruments keeps what each channel plays. A load or
    a new template resets the siblings that hold state of the old template: the named states, the
    automation recording, the undo history, the transport, the effect tails and the parameters.

    The parameters reach the live template only when the part-parameter mirror pushes them, which
    every audio block does first. Without a device no block comes, so every snapshot that is
    saved, compared or stored pushes them itself, with processing suspended so that the push never
    overlaps a block's; the unsaved mark, checked several times a second, leaves that to the
    blocks while a device runs them.

    Threads: the message thread. Structural changes happen inside a ScopedProcessingSuspend. The
    processor's destructor stops the difference log before anything it reads goes.
*/
class LiveTemplate
{
public:
    /** The siblings a template load, a new template or a save reaches: the engine, the sampler and
        the channels' records, the edits and the jobs of the live template, the parameter mirror,
        the transport, the output stages, the master chain and its lines, the preloads, the named
        states, automation and the undo history. */
    struct Siblings
    {
        juce::AudioProcessor& audioProcessor;
        ProcessingSuspender& suspender;
        juce::MidiKeyboardState& keyboardState;
        SamplerEngine& samplerEngine;
        ChannelInstruments& channelInstruments;
        GenerativeEngine& generativeEngine;
        LiveTemplateEdits& templateEdits;
        LiveTemplateJobs& templateJobs;
        PartParameterMirror& parameterMirror;
        ProcessorTransport& transport;
        OutputStages& output;
        EffectsChain& masterEffects;
        EffectLinesKeeper& effectLines;
        TemplatePreload& templatePreload;
        NamedStates& namedStates;
        AutomationRecording& automation;
        UndoHistory& undoHistory;
    };

    /** Nothing loaded, no recents; the siblings are only kept here, not touched. */
    explicit LiveTemplate (const Siblings& siblings);

    //==============================================================================
    // The live template as a whole (message thread).

    /** What a snapshot is taken for. A template file opens the same way every time, so a
        template with named states is stored as its first state; the saved session keeps what
        plays now, changes made since the last recall included, so that a restart loses none. */
    enum class SnapshotFor { file, session };

    /** What plays now: instruments of the channels and mute flags; in a file's form, for a
        template with named states the values of the first state. The parameters are pushed into
        the live template first, as an audio block begins with, so that every setting held as a
        parameter is taken as the window shows it, whether a device runs or not. */
    GenerativeTemplate buildLiveTemplateSnapshot (SnapshotFor purpose = SnapshotFor::file) const;
    /** Empties the channel of every part that names no instrument, so that a template load or a
        restored state neither plays nor saves what the previous template had there. A channel
        that another part names an instrument for is left to that part's load. */
    void clearChannelsOfPartsWithoutInstrument();
    /** Makes every channel play the instrument its part names (keeping a channel that already
        holds the same unchanged file) and re-reads the imported MIDI of every MIDI-import part.
        Failures are recorded in the missing lists. A shouldStop that answers true before an
        instrument ends the loading there, leaving the remaining parts as they were. */
    void loadEachPartsOwnInstrument (const std::function<bool()>& shouldStop = {});
    /** "Part: path" for every instrument the last template load or restore could not load. */
    const juce::StringArray& getMissingInstrumentFiles() const noexcept { return missingInstrumentFiles; }
    /** Files of sample folders that the last template load could not map to a key, and samples
        of its instruments that could not be decoded while others could. */
    const juce::StringArray& getUnmatchedFiles() const noexcept { return unmatchedFiles; }

    //==============================================================================
    // Template operations (message thread).

    /** Reads a template file into the engine and makes it the live template, with its instruments;
        false with a sentence in error when the file cannot be read as a template. shouldStop is
        asked before each instrument (see loadEachPartsOwnInstrument). */
    bool loadGenerativeTemplate (const juce::File& file, juce::String& error, bool addToRecents = true,
                                 const std::function<bool()>& shouldStop = {});
    /** Replaces the live template by a blank one. */
    void newGenerativeTemplate();
    /** Writes the live template into its own folder (with copies of its MIDI files); a part that
        plays a bundled starter instrument is written with the library's copy of it, which is put
        into the library first when it is missing. Fails, writing nothing, when that copy cannot
        be made. A save whose write fails removes the folders and MIDI copies it made, and
        nothing that was there before. */
    bool saveGenerativeTemplateAs (const juce::File& file, juce::String& error);
    /** True for a name that can become the template's folder and file name: one plain path
        component, not empty, not "." or "..", without a separator, a control character or a
        leading "~". */
    static bool isUsableTemplateName (const juce::String& name);
    /** Takes the live template as the new saved baseline. */
    void markTemplateSaved();
    /** True when the live template differs from the saved baseline or from the current state. */
    bool isTemplateDirty() const;

    //==============================================================================
    // The template's file and the recent lists (message thread).

    /** The full path of the file the live template was loaded from or last saved as; empty for
        a new template or a restored one whose file is gone. */
    const juce::String& getCurrentTemplateFile() const noexcept { return currentTemplateFile; }
    /** Names the file a later plain Save writes to (the saved state's restore). */
    void setCurrentTemplateFile (const juce::String& path) { currentTemplateFile = path; }
    /** The recently opened templates, the list itself: the saved state writes and restores it, the
        menus read it. A load or save adds to it. */
    juce::RecentlyOpenedFilesList& getRecentTemplates() noexcept { return recentTemplates; }
    /** The recently loaded instrument files, the list itself, for the same readers as above; an
        instrument load and a library save add to it. */
    juce::RecentlyOpenedFilesList& getRecentInstruments() noexcept { return recentInstruments; }

    /** Installs what an open editor does with a template file handed to the application (it
        offers its own loading); an empty function removes it. */
    void setTemplateFileRequestHandler (std::function<void (const juce::File&)> handler);
    /** True while an editor has installed a template-file handler. */
    bool hasTemplateFileHandler() const noexcept { return onTemplateFileRequested != nullptr; }
    /** Hands a template file to the installed handler; does nothing without one. */
    void requestTemplateFile (const juce::File& file);

    /** The saved baseline in the text a template file of it would hold. */
    const juce::String& getSavedTemplateJson() const noexcept { return savedTemplateJson; }
    /** Takes a template text as the saved baseline, as if the template had been saved in that
        form, and opens a new unsaved episode of the difference log. */
    void setSavedTemplateJson (const juce::String& json);

    //==============================================================================
    // The developer log of template differences (message thread).

    /** Checks every 30 seconds whether the template turned unsaved (the interactive processor
        only; an offline one never logs). */
    void startTemplateDiffLog();
    /** Stops the 30-second check; the processor's destructor calls it before the template goes. */
    void stopTemplateDiffLog();
    /** True while the 30-second check runs. */
    bool isTemplateDiffLogRunning() const { return templateDiffLogTimer.isTimerRunning(); }
    /** Points the log at other files: the marker whose presence switches logging on, and the log. */
    void setTemplateDiffLogFiles (const juce::File& markerFile, const juce::File& logFile);
    /** The file whose presence switches the log on. */
    const juce::File& getTemplateDiffMarkerFile() const noexcept { return templateDiffMarkerFile; }
    /** The file the log entries are appended to. */
    const juce::File& getTemplateDiffLogFile() const noexcept { return templateDiffLogFile; }
    /** When the marker file exists and the template has turned unsaved since the last save,
        appends one entry with the lines that differ from the saved baseline; once per episode. */
    void checkTemplateDifferences();

private:
    /** Runs the periodic difference check. */
    class DiffLogTimer : public juce::Timer
    {
    public:
        explicit DiffLogTimer (LiveTemplate& owner) : liveTemplate (owner) {}
        void timerCallback() override { liveTemplate.checkTemplateDifferences(); }

    private:
        LiveTemplate& liveTemplate;
    };

    /** When the parameters must be pushed into the live template before a snapshot. */
    enum class ParameterPush { always, unlessAudioRuns };

    void pushParametersIntoLiveTemplate (ParameterPush when) const;
    GenerativeTemplate snapshotOfLiveTemplate (SnapshotFor purpose) const;
    void clearEffectTails();
    void forgetWorkOfTheOldParts();

    const Siblings siblings;

    std::function<void (const juce::File&)> onTemplateFileRequested;
    juce::String savedTemplateJson;

    juce::StringArray missingInstrumentFiles;
    juce::StringArray unmatchedFiles;

    juce::RecentlyOpenedFilesList recentTemplates;
    juce::RecentlyOpenedFilesList recentInstruments;

    DiffLogTimer templateDiffLogTimer { *this };
    bool templateDiffLogged = false;
    juce::File templateDiffMarkerFile;
    juce::File templateDiffLogFile;

    juce::String currentTemplateFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTemplate)
};

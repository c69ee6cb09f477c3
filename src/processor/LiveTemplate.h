#pragma once

#include "engine/GenerativeEngine.h"
#include "model/PartRules.h"
#include "processor/LiveTemplateSettings.h"
#include "sampler/SamplerEngineAsync.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AutomationRecording;
class EffectLinesKeeper;
class EffectsChain;
class NamedStates;
class OutputStages;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class ProcessorTransport;
class SamplerEngine;
class TemplatePreload;
class UndoHistory;

/**
    The template the generative engine plays, as the user loads, edits and saves it.

    The engine holds the parts and their settings; this object keeps what the template needs
    around them: the file it came from and the recent lists, the instrument each channel plays (and
    the ones that could not be found), the saved baseline that tells whether there are unsaved
    changes, with its developer log, the parts' display colours, and the background jobs that fill
    a part from an instrument file, a sample folder or a MIDI file. Adding and reordering parts
    happens here, so that the per-channel records always move with their parts.

    Threads: the message thread, apart from the jobs on the two pools, whose results come back to
    the message thread. Every audio block writes the selected part's knobs, the tempo and the meter
    into the live template, so single settings change only through editLiveTemplate (between two
    blocks) and structural changes inside a ScopedProcessingSuspend. The processor's destructor
    calls drainJobs before anything the jobs touch goes.
*/
class LiveTemplate : public LiveTemplateSettings
{
public:
    /** Called with (ok, notes, warnings, error) once an instrument load or folder import ends. */
    using InstrumentLoadCallback = SamplerEngineAsync::LoadCallback;
    /** Called with (ok, error, warnings, key root 0..11, minor) once a MIDI import ends. */
    using MidiImportCallback = std::function<void (bool, const juce::String&, const juce::String&, int, bool)>;

    /** The siblings the live template drives: a template load or a part edit reaches the engine,
        the sampler and its loaders, the parameter mirror, the transport, the output stages, the
        master chain and its lines, the preloads, the named states, automation and the undo history. */
    struct Siblings
    {
        juce::AudioProcessor& audioProcessor;
        ProcessingSuspender& suspender;
        const std::shared_ptr<bool>& lifetimeToken;
        PartOrderFollowers& partOrder;
        juce::AudioProcessorValueTreeState& parameters;
        juce::MidiKeyboardState& keyboardState;
        SamplerEngine& samplerEngine;
        SamplerEngineAsync& samplerAsync;
        GenerativeEngine& generativeEngine;
        PartParameterMirror& parameterMirror;
        ProcessorTransport& transport;
        OutputStages& output;
        EffectsChain& masterEffects;
        EffectLinesKeeper& effectLines;
        TemplatePreload& templatePreload;
        NamedStates& namedStates;
        AutomationRecording& automation;
        UndoHistory& undoHistory;
        /** Called after a finished job recorded an undo step. */
        const std::function<void()>& onHistoryChanged;
    };

    /** Nothing loaded, no recents, no jobs; the siblings are only kept here, not touched. The
        channels' records register with the part order, so that they move with their parts. */
    explicit LiveTemplate (const Siblings& siblings);

    //==============================================================================
    // The live template as a whole (message thread).

    /** What plays now, in the form a template file stores it: instruments of the channels, mute
        flags, and for templates with named states the values of the first state. */
    GenerativeTemplate buildLiveTemplateSnapshot() const;
    /** The live template as one whole copy taken between two audio blocks: each block writes the
        selected part's knobs, the tempo and the meter into it. */
    GenerativeTemplate copyLiveTemplate() const override;
    /** Lets a reader look at a few settings of the live template between two audio blocks
        without copying it whole; the reader must be short, since the audio block waits for it. */
    void readLiveTemplate (const std::function<void (const GenerativeTemplate&)>& read) const override;
    /** The same look with the parsed file of every MIDI-import part beside the template (by part
        index, empty for other parts); the reader must be just as short. */
    void readLiveTemplateWithImports (const std::function<void (const GenerativeTemplate&, const std::vector<ParsedMidiImport>&)>& read) const;
    /** The one write path for changing settings of the live template in place while audio may
        render (remote control, the part panels): the edit runs between two audio blocks, so no
        block reads a half-written setting. For scalar settings only; changes of the part list or
        of anything the engine keeps per part still need a ScopedProcessingSuspend. */
    void editLiveTemplate (const std::function<void (GenerativeTemplate&)>& edit);
    /** Empties the channel of every part that names no instrument, so that a template load or a
        restored state neither plays nor saves what the previous template had there. A channel
        that another part names an instrument for is left to that part's load. */
    void clearChannelsOfPartsWithoutInstrument();
    /** Makes every channel play the instrument its part names (keeping a channel that already
        holds the same unchanged file) and re-reads the imported MIDI of every MIDI-import part.
        Failures are recorded in the missing lists. A shouldStop that answers true before an
        instrument ends the loading there, leaving the remaining parts as they were. */
    void loadEachPartsOwnInstrument (const std::function<bool()>& shouldStop = {});

    //==============================================================================
    // Template operations (message thread).

    /** Reads a template file into the engine and makes it the live template, with its instruments;
        false with a sentence in error when the file cannot be read as a template. shouldStop is
        asked before each instrument (see loadEachPartsOwnInstrument). */
    bool loadGenerativeTemplate (const juce::File& file, juce::String& error, bool addToRecents = true,
                                 const std::function<bool()>& shouldStop = {});
    /** Replaces the live template by a blank one. */
    void newGenerativeTemplate();
    /** Writes the live template into its own folder (with copies of its MIDI files). */
    bool saveGenerativeTemplateAs (const juce::File& file, juce::String& error);
    /** True for a name that can become the template's folder and file name: one plain path
        component, not empty, not "." or "..", without a separator, a control character or a
        leading "~". */
    static bool isUsableTemplateName (const juce::String& name);
    /** Takes the live template as the new saved baseline. */
    void markTemplateSaved();
    /** True when the live template differs from the saved baseline or from the current state. */
    bool isTemplateDirty() const;

    // Template-wide edits, each as one suspended step.

    /** Marks the template as made for game audio or not; either answer settles its kind. */
    void setGenerativeTemplateGameAudio (bool isGameAudio);
    /** Replaces the template's moods by the normalised list of the given ones. */
    void setGenerativeTemplateMoods (const std::vector<juce::String>& moods);
    /** Replaces the plan of key and scale changes. */
    void setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan);
    /** Sets the key and scale parameters in one step, so that no block composes with the new root
        in the old mode; does nothing when either parameter is missing. */
    void setKeyAndScaleTogether (int keyRoot, int modeIndex) override;
    /** Names a part between two blocks, cleaned as the engine cleans names (an empty name becomes
        "Part" and its channel); returns the name the part has now, empty for a part that does not
        exist. */
    juce::String setPartName (int partIndex, const juce::String& name);

    //==============================================================================
    // The template's file and the recent lists (message thread).

    /** The full path of the file the live template was loaded from or last saved as; empty for
        a new template or a restored one whose file is gone. */
    const juce::String& getCurrentTemplateFile() const noexcept { return currentTemplateFile; }
    /** Names the file a later plain Save writes to (the saved state's restore). */
    void setCurrentTemplateFile (const juce::String& path) { currentTemplateFile = path; }
    /** True once the template's kind (game audio or not) is settled, so that save-as need not ask:
        a loaded template knows it, a new one does not until the user answers. */
    bool isTemplateKindKnown() const noexcept { return templateKindKnown; }
    /** The recently opened templates, the list itself: the saved state writes and restores it, the
        menus read it. A load or save adds to it. */
    juce::RecentlyOpenedFilesList& getRecentTemplates() noexcept { return recentTemplates; }
    /** The recently loaded instrument files, the list itself, for the same readers as above. */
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
    // Instruments of the channels (message thread).

    /** The instrument file or sample folder a channel (1..16) plays; empty when none or for an
        invalid channel. */
    juce::String getChannelInstrumentFile (int channel) const;
    /** Records what a channel plays, as the saved state's restore found it; invalid channels are
        ignored. The sampler is not touched. */
    void setChannelInstrumentFile (int channel, const juce::String& path);
    /** The instrument a channel's part names but that could not be loaded; empty when none. */
    juce::String getChannelMissingInstrumentFile (int channel) const;
    /** Records that a channel's instrument could not be found; a later load into it clears this. */
    void setChannelMissingInstrumentFile (int channel, const juce::String& path);
    /** Empties a channel: the sampler drops its instrument, and the channel records neither a file
        nor a missing one. Invalid channels are ignored. */
    void clearChannelInstrument (int channel);
    /** "Part: path" for every instrument the last template load or restore could not load. */
    const juce::StringArray& getMissingInstrumentFiles() const noexcept { return missingInstrumentFiles; }
    /** Files of sample folders that the last template load could not map to a key. */
    const juce::StringArray& getUnmatchedFiles() const noexcept { return unmatchedFiles; }
    /** The selected channel's instrument path when the last folder auto-map was requested. */
    const juce::String& getPathBeforeAutoMap() const noexcept { return pathBeforeAutoMap; }

    //==============================================================================
    // Part content and instruments (message thread).

    /** Appends a part (at most 15) on a channel cleared of any earlier instrument, selects it and
        clears the undo history; false when the template is full. */
    bool addGenerativePart();
    /** Replaces a part's drum lanes; an invalid index drops them. */
    void setDrumLanes (int partIndex, std::vector<DrumLane> lanes);
    /** Writes a part's drum step count, resolution, swing and swing unit between two audio blocks,
        each brought into its range (a swing unit of 2 or more is 2, else 1); nothing for an
        invalid index. */
    void setDrumStepSettings (int partIndex, int steps, int resolution, float swing, int swingUnit);
    /** Replaces a Generative part's four rule tables, weights clamped to 0..100; other parts and
        invalid indices are left alone. Always true: the edit counts as accepted. */
    bool setPartRules (int partIndex, const PartRules& rules);
    /** Makes the selected Drum part's lanes follow the kit on its channel: starter lanes for a
        part without lanes, else one lane per kit key, kept where it existed. True only when an
        existing lane set changed. */
    bool syncDrumLanesToInstrument();
    /** Sets the selected part's pitch range to its instrument's range when the part follows its
        instrument and the instrument does not cover every key. */
    void snapPartRangeToInstrument();
    /** The selected part's MIDI channel; 1 when the template has no parts. */
    int getSelectedChannel() const;
    /** For every kit key in ascending order the first existing lane of that key, or a default lane. */
    static std::vector<DrumLane> drumLanesForKit (const std::vector<DrumLane>& existing, const std::vector<int>& kitKeys);

    /** Loads an instrument file into the selected part's channel in the background (adding a part
        first when there is none). A load superseded by a newer one never calls back. A changed kit
        of a Drum part becomes the undo step "Change Drum Kit". */
    void loadInstrumentAsync (const juce::File& file, InstrumentLoadCallback callback);
    /** Reloads a kit into a channel and, once loaded, puts the lanes back into the part. */
    void restoreDrumKit (int partIndex, int channel, const juce::File& file, std::vector<DrumLane> lanes);

    /** Maps a sample folder into the selected part's channel in the background. */
    void loadInstrumentFromFolderAsync (const juce::File& folder, AutoMapper::PitchSource pitchSource,
                                        AutoMapper::MappingMode mappingMode, InstrumentLoadCallback callback);
    /** Throws the last auto-mapped instrument away and reloads what its channel held before. */
    void cancelAutoMapImport();
    /** Reads a Standard MIDI File into the selected part in the background; the part becomes a
        MIDI-import part of that file once the notes are installed. Only the latest request calls back. */
    void loadImportedMidiAsync (const juce::File& file, MidiImportCallback callback);
    /** Replaces the selected MIDI-import part's file, keeping the old one when the new one fails. */
    void replaceSelectedPartMidiAsync (const juce::File& file, MidiImportCallback callback);
    /** Drops the results of every pending instrument load, folder auto-map and MIDI import
        without calling back: they were asked for parts whose channels and indices a template
        load, a new template, a restored state or a reorder is about to give to other parts. */
    void supersedePendingJobs();
    /** Moves on with every supersedePendingJobs: a job that finishes under another number than it
        started with was asked for channels that have changed hands since. */
    uint64_t getJobGeneration() const noexcept { return jobGeneration; }
    /** The warnings of an import: the key named by the file against its notes, and empty measures
        measured in the given meter; empty when neither applies. */
    static juce::String midiImportWarnings (const juce::File& file, const ParsedMidiImport& import,
                                            int meterNumerator, int meterDenominator);

    /** Runs a job on the MIDI-import pool, which owns and deletes it. */
    void addImportJob (juce::ThreadPoolJob* job);
    /** Runs a job on the instrument-save pool, which owns and deletes it. */
    void addInstrumentSaveJob (juce::ThreadPoolJob* job);
    /** The MIDI-import jobs queued or running; 0 once every import has been parsed. */
    int getNumImportJobs() const { return midiImportPool.getNumJobs(); }
    /** Waits for every running import and instrument-save job and stops the difference log: both
        work on the engine, the sampler and the template, so the processor's destructor calls this
        before any of those goes. */
    void drainJobs();

    //==============================================================================
    // Part order and colours (message thread).

    /** Reorders the parts and everything kept per part or per channel; entry k of the order is the
        old index of the part that goes to place k. False, changing nothing, for anything that is
        not a permutation of the parts. The caller suspends processing. */
    bool applyPartOrder (const std::vector<int>& order);
    /** Moves the channels' sounds and records along with a reorder or a removal of parts: entry k
        is the new index of old part k, and a removed part's channel goes to the first channel the
        kept parts leave free. The caller suspends processing. */
    void followPartOrder (const std::vector<int>& newIndexOf);
    /** Moves the part with 1-based number `from` to number `to` and keeps it selected. */
    void moveGenerativePart (int from, int to);
    /** A stable display colour for a part index. */
    juce::Colour colourForPart (int index);
    /** How many colours past the four fixed ones have been chosen so far; each is kept for good. */
    int getNumChosenPartColours() const noexcept { return (int) partColours.size(); }

    //==============================================================================
    // The developer log of template differences (message thread).

    /** Checks every 30 seconds whether the template turned unsaved (the interactive processor
        only; an offline one never logs). */
    void startTemplateDiffLog();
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

    void clearEffectTails();
    void forgetWorkOfTheOldParts();

    const Siblings siblings;

    std::function<void (const juce::File&)> onTemplateFileRequested;
    juce::String savedTemplateJson;

    std::array<juce::String, 17> channelInstrumentFiles;
    juce::String lastAutoMapFolder;
    std::array<juce::String, 17> channelMissingInstrumentFiles;
    juce::StringArray missingInstrumentFiles;
    juce::StringArray unmatchedFiles;

    juce::RecentlyOpenedFilesList recentTemplates;
    juce::RecentlyOpenedFilesList recentInstruments;

    juce::ThreadPool instrumentSavePool { 1 };

    DiffLogTimer templateDiffLogTimer { *this };
    bool templateDiffLogged = false;
    juce::File templateDiffMarkerFile;
    juce::File templateDiffLogFile;

    std::vector<juce::Colour> partColours;

    juce::String currentTemplateFile;
    bool templateKindKnown = false;

    juce::ThreadPool midiImportPool { 1 };
    std::atomic<int> midiImportGeneration { 0 };
    uint64_t jobGeneration = 0;

    juce::StringArray instrumentLoadErrors;

    juce::String pathBeforeAutoMap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTemplate)
};

#pragma once

#include "processor/AutomationRecording.h"
#include "processor/EffectLinesKeeper.h"
#include "processor/ExternalControlMap.h"
#include "osc/OscMessage.h"
#include "osc/OscServer.h"
#include "engine/GenerativeEngine.h"
#include "model/PartRules.h"
#include "processor/FileAuditioner.h"
#include "processor/MetronomeState.h"
#include "processor/NamedStates.h"
#include "processor/ParameterValueTable.h"
#include "processor/PartParameterMirror.h"
#include "processor/PreviewTone.h"
#include "processor/TemplatePreloadCache.h"
#include "processor/UndoHistory.h"
#include "sampler/EffectsChain.h"
#include "sampler/PerformanceRecorder.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

/**
    The one object that owns every engine for the whole run: the parameter tree, the sampler with
    its channel effects chains, the master chain, the recorder and its disk thread, the file
    auditioner, the external-control map and the OSC server, the generative engine with the live
    template, and the small state that the audio block, the saved state and the editor share.

    Members are declared in construction order and several subsystems reach them directly, so the
    order below is part of the design: the threads and pools that run jobs against other members
    are stopped and drained in the destructor before anything those jobs touch is destroyed.

    Two kinds of instance exist: the interactive one of the application (offline = false) and a
    short-lived offline one that renders a template without a device. The offline processor starts
    no timers of its own, no OSC server, no recording thread and no undo listening, and does not
    install the starter content.

    Threads: structural changes of the live template and the sampler happen on the message thread
    inside a ScopedProcessingSuspend; everything the message thread asks of the audio block goes
    through atomics (transport requests, fade target, keys-play mode, auditioner switch). Single
    settings of the live template change between two blocks through editLiveTemplate, and the
    message thread reads the template whole through copyLiveTemplate, because every block writes
    the selected part, the tempo and the meter into it.
*/
class OrvoSamplerAudioProcessor : public juce::AudioProcessor
{
public:
    explicit OrvoSamplerAudioProcessor (bool offline = false);
    ~OrvoSamplerAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Identity and audio-block overrides.
    const juce::String getName() const override                   { return "ORVO Sampler"; }
    bool acceptsMidi() const override                             { return true; }
    bool producesMidi() const override                            { return false; }
    bool isMidiEffect() const override                            { return false; }
    double getTailLengthSeconds() const override                  { return 0.0; }
    bool hasEditor() const override                               { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override                                 { return 1; }
    int getCurrentProgram() override                              { return 0; }
    void setCurrentProgram (int) override                         {}
    const juce::String getProgramName (int) override              { return {}; }
    void changeProgramName (int, const juce::String&) override    {}
    void releaseResources() override                              {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The text of the editor's non-finite diagnostic, empty while nothing was caught. */
    juce::String getNonFiniteDiagnostic() const;

    /** The safety limiter on one output channel: pulls the gain down fast wherever the signal
        passes 0.6 and lets it recover slowly; gain carries over from one block to the next. */
    static void limitChannel (float* samples, int numSamples, float& gain) noexcept;

    //==============================================================================
    // Transport requests (message thread). The audio thread serves them at its next block.

    /** Play button on: restart at restartMeasure and cancel a running stop countdown. */
    void requestStart();
    /** Play button off: release every note now and hard-stop channels 1..15 three seconds later. */
    void requestStop();
    /** Plays from a 1-based measure, restarting at once when already playing. */
    void playFromMeasure (int measure);
    /** Restarts at a measure when playing; does nothing when stopped. */
    void restartWhilePlaying (int measure);
    /** The user chose between the host's tempo (false) and the template's (true). */
    void chooseTemplateTempo (bool useTemplate);

    //==============================================================================
    // Suspending the audio block around structural changes. Guards nest: processing resumes
    // when the outermost one ends.
    void beginProcessingSuspend();
    void endProcessingSuspend();

    bool isOffline() const noexcept { return offline; }

    //==============================================================================
    // The live template as a whole (message thread).

    /** What plays now, in the form a template file stores it: instruments of the channels, mute
        flags, and for templates with named states the values of the first state. */
    GenerativeTemplate buildLiveTemplateSnapshot() const;
    /** The live template as one whole copy taken between two audio blocks: each block writes the
        selected part's knobs, the tempo and the meter into it. */
    GenerativeTemplate copyLiveTemplate() const;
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
        Failures are recorded in the missing lists. */
    void loadEachPartsOwnInstrument();

    //==============================================================================
    // Template operations (message thread).

    /** Reads a template file into the engine and makes it the live template, with its instruments;
        false with a sentence in error when the file cannot be read as a template. */
    bool loadGenerativeTemplate (const juce::File& file, juce::String& error, bool addToRecents = true);
    /** Replaces the live template by a blank one. */
    void newGenerativeTemplate();
    /** Writes the live template into its own folder (with copies of its MIDI files). */
    bool saveGenerativeTemplateAs (const juce::File& file, juce::String& error);
    /** Takes the live template as the new saved baseline. */
    void markTemplateSaved();
    /** True when the live template differs from the saved baseline or from the current state. */
    bool isTemplateDirty() const;

    // Template-wide edits, each as one suspended step.
    void setGenerativeTemplateGameAudio (bool isGameAudio);
    void setGenerativeTemplateMoods (const std::vector<juce::String>& moods);
    void setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan);
    void setKeyAndScaleTogether (int keyRoot, int modeIndex);

    //==============================================================================
    // Template preload (message thread). The decoding runs on the sampler's pool; progress and
    // results come back on the message thread.

    /** Decodes the instruments of a template into the preload cache ahead of its load, or joins
        a running preload of it, or finds it already cached (onDone is then called before the
        return). An empty text when accepted, else why not. onProgress hears fractions below 1;
        onDone is called once the instruments are cached. Either may be empty. */
    juce::String preloadTemplate (const juce::File& templateFile, std::function<void (float)> onProgress,
                                  std::function<void()> onDone);
    /** Cancels a running preload of the template (its result is dropped when it ends) and forgets
        its cached instruments. */
    void unloadPreloadedTemplate (const juce::File& templateFile);
    /** Cancels every running preload and empties the preload cache. */
    void unloadAllPreloadedTemplates();
    /** True while the template's instruments are being decoded. */
    bool isTemplateBeingPreloaded (const juce::File& templateFile) const;
    /** True while a preload of the template runs whose result will be dropped (it was unloaded). */
    bool isTemplatePreloadCancelled (const juce::File& templateFile) const;
    /** Calls callback when the next preload of the template finishes uncancelled; a callback added
        while none runs waits for the next one. */
    void runWhenPreloaded (const juce::File& templateFile, std::function<void()> callback);
    /** Writes one timing line of a preload to the system log and keeps it in preloadLog. */
    void logPreloadTiming (const juce::String& line);

    //==============================================================================
    // Part content and instruments (message thread).

    /** Called with (ok, notes, warnings, error) once an instrument load or folder import ends. */
    using InstrumentLoadCallback = SamplerEngineAsync::LoadCallback;
    /** Called with (ok, error, warnings, key root 0..11, minor) once a MIDI import ends. */
    using MidiImportCallback = std::function<void (bool, const juce::String&, const juce::String&, int, bool)>;

    /** Appends a part (at most 15) on a channel cleared of any earlier instrument, selects it and
        clears the undo history; false when the template is full. */
    bool addGenerativePart();
    /** Replaces a part's drum lanes; an invalid index drops them. */
    void setDrumLanes (int partIndex, std::vector<DrumLane> lanes);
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
    /** The warnings of an import: the key named by the file against its notes, and empty measures
        measured in the given meter; empty when neither applies. */
    static juce::String midiImportWarnings (const juce::File& file, const ParsedMidiImport& import,
                                            int meterNumerator, int meterDenominator);

    /** Reorders the parts and everything kept per part or per channel; entry k of the order is the
        old index of the part that goes to place k. False, changing nothing, for anything that is
        not a permutation of the parts. The caller suspends processing. */
    bool applyPartOrder (const std::vector<int>& order);
    /** Moves the part with 1-based number `from` to number `to` and keeps it selected. */
    void moveGenerativePart (int from, int to);
    /** A stable display colour for a part index. */
    juce::Colour colourForPart (int index);

    /** The selected channel's instrument path when the last folder auto-map was requested. */
    juce::String pathBeforeAutoMap;

    //==============================================================================
    /** Somebody waiting for a running template preload. */
    struct PreloadListener
    {
        std::function<void (float)> onProgress;
        std::function<void()> onDone;
    };

    /** A timer that runs one installed callback. */
    class CallbackTimer : public juce::Timer
    {
    public:
        std::function<void()> callback;
        void timerCallback() override { if (callback) callback(); }
    };

    //==============================================================================
    // Members, in construction order. Several subsystems use them directly.

    std::function<void (const juce::File&)> onTemplateFileRequested;
    std::function<void (const juce::String&, const std::vector<osc::Arg>&)> oscReplyHandler;
    std::function<void()> onHistoryChanged;

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    juce::String savedTemplateJson;

    SamplerEngine samplerEngine;
    SamplerEngineAsync samplerAsync { samplerEngine };

    FileAuditioner fileAuditioner;
    std::array<PreviewTone, 128> previewTones {};
    juce::MidiBuffer previewMidiScratch;
    double previewSampleRate = 44100.0;
    std::atomic<int> keysPlayMode { 0 };
    bool anyPreviewToneActive = false;
    juce::AudioBuffer<float> dryRecordBuffer;
    float limiterGains[2] { 1.0f, 1.0f };

    std::array<juce::String, 17> channelInstrumentFiles;
    juce::String lastAutoMapFolder;
    std::array<juce::String, 17> channelMissingInstrumentFiles;
    juce::StringArray missingInstrumentFiles;
    juce::StringArray unmatchedFiles;

    juce::RecentlyOpenedFilesList recentTemplates;
    juce::RecentlyOpenedFilesList recentInstruments;

    juce::ThreadPool instrumentSavePool { 1 };

    ExternalControlMap externalControlMap;
    juce::TimeSliceThread recordingThread { "ORVO Recording" };

    CallbackTimer templateDiffLogTimer;
    bool templateDiffLogged = false;
    juce::File templateDiffMarkerFile;
    juce::File templateDiffLogFile;

    PerformanceRecorder recorder { recordingThread };
    std::atomic<bool> recordDry { false };

    AutomationRecording automation { *this };

    PartParameterMirror parameterMirror { *this };
    std::atomic<float> templateFade { 1.0f };

    UndoHistory undoHistory { *this };
    std::vector<juce::Colour> partColours;

    GenerativeEngine generativeEngine;

    // Transport. The host members are written by the audio thread and read by the editor and the
    // template operations, hence atomic; the stop countdown belongs to the audio thread alone.
    std::atomic<bool> playing { false };
    std::atomic<bool> followHostTempo { false };
    std::atomic<bool> hostMeterValid { false };
    std::atomic<bool> hostPositionValid { false };
    std::atomic<bool> hostTempoValid { false };
    std::atomic<bool> useTemplateTempo { false };
    std::atomic<double> tempoAtChoice { 0.0 };
    std::atomic<double> hostTempo { 120.0 };
    std::atomic<int> hostNumerator { 4 };
    std::atomic<int> hostDenominator { 4 };
    std::atomic<bool> hostSyncActive { false };
    std::atomic<double> lastHostPpq { -1.0 };
    std::atomic<bool> restartRequested { false };
    std::atomic<int> restartMeasure { 1 };
    std::atomic<bool> allNotesOffRequested { false };
    double stopCountdownSeconds = -1.0;

    juce::String currentTemplateFile;
    bool templateKindKnown = false;
    EffectsChain masterEffects;
    EffectLinesKeeper effectLines { samplerEngine, masterEffects };

    juce::ThreadPool midiImportPool { 1 };
    std::atomic<int> midiImportGeneration { 0 };

    MetronomeState metronome;

    juce::StringArray instrumentLoadErrors;
    juce::CriticalSection preloadLogLock;
    juce::StringArray preloadLog;
    std::atomic<bool> tempoBlink { true };

    bool oscEnabled = false;
    int oscPort = 8000;
    juce::String oscStartError;
    juce::String lastOscProblem;

    NamedStates namedStates { *this };

    TemplatePreloadCache preloadCache;
    std::set<juce::String> preloadsInProgress;
    std::set<juce::String> cancelledPreloads;
    std::map<juce::String, std::vector<std::function<void (std::shared_ptr<SamplerEngineAsync::PreparedSounds>, const juce::String&)>>> preparedSoundWaiters;
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);
    int oscReplyPort = 8001;
    std::map<juce::String, std::vector<PreloadListener>> preloadListeners;

    OscServer oscServer;
    /** Applies one OSC message the server received, on the message thread. The remote-control
        layer above the processor sets it (OscCommands::attach); until then messages are ignored. */
    std::function<void (const osc::Message&)> onOscMessage;

private:
    /** The transport's requests from the message thread that only the audio thread may act on,
        so that a Start right after a Stop is never overwritten by the Stop's countdown. */
    enum TransportCommand { noCommand, startCommand, stopCommand };
    std::atomic<int> transportCommand { noCommand };

    const bool offline;
    int suspendDepth = 0;

    void loadSavedControllerMappings();
    void installUndoHooks();
    bool installPreloadedSounds (const juce::File& instrument, int channel);
    void checkTemplateDifferences();

    // Audio block stages.
    bool runTransport (juce::MidiBuffer& midi, int numSamples) noexcept;
    void readPlayHead (int numSamples, bool& render) noexcept;
    void seekEngineToMeasure (int measure) noexcept;
    void changeEngineSampleRate (double newRate) noexcept;
    void capturePreviewNotes (juce::MidiBuffer& midi) noexcept;
    void renderPreviewTones (juce::AudioBuffer<float>& buffer) noexcept;
    void renderFilePreview (juce::AudioBuffer<float>& buffer) noexcept;
    void applyOutputFade (juce::AudioBuffer<float>& buffer) noexcept;
    void applySafetyLimiter (juce::AudioBuffer<float>& buffer) noexcept;

    // Saved state.
    bool restoreStateTemplate (const juce::XmlElement& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoSamplerAudioProcessor)
};

/**
    Keeps the audio block from running for its lifetime: structural changes of the live template or
    the sampler (loading a template, adding or moving parts, replacing lanes) happen inside one, so
    that no block ever sees them half done. Guards nest.
*/
class ScopedProcessingSuspend
{
public:
    explicit ScopedProcessingSuspend (OrvoSamplerAudioProcessor& p) : processor (p) { processor.beginProcessingSuspend(); }
    ~ScopedProcessingSuspend() { processor.endProcessingSuspend(); }

private:
    OrvoSamplerAudioProcessor& processor;
    JUCE_DECLARE_NON_COPYABLE (ScopedProcessingSuspend)
};

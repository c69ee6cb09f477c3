#pragma once

#include "control/ExternalControlMap.h"
#include "control/OscMessage.h"
#include "control/OscServer.h"
#include "engine/GenerativeEngine.h"
#include "processor/FileAuditioner.h"
#include "processor/MetronomeState.h"
#include "processor/PreviewTone.h"
#include "sampler/EffectsChain.h"
#include "sampler/PerformanceRecorder.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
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
    through atomics (transport requests, fade target, keys-play mode, auditioner switch).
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
    // Selected part and parameters (message thread).

    /** The 0-based selected part from "Gen. Selected Part", 0 when the template has no parts. */
    int getSelectedPartIndex() const;
    /** Selects a part and copies its fields into the part-view parameters. */
    void selectGenerativePartAndLoad (int index);
    /** Copies the selected part (and, in master-effects mode, the master effects) into the
        part-view parameters under parameterLoadLock. */
    void loadSelectedPartIntoParameters();
    /** Copies the template's key, mode, tempo and meter into their parameters. */
    void loadTemplateWideParameters();

    /** Writes every parameter into the live template, the sampler channels, the voices and the
        effects chains. Audio thread, prepareToPlay, or message thread with processing suspended. */
    void updateEngineParameters() noexcept;

    /** The plain value of a parameter in its own units, 0 when the ID names none. */
    float parameterValue (const juce::String& paramID) const noexcept;
    /** Sets a parameter to a plain value (snapped by its range) and notifies its listeners. */
    void writeParameter (const juce::String& paramID, float value);

    //==============================================================================
    // Suspending the audio block around structural changes. Guards nest: processing resumes
    // when the outermost one ends.
    void beginProcessingSuspend();
    void endProcessingSuspend();

    bool isOffline() const noexcept { return offline; }

    //==============================================================================
    /** One recorded knob position of an automation recording: measures since the start and the
        parameter's value in its own units. */
    struct AutomationRecordingSample
    {
        double measures = 0.0;
        float value = 0.0f;
    };

    /** Watches the four recorded parameters while an automation recording is armed. */
    class AutomationRecordingListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit AutomationRecordingListener (OrvoSamplerAudioProcessor& owner) : processor (owner) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        OrvoSamplerAudioProcessor& processor;
    };

    /** One running volume glide of a named-state recall. */
    struct StateRamp
    {
        int partIndex = 0;
        float startDb = 0.0f;
        float targetDb = 0.0f;
        double startMs = 0.0;
        double durationMs = 0.0;
        bool muteAtEnd = false;
        float restoreDb = 0.0f;
    };

    /** The 33 ms message-thread timer that advances stateRamps. */
    class StateRampTimer : public juce::Timer
    {
    public:
        explicit StateRampTimer (OrvoSamplerAudioProcessor& owner) : processor (owner) {}
        void timerCallback() override;

    private:
        OrvoSamplerAudioProcessor& processor;
    };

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

    std::atomic<bool> automationRecordArmed { false };
    int automationRecordPart = 0;
    double automationRecordStartMs = 0.0;
    double automationRecordStartMeasure = 0.0;
    float automationRecordStartValues[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<std::vector<AutomationRecordingSample>, 4> automationSamples;
    AutomationRecordingListener automationListener { *this };

    std::set<juce::String> partParameterIds;
    std::atomic<float> templateFade { 1.0f };

    std::vector<juce::Colour> partColours;

    GenerativeEngine generativeEngine;

    // Transport (the audio thread owns everything that is not atomic here).
    std::atomic<bool> playing { false };
    bool followHostTempo = false;
    bool hostMeterValid = false;
    bool hostPositionValid = false;
    bool hostTempoValid = false;
    std::atomic<bool> useTemplateTempo { false };
    std::atomic<double> tempoAtChoice { 0.0 };
    double hostTempo = 120.0;
    int hostNumerator = 4;
    int hostDenominator = 4;
    bool hostSyncActive = false;
    double lastHostPpq = -1.0;
    std::atomic<bool> restartRequested { false };
    std::atomic<int> restartMeasure { 1 };
    std::atomic<bool> allNotesOffRequested { false };
    double stopCountdownSeconds = -1.0;

    std::atomic<bool> masterFxMode { false };
    juce::String currentTemplateFile;
    bool templateKindKnown = false;
    std::atomic<bool> masterReverbFreeze { false };
    EffectsChain masterEffects;

    juce::ThreadPool midiImportPool { 1 };
    std::atomic<int> midiImportGeneration { 0 };

    MetronomeState metronome;

    juce::StringArray instrumentLoadErrors;
    std::atomic<bool> loadingPartParameters { false };
    juce::CriticalSection preloadLogLock;
    juce::StringArray preloadLog;
    juce::CriticalSection parameterLoadLock;
    std::atomic<bool> tempoBlink { true };

    bool oscEnabled = false;
    int oscPort = 8000;
    juce::String oscStartError;
    juce::String lastOscProblem;

    std::vector<StateRamp> stateRamps;
    juce::String currentStateName;
    StateRampTimer stateRampTimer { *this };

    std::set<juce::String> preloadsInProgress;
    std::set<juce::String> cancelledPreloads;
    std::map<juce::String, std::vector<std::function<void (std::shared_ptr<SamplerEngineAsync::PreparedSounds>, const juce::String&)>>> preparedSoundWaiters;
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);
    int oscReplyPort = 8001;
    std::map<juce::String, std::vector<PreloadListener>> preloadListeners;

    OscServer oscServer;

private:
    /** The transport's requests from the message thread that only the audio thread may act on,
        so that a Start right after a Stop is never overwritten by the Stop's countdown. */
    enum TransportCommand { noCommand, startCommand, stopCommand };
    std::atomic<int> transportCommand { noCommand };

    const bool offline;
    int suspendDepth = 0;

    void loadSavedControllerMappings();
    void handleOscMessage (const osc::Message& message);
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

    // Parameter write-back helpers.
    void writeSelectedPartBack() noexcept;
    void pushPartSoundSettings (int partIndex) noexcept;
    void pushMasterEffects() noexcept;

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

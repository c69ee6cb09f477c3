#pragma once

#include "processor/AutomationRecording.h"
#include "processor/EffectLinesKeeper.h"
#include "processor/ExternalControlMap.h"
#include "processor/InstrumentLibrarySave.h"
#include "engine/GenerativeEngine.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/NamedStates.h"
#include "processor/OutputStages.h"
#include "processor/PartColours.h"
#include "processor/PartListEdits.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/ProcessorTransport.h"
#include "processor/RemoteControl.h"
#include "processor/TemplateCheck.h"
#include "processor/TemplatePreload.h"
#include "processor/UndoHistory.h"
#include "sampler/EffectsChain.h"
#include "sampler/PerformanceRecorder.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    The one object that owns every engine for the whole run: the parameter tree, the sampler with
    its channel effects chains, the master chain, the recorder and its disk thread, the file
    auditioner, the external-control map and the OSC server, the generative engine with the live
    template, and the small state that the audio block, the saved state and the editor share.

    Its work is divided into topics, each an object that owns its state and says what may change
    it: the live template as a whole (load, save, baseline), its edits, its background jobs and
    the channels' instruments, the transport, the part-parameter mirror, named states, the edits
    of the part list, automation recording, template preloads, the output stages, remote control
    and the saving of auto-mapped instruments into the library. Beside them it holds the engines,
    which have methods of their own. Members are declared in construction order, and that order
    is part of the design: the threads and pools that run jobs against other members are stopped
    and drained in the destructor before anything those jobs touch is destroyed.

    Two kinds of instance exist: the interactive one of the application (offline = false) and a
    short-lived offline one that renders a template without a device. The offline processor starts
    no timers of its own, no OSC server, no recording thread and no undo listening, and does not
    install the starter content.

    Threads: structural changes of the live template and the sampler happen on the message thread
    inside a ScopedProcessingSuspend; everything the message thread asks of the audio block goes
    through atomics (transport requests, fade target, keys-play mode, auditioner switch). Single
    settings of the live template change between two blocks through the edits' editLiveTemplate,
    and the message thread reads the template whole through their copyLiveTemplate, because every
    block writes the selected part, the tempo and the meter into it.
*/
class OrvoSamplerAudioProcessor : public juce::AudioProcessor,
                                  public ProcessingSuspender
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
    /** The editor the installed factory makes; JUCE's generic editor while none is installed. */
    juce::AudioProcessorEditor* createEditor() override;
    /** The editor lives in a layer above the processor, which therefore cannot name it: that layer
        installs its factory here once the processor is built. */
    void setEditorFactory (std::function<juce::AudioProcessorEditor* (OrvoSamplerAudioProcessor&)> factory) { editorFactory = std::move (factory); }
    int getNumPrograms() override                                 { return 1; }
    int getCurrentProgram() override                              { return 0; }
    void setCurrentProgram (int) override                         {}
    const juce::String getProgramName (int) override              { return {}; }
    void changeProgramName (int, const juce::String&) override    {}
    /** The device player calls it when its device stops, or before it starts another. */
    void releaseResources() override                              { audioRunning.store (false); }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** True once a saved state brought back a template, whatever it holds (a blank one too): the
        session a new start continues. */
    bool hasRestoredSession() const noexcept { return sessionRestored; }

    /** The text of the editor's non-finite diagnostic, empty while nothing was caught. */
    juce::String getNonFiniteDiagnostic() const;
    /** The chain the effect controls edit: the master chain in master-effects mode, else the
        selected part's channel chain (channel 1 without parts). */
    const EffectsChain& getEffectsChainInView() const;

    //==============================================================================
    // Suspending the audio block around structural changes. Guards nest: processing resumes
    // when the outermost one ends.
    void beginProcessingSuspend() override;
    void endProcessingSuspend() override;

    bool isOffline() const noexcept { return offline; }

    /** True from prepareToPlay until releaseResources: a device (or a host) runs the audio block.
        Without one the processor keeps a nominal rate, but no block ever comes. Any thread. */
    bool isAudioRunning() const noexcept override { return audioRunning.load(); }

    /** Records the mix before the master chain (true) or after it (false) from the next block. */
    void setRecordDry (bool dry) noexcept                 { recordDry.store (dry); }
    bool isRecordingDry() const noexcept                  { return recordDry.load(); }

    /** Expires when the processor starts to go: jobs that call back later check it first. */
    std::weak_ptr<bool> getLifetimeToken() const noexcept { return lifetimeToken; }

    using TemplateCheckFinding = ::TemplateCheckFinding;
    /** Why parts of the live template are silent or odd, in the live settings and every named state. */
    std::vector<TemplateCheckFinding> checkTemplate() const
    {
        return TemplateCheck::run (TemplateCheck::gather (templateEdits, channelInstruments, namedStates, samplerEngine, generativeEngine, parameters));
    }

    //==============================================================================
    // The topics and the engines, in construction order. Each topic takes the siblings it uses;
    // a reference to a sibling declared further down is only kept, never used, until the
    // constructor's body runs.

private:
    // Before every topic, which copy it: jobs that call back later check it first.
    std::shared_ptr<bool> lifetimeToken = std::make_shared<bool> (true);

public:
    // The keepers of per-part state register here as they are built; destroyed after all of them.
    PartOrderFollowers partOrder;

    // What each channel plays; first to follow a reorder, so that the sampler's channels have
    // moved before any other keeper looks at them.
    ChannelInstruments channelInstruments { samplerEngine, partOrder };

    // The live template and its neighbours are the first topics, so destroyed last: the
    // destructor drains the jobs and stops the difference log beforehand.
    LiveTemplateEdits templateEdits { LiveTemplateEdits::Siblings { *this, *this, partOrder, parameters, generativeEngine,
                                                                    parameterMirror, samplerEngine, channelInstruments,
                                                                    undoHistory } };
    LiveTemplate liveTemplate { LiveTemplate::Siblings { *this, *this, keyboardState, samplerEngine, channelInstruments,
                                                         generativeEngine, templateEdits, templateJobs, parameterMirror,
                                                         transport, output, masterEffects, effectLines, templatePreload,
                                                         namedStates, automation, undoHistory } };
    // After the live template, whose recent instruments it adds to.
    LiveTemplateJobs templateJobs { LiveTemplateJobs::Siblings { *this, lifetimeToken, partOrder, samplerEngine, samplerAsync,
                                                                 generativeEngine, parameterMirror, channelInstruments,
                                                                 templateEdits, undoHistory, liveTemplate.getRecentInstruments(),
                                                                 onHistoryChanged } };
    /** The display colour of each part place, kept for the whole run. */
    PartColours partColours;

    /** Called on the message thread after an undo, a redo, or an undo step a finished job recorded;
        the editor installs it to refresh what it shows. */
    std::function<void()> onHistoryChanged;

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;

private:
    // Looked up once, so that the engine update and the audio block read values without a lookup.
    const ParameterValueTable parameterValues { parameters };

public:
    SamplerEngine samplerEngine;
    SamplerEngineAsync samplerAsync { samplerEngine };
    /** Writes the reviewed auto-mapped instrument into the library (its jobs run on the live
        template jobs' instrument-saving pool). */
    InstrumentLibrarySave librarySave { samplerEngine, channelInstruments, templateJobs, liveTemplate.getRecentInstruments() };

    OutputStages output { generativeEngine, parameterValues };

    ExternalControlMap externalControlMap;
    juce::TimeSliceThread recordingThread { "ORVO Recording" };

    PerformanceRecorder recorder { recordingThread };

    AutomationRecording automation { *this, parameters, getCallbackLock(), partOrder, generativeEngine, parameterMirror, transport, templateEdits };

    PartParameterMirror parameterMirror { parameters, parameterValues, generativeEngine, samplerEngine, masterEffects, transport, output };

    UndoHistory undoHistory { *this };

    GenerativeEngine generativeEngine;

    ProcessorTransport transport { *this, parameterValues, generativeEngine, samplerEngine, output };

    EffectsChain masterEffects;
    EffectLinesKeeper effectLines { samplerEngine, masterEffects };

    TemplatePreload templatePreload { lifetimeToken, samplerEngine, samplerAsync, remoteControl };

    RemoteControl remoteControl;

    NamedStates namedStates { *this, parameters, getCallbackLock(), partOrder, generativeEngine, parameterMirror, transport, templateEdits };

    PartListEdits partListEdits { *this, partOrder, generativeEngine, samplerEngine, channelInstruments, templateEdits, templateJobs,
                                 parameterMirror, undoHistory };

private:
    juce::AudioBuffer<float> dryRecordBuffer;
    std::atomic<bool> recordDry { false };
    std::atomic<bool> audioRunning { false };

    std::function<juce::AudioProcessorEditor* (OrvoSamplerAudioProcessor&)> editorFactory;
    const bool offline;
    int suspendDepth = 0;
    bool sessionRestored = false;

    void loadSavedControllerMappings();
    void installUndoHooks();

    // Saved state.
    bool restoreStateTemplate (const juce::XmlElement& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoSamplerAudioProcessor)
};

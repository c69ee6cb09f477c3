#pragma once

#include "model/EffectSettings.h"
#include "processor/ParameterValueTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <set>
#include <vector>

class EffectsChain;
class GenerativeEngine;
class OutputStages;
class ProcessorTransport;
class SamplerEngine;

/**
    Keeps the part-view parameters and the live template in step.

    Most parameters are only a view: they show the selected part of the live template (or, in
    master-effects mode, the effect settings of the master chain). Selecting a part copies its
    fields into them; every audio block copies them back into that part and pushes every part's
    sound settings into the sampler channels, the voices and the effects chains. A load and the
    write-back must never overlap, or the new part would receive a mix of the old part's values
    and its own: a load holds a lock that the write-back only tries, and marks its writes as the
    processor's own so that listeners reacting to the user's hand ignore them.

    Threads: loads, selection and parameter writes run on the message thread; updateEngineParameters
    runs on the audio thread (or on the message thread with processing suspended) and neither
    allocates nor waits. The master-effects switch and the master reverb freeze are atomics that
    both sides read.
*/
class PartParameterMirror
{
public:
    /** Mirrors the parameter tree (which, with its value table, must already exist and outlive the
        mirror) into the engine's live template; the sampler's channels and voices, the master chain
        and the output stages' trim take the sound settings, and the transport tells whether the
        host's tempo and meter replace the template's. */
    PartParameterMirror (juce::AudioProcessorValueTreeState& parameters, const ParameterValueTable& parameterValues,
                         GenerativeEngine& generativeEngine, SamplerEngine& samplerEngine, EffectsChain& masterEffects,
                         const ProcessorTransport& transport, OutputStages& output);

    /** The 0-based selected part from "Gen. Selected Part", 0 when the template has no parts. */
    int getSelectedPartIndex() const;
    /** Selects a part and copies its fields into the part-view parameters. */
    void selectGenerativePartAndLoad (int index);
    /** Copies the selected part (and, in master-effects mode, the master effects) into the
        part-view parameters under the load lock. */
    void loadSelectedPartIntoParameters();
    /** Copies the template's key, mode, tempo and meter into their parameters. */
    void loadTemplateWideParameters();

    /** Writes every parameter into the live template, the sampler channels, the voices and the
        effects chains. Audio thread, prepareToPlay, or message thread with processing suspended. */
    void updateEngineParameters() noexcept;
    /** Copies the part-view parameters into the selected part now, as the next audio block would,
        and nothing else. Message thread, with processing suspended, before parts move. */
    void storeSelectedPartFromParameters() noexcept;

    /** The plain value of a parameter in its own units, 0 when the ID names none. Finds the
        parameter by ID: the audio thread reads through getValueTable() instead. */
    float parameterValue (const juce::String& paramID) const noexcept;
    /** Every parameter's live value, looked up once: what the audio block reads. */
    const ParameterValueTable& getValueTable() const noexcept { return parameterValueTable; }
    /** Sets a parameter to a plain value (snapped by its range) and notifies its listeners. */
    void writeParameter (const juce::String& paramID, float value);
    /** writeParameter for a value the model sets itself (a lane's chance, a named state's level):
        no move of the user's hand, so it neither takes a playing lane over nor is recorded. */
    void writeParameterFromModel (const juce::String& paramID, float value);

    /** True while a load or a model write is filling the parameters: their changes are the
        processor's own, not the user's. */
    bool isLoadingPartParameters() const noexcept { return loadingPartParameters.load(); }

    /** The IDs that have shown a part or the master effects since the processor was built; undo
        steps of these are restored in the view they were made in. */
    const std::set<juce::String>& getPartParameterIds() const noexcept { return partParameterIds; }

    /** True while the effect parameters show and edit the master chain instead of the part's. */
    bool isMasterFxMode() const noexcept { return masterFxMode.load(); }
    /** Switches what the effect parameters edit; the caller reloads the parameters to show it. */
    void setMasterFxMode (bool shouldShowMaster) noexcept { masterFxMode.store (shouldShowMaster); }

    /** The master chain's reverb freeze, which no effect settings record stores. */
    bool isMasterReverbFreeze() const noexcept { return masterReverbFreeze.load(); }
    /** Freezes or releases the master reverb from the next audio block on. */
    void setMasterReverbFreeze (bool shouldFreeze) noexcept { masterReverbFreeze.store (shouldFreeze); }

    /** Marks the parameter writes of its lifetime as the processor's own, as a load does: the
        engine update writes nothing back and the automation listeners ignore them. Nests, keeping
        the mark until the outermost one ends. Message thread. */
    class ScopedLoadingFlag
    {
    public:
        explicit ScopedLoadingFlag (PartParameterMirror& m) : flag (m.loadingPartParameters), previous (flag.exchange (true)) {}
        ~ScopedLoadingFlag() { flag.store (previous); }

    private:
        std::atomic<bool>& flag;
        const bool previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedLoadingFlag)
    };

    /** Holds the load lock for its lifetime, so that no audio block writes the parameters back
        while parts move under them. Nests on the same thread. */
    class ScopedLoadLock
    {
    public:
        explicit ScopedLoadLock (PartParameterMirror& m) : lock (m.parameterLoadLock) {}

    private:
        const juce::ScopedLock lock;
        JUCE_DECLARE_NON_COPYABLE (ScopedLoadLock)
    };

private:
    void writeSelectedPartBack() noexcept;
    void pushPartSoundSettings (int partIndex) noexcept;
    void pushMasterEffects() noexcept;

    juce::AudioProcessorValueTreeState& parameters;
    const ParameterValueTable& parameterValueTable;
    GenerativeEngine& generativeEngine;
    SamplerEngine& samplerEngine;
    EffectsChain& masterEffects;
    const ProcessorTransport& transport;
    OutputStages& output;

    /** A continuous effect setting and the range of its parameter: every chain plays the setting
        within that range, whether it came through the parameter or straight from a template.
        Not-a-number plays as the parameter's default. */
    struct EffectBound
    {
        float EffectSettings::* field;
        float lowest, highest, fallback;
    };

    std::vector<EffectBound> effectBounds;

    std::set<juce::String> partParameterIds;
    std::atomic<bool> loadingPartParameters { false };
    juce::CriticalSection parameterLoadLock;
    std::atomic<bool> masterFxMode { false };
    std::atomic<bool> masterReverbFreeze { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartParameterMirror)
};

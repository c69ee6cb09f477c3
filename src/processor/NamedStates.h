#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <vector>

class GenerativeEngine;
class LiveTemplateSettings;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class ProcessorTransport;

/**
    The live template's named states: capturing the live settings as a state, recalling a state,
    and the level glides that a recall with a fade leaves running.

    A state holds the template's key, tempo and plan and, per part, its mute, its level and its
    other settings. A recall sets everything at once except the levels of a fade, which glide from
    where each part is now; a part the state mutes first glides down to silence and is muted at
    the end, so no mute clicks. The recall that was asked for last is the current state; the
    template-dirty check compares the live settings against it.

    Threads: everything runs on the message thread, the glides included: a 33 ms timer advances
    them. Changes the audio block could see half done are made inside ScopedProcessingSuspend.
*/
class NamedStates
{
public:
    /** One running level glide of a recall. */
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

    /** No current state and no glide. Recalls write through the parameter mirror and the engine
        with the audio block held off; the glides follow every reorder of the parts. */
    NamedStates (ProcessingSuspender& suspender, const juce::AudioProcessorValueTreeState& parameters,
                 const juce::CriticalSection& blockLock, PartOrderFollowers& partOrder,
                 GenerativeEngine& generativeEngine, PartParameterMirror& parameterMirror, ProcessorTransport& transport,
                 LiveTemplateSettings& liveTemplate);

    /** Applies a state at once, or with level glides over fadeSeconds; the state becomes the
        current one. Always returns an empty text. */
    juce::String applyTemplateState (const GenerativeTemplate::TemplateState& state, double fadeSeconds,
                                     bool restartAtStateMeasure, bool processingAlreadySuspended);
    /** The live template as a named state of that name. */
    GenerativeTemplate::TemplateState captureLiveState (const juce::String& name) const;
    /** Recalls the named state (name trimmed, case ignored); an empty text on success, else why not. */
    juce::String recallTemplateState (const juce::String& name, double fadeSeconds);
    /** Sets a part's level: the "Gen. Part Gain" parameter for the selected part, the part's gain
        otherwise. An index out of range or a level that is no number changes nothing. */
    void setPartVolumeDb (int partIndex, float volumeDb);

    /** Stores the live settings as a named state (name trimmed); a state whose name differs only
        in letter case is replaced in place. False with a sentence in error for an empty name or
        when a new state would pass the limit of states. */
    bool captureTemplateState (const juce::String& name, juce::String& error);
    /** Erases the first state whose name matches (name trimmed, case ignored); the others keep
        their order. False, changing nothing, when the template holds no state of that name. */
    bool deleteTemplateState (const juce::String& name);
    /** The current state's name as the template spells it; empty when the template holds no
        state of that name. */
    juce::String getCurrentTemplateStateName() const;
    /** The current state's name exactly as the last recall or capture recorded it, kept even after
        the template lost a state of that name; empty when none was recalled since the last load. */
    const juce::String& getRecordedStateName() const noexcept { return currentStateName; }

    /** Makes the named state the current one without recalling it: a restored session was
        playing it, with whatever was changed since. An empty name leaves no current state. */
    void restoreCurrentStateName (const juce::String& name) { currentStateName = name; }

    /** Drops every running glide, leaving each part at the level it has reached. */
    void stopRamps();
    /** Drops every glide and the current state: the parts they named are about to be replaced. */
    void forgetRampsAndCurrentState();
    /** Moves the glides along with a reorder or a removal of parts: entry k is the new index of old
        part k, -1 for a removed part, whose glides are dropped. */
    void followPartOrder (const std::vector<int>& newIndexOf);

    /** Moves every glide to where it stands at nowMs (on the hi-res millisecond counter), ends the
        finished ones and stops the timer once none is left. The timer calls this with the time. */
    void advanceRamps (double nowMs);
    /** True while a recall's levels are still gliding. */
    bool hasRunningRamps() const noexcept { return ! stateRamps.empty(); }
    /** The running glides in the order the recall started them. */
    const std::vector<StateRamp>& getRamps() const noexcept { return stateRamps; }
    /** True while the timer that advances the glides runs. */
    bool isRampTimerRunning() const noexcept { return stateRampTimer.isTimerRunning(); }

private:
    /** The 33 ms message-thread timer that advances stateRamps. */
    class StateRampTimer : public juce::Timer
    {
    public:
        explicit StateRampTimer (NamedStates& owner) : namedStates (owner) {}
        void timerCallback() override { namedStates.advanceRamps (juce::Time::getMillisecondCounterHiRes()); }

    private:
        NamedStates& namedStates;
    };

    ProcessingSuspender& suspender;
    const juce::AudioProcessorValueTreeState& parameters;
    const juce::CriticalSection& blockLock;
    GenerativeEngine& generativeEngine;
    PartParameterMirror& parameterMirror;
    ProcessorTransport& transport;
    LiveTemplateSettings& liveTemplate;
    std::vector<StateRamp> stateRamps;
    juce::String currentStateName;
    StateRampTimer stateRampTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamedStates)
};

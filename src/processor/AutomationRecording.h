#pragma once

#include "base/MillisecondClock.h"
#include "model/AutomationLane.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class GenerativeEngine;
class LiveTemplateSettings;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class ProcessorTransport;

/**
    The automation lanes of the parts and the recording of new lanes from the four recorded knobs
    (cutoff, resonance, volume and pan of the selected part).

    Lanes are stored into the live template here, so that the selected part's chance knobs follow
    them and their playback restarts. A recording watches the four knobs from its start: every
    move made while they show the recorded part becomes a sample timed in measures since the start
    (the knobs of another selected part move that part's settings, not the recorded ones), on the transport while it plays and
    on the wall clock at the template's tempo while it is stopped. Stopping turns every knob that
    moved into a lane of the part that was selected at the start: a loop rounded to a quarter bar,
    or, over a timeline lane, points at the bars counted from the part's entry. Any move of a
    recorded knob by the user's hand also takes over a playing lane of the selected part, armed or
    not, until the lane is resumed.

    Threads: lanes and the recording's start and stop belong to the message thread. Knobs move on
    other threads too (mapped MIDI controllers move them from the audio thread): such a move only
    fills a preallocated slot of a lock-free FIFO with the facts of its moment, and the message
    thread turns posted moves into samples, on a 100 ms timer while armed and before every move of
    its own. A generation number tells the posts of an earlier recording from those of this one.
*/
class AutomationRecording
{
public:
    /** One recorded knob position: measures since the recording's start and the parameter's
        value in its own units. */
    struct AutomationRecordingSample
    {
        double measures = 0.0;
        float value = 0.0f;
    };

    /** Not yet watching the knobs of the parameter tree; the processor starts that once its
        parameters exist. The block lock is the audio callback's, under which the transport's
        position is read; the recording's part follows every reorder of the parts. */
    AutomationRecording (ProcessingSuspender& suspender, juce::AudioProcessorValueTreeState& parameters,
                         const juce::CriticalSection& blockLock,
                         PartOrderFollowers& partOrder, GenerativeEngine& generativeEngine,
                         PartParameterMirror& parameterMirror, const ProcessorTransport& transport,
                         const LiveTemplateSettings& liveTemplate);

    /** Stops the drain timer; the processor stops the knob watching before this. */
    ~AutomationRecording();

    /** The ID of the knob parameter a target drives (and records); empty outside the four. */
    static const juce::String& knobParameterId (AutomationTarget target);

    /** Starts watching the four recorded knobs of the processor's parameter tree. */
    void startListening();

    /** Stops watching the knobs, so no move reaches this object any more. */
    void stopListening();

    //==============================================================================
    // Lanes and recording (message thread). None of these is an undo step.

    /** Stores a lane (normalised) into a part and restarts its playback; for the selected part
        the target's chance parameter shows the lane's chance. The caller suspends processing. */
    void applyAutomationLane (int partIndex, AutomationTarget target, AutomationLane lane);
    /** applyAutomationLane with processing suspended for its duration. */
    void setAutomationLane (int partIndex, AutomationTarget target, AutomationLane lane);
    /** Switches the selected part's lane of a target off, keeping its points so that it can be
        switched on again unchanged. */
    void clearAutomationLane (AutomationTarget target);
    /** Hands the selected part's knob of a target back to its lane after the user took it over;
        nothing happens while the engine has no state for that part. */
    void resumeAutomation (AutomationTarget target);
    /** Who drives the selected part's knob of a target: 0 no lane (no part, no engine state, or a
        lane that is off or has no points), 3 taken over by the user, otherwise 1 while the lane
        waits and 2 while it produces a value. */
    int automationLaneState (AutomationTarget target) const;

    /** One part's lane of a target, with the measure the part enters at (from 1). */
    struct PartLane
    {
        bool partExists = false;
        AutomationLane lane;
        int enterMeasure = 1;
    };
    /** Reads a part's lane between two blocks, since every block writes the selected part's
        chance into its lanes. A part that does not exist reads as an off lane of length 1 and
        chance 1, entering at measure 1. Message thread. */
    PartLane readPartLane (int partIndex, AutomationTarget target) const;
    /** Where the transport stands, in measures since the song's start, at the template's tempo
        and meter; 0 before the engine knows its sample rate. Message thread. */
    double transportMeasures() const;
    /** Arms recording of the four knobs for the selected part, from the current position. */
    void startAutomationRecording();
    /** Disarms recording and turns every knob that moved into a lane of the recorded part, thinned
        to at most 64 points. A recording of 0.0001 measures or less changes no lane. */
    void stopAutomationRecording();

    /** True from a start until the next stop: knob moves are being recorded. */
    bool isRecording() const noexcept                        { return automationRecordArmed.load(); }
    /** The 0-based part the running or last recording writes its lanes into. */
    int getRecordedPart() const noexcept                     { return automationRecordPart.load(); }
    /** Keeps the recorded part when parts change places: entry k is the new index of old part k,
        -1 for a removed part; an empty list when the whole template is replaced. A recorded
        part that is gone leaves the recording nothing to write its lanes into. Message thread,
        with processing suspended. */
    void followPartOrder (const std::vector<int>& newIndexOf) noexcept;
    /** The samples of one target taken by the running or last recording, in arrival order until
        the stop sorts them; posted moves appear only once the message thread has drained them. */
    const std::vector<AutomationRecordingSample>& getRecordedSamples (AutomationTarget target) const
    {
        return automationSamples[(size_t) target];
    }
    /** Replaces the millisecond clock a recording times the moves on while the transport is
        stopped (the high-resolution counter by default), so that a test decides how much time
        passes between its moves however slowly it runs. Set it before knobs move on other
        threads: a move reads it on whichever thread makes it. */
    void setClock (std::function<double()> newClock)         { clock.replace (std::move (newClock)); }

private:
    /** Watches the four recorded parameters. */
    class AutomationRecordingListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit AutomationRecordingListener (AutomationRecording& owner) : recording (owner) {}
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        AutomationRecording& recording;
    };

    /** Drains the moves posted from other threads while a recording is armed. */
    class DrainTimer : public juce::Timer
    {
    public:
        explicit DrainTimer (AutomationRecording& owner) : recording (owner) {}
        void timerCallback() override { recording.drainPostedAutomationMoves(); }

    private:
        AutomationRecording& recording;
    };

    /** A knob move made on another thread, with the facts of its moment. */
    struct PostedAutomationMove
    {
        int generation = 0;
        int target = 0;
        float value = 0.0f;
        bool playing = false;
        double transportMeasures = 0.0;
        double clockMs = 0.0;
        double measuresPerSecond = 0.0;
    };

    void recordAutomationMove (int target, float value);
    void drainPostedAutomationMoves();
    double automationMeasuresPerSecond() const noexcept;
    double automationTransportMeasures() const noexcept;
    double automationRecordingNow (bool isPlaying, double transportMeasures, double clockMs, double measuresPerSecond) const noexcept;
    /** automationRecordingNow with the position, tempo and meter read between two blocks. Message thread. */
    double automationRecordingNowBetweenBlocks (bool isPlaying, double clockMs) const;

    ProcessingSuspender& suspender;
    juce::AudioProcessorValueTreeState& parameters;
    const juce::CriticalSection& blockLock;
    GenerativeEngine& generativeEngine;
    PartParameterMirror& parameterMirror;
    const ProcessorTransport& transport;
    const LiveTemplateSettings& liveTemplate;

    std::atomic<bool> automationRecordArmed { false };
    // Read by the knob listener on whichever thread moves a knob (the audio block for a MIDI
    // controller) while the message thread starts a recording or moves parts.
    std::atomic<int> automationRecordPart { 0 };
    /** What a recording times the moves on while the transport is stopped. */
    MillisecondClock clock;
    double automationRecordStartMs = 0.0;
    double automationRecordStartMeasure = 0.0;
    float automationRecordStartValues[numAutomationTargets] { 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<std::vector<AutomationRecordingSample>, numAutomationTargets> automationSamples;
    AutomationRecordingListener automationListener { *this };

    static constexpr int automationFifoSize = 4096;
    juce::AbstractFifo automationFifo { automationFifoSize };
    std::array<PostedAutomationMove, automationFifoSize> automationFifoMoves {};
    std::atomic<int> automationRecordGeneration { 0 };

    // Last, so that it is destroyed first: its callback drains into the members above.
    DrainTimer automationDrainTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRecording)
};

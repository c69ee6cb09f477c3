#pragma once

#include "model/EffectSettings.h"
#include "model/ModelNames.h"

#include "sampler/DelayEffect.h"
#include "sampler/ModulationEffect.h"
#include "sampler/ReverbEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

/**
    One channel's modulation, delay and reverb, processed in place on a block of audio.

    The sampler engine runs every instrument channel's block through its own chain, and the processor
    runs the summed output through one more, the master chain. The owner pushes the part's or the
    template's settings through the three setters once per block, before process, and the order
    of reverb and delay beside them; the chain converts nothing itself (tempo-synced times arrive
    as milliseconds and hertz). The chain also remembers the first place where a non-finite sample
    appeared, for the processor's diagnostic.

    A chain is used with one or two channels: channel 0 uses the first of every per-side state, every
    further channel the second.

    Most chains are idle most of the time: a channel without a part, a part between phrases. A
    chain with every effect off leaves the block alone at no cost, and a chain whose input has been
    silent for longer than its effects can ring (worked out from their feedback and line lengths,
    down to -120 dB) rests: it skips the block, and picks up again from the near-silent state it
    left when sound comes back. A held frozen reverb never lets its chain rest.

    The delay's line and the reverb's lines are allocated only when they are switched on,
    never on the audio thread: allocateLines gives them their memory on the message thread (the
    owner calls it when it pushes settings there, at template load, in prepare, and regularly to
    serve effects the audio thread found switched on without their lines, such as by automation).
    Until then such an effect is silent and the block passes through it unchanged.

    Everything the chain holds lives in one object it owns, so that a part reorder moves a chain by
    exchanging two pointers: nothing is copied or allocated, and nothing can be left behind.

    A chain whose part has gone gets no settings any more, so it would hold what it had for good:
    a frozen reverb, echoes, and an echo of every note cut off as the part went. Its owner asks for
    silence instead (requestSilence), an atomic flag that the audio thread serves before the
    chain's next setting or block, so that the message thread never touches lines while a block may
    be playing them.
*/
class EffectsChain
{
public:
    using DelayType = DelayEffect::Type;
    static constexpr DelayType Analog = DelayEffect::Analog, Digital = DelayEffect::Digital, Tape = DelayEffect::Tape;

    static constexpr int numDelayTypes = DelayEffect::numTypes;
    static constexpr int numSyncDivisions = ::numSyncDivisions;

    /** Length in beats of each tempo-sync division, parallel to the model's syncDivisionNames. */
    static constexpr float syncDivisionBeats[numSyncDivisions] {
        0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 4.0f
    };

    /** The delay times in ms that each kind offers; an unknown kind offers the Digital range.
        The time parameter itself keeps the widest range, so the kind's limits are applied where
        the time is used. */
    static juce::Range<float> delayTimeRangeMs (int type) noexcept { return DelayEffect::timeRangeMs (type); }

    /** Stages of the non-finite record, as getFirstNonFiniteStage returns them. */
    enum NonFiniteStage
    {
        afterModulation = 0,
        afterDelay,
        afterReverb
    };

    /** The editor's names of the stages, indexed by NonFiniteStage. */
    static constexpr const char* nonFiniteStageNames[3] { "After Modulation", "After Delay", "After Reverb" };

    /** The longest delay the line plays; longer times are halved until they fit, so a tempo-synced
        time stays on the beat grid. */
    static constexpr float longestDelayMs = DelayEffect::longestDelayMs;

    /** Allocates the chain's state, effects and scratch included: construct it outside the audio
        callback. */
    EffectsChain();
    ~EffectsChain();

    /** Sizes and clears every effect for the spec's sample rate and channel count, dropping every
        tail. Allocates (the lines of the effects switched on): call it outside the audio callback
        or while processing is suspended. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Message thread, safe while the audio thread processes. Allocates the lines of the delay and
        the reverb when asked for here or when the audio thread found the effect switched on
        without them; what is there already stays. Does nothing before prepare. */
    void allocateLines (bool forDelay, bool forReverb);

    /** As allocateLines for the effects `settings` switch on, with the reverb's lines sized for
        the space they set: for settings just loaded (a template), which reach the chain only
        with the next block. */
    void allocateLinesFor (const EffectSettings& settings);

    /** True while an effect switched on waits for allocateLines. */
    bool isWaitingForLines() const noexcept;

    /** True while the chain rests on silence (see the class comment). */
    bool isResting() const noexcept;

    /** Exchanges everything with another chain: settings, delay and reverb tails, a frozen
        reverb and the non-finite record. Message thread, while processing is suspended; it
        allocates nothing. */
    void swapWith (EffectsChain& other) noexcept;

    /** Message thread. Before its next setting or block the chain switches every effect off and
        empties every line, a frozen reverb's too, so that nothing it holds sounds again; settings
        that switch an effect on afterwards start it afresh. A pending request moves with the
        chain in swapWith. Allocates and locks nothing. */
    void requestSilence() noexcept;

    /** Sets the modulation effect; see ModulationEffect::setParameters. */
    void setChorusParameters (bool enabled, ModulationEffect::Type type, float rateHz, float depth, float mix) noexcept;

    /** Sets the delay; see DelayEffect::setParameters. */
    void setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept;

    /** Sets the reverb; see ReverbEngine::setParameters. */
    void setReverbParameters (bool enabled, ReverbEngine::Type type, float roomSize, float damping, float mix,
                              bool diffuseSharp, bool freeze) noexcept;

    /** Runs modulation, delay and reverb (or reverb before delay) over the block in place, and
        records the first stage after which a non-finite sample showed. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The delay stage alone; leaves the block untouched while the delay is off, unprepared or
        without its line, and then returns false. */
    bool processDelay (juce::AudioBuffer<float>& buffer) noexcept;

    /** The delay time actually played for a setting: halved while above longestDelayMs. */
    static float effectiveDelayTime (float timeMs) noexcept { return DelayEffect::effectiveTime (timeMs); }

    /** The first stage after which a non-finite sample was seen, or -1; never cleared. */
    int getFirstNonFiniteStage() const noexcept;

    /** The lowest channel that held it, or -1 until a stage is recorded. */
    int getFirstNonFiniteChannel() const noexcept;

    /** The reverb, for the editor's diagnostic line of its published values. */
    const ReverbEngine& getReverb() const noexcept;

    /** When set, the reverb runs before the delay; written by the owner beside the setters. */
    void setReverbBeforeDelay (bool reverbFirst) noexcept;
    bool isReverbBeforeDelay() const noexcept;

private:
    struct State;

    /** True when the block holds an infinite or not-a-number sample after the stage; the first
        such stage and channel are recorded. */
    bool checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept;
    /** Empties the lines of the stage that turned the block non-finite, and the block, so that the
        stage's feedback does not carry the broken value on: the chain sounds again from the next
        block instead of staying broken until the effect is switched off and on. */
    void recoverFrom (NonFiniteStage stage, juce::AudioBuffer<float>& buffer) noexcept;
    bool restsOn (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Audio thread: carries out a pending requestSilence. */
    void serveSilenceRequest() noexcept;
    double tailSamples() const noexcept;

    std::unique_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsChain)
};

#pragma once

#include <juce_core/juce_core.h>

/**
    What a topic may ask of the object that runs the audio block: to hold the block off across a
    structural change, and whether a block runs at all. The processor implements it; topics take
    it instead of the processor, so that they depend on this one promise and not on every sibling
    the processor owns.

    Suspensions nest: processing resumes when the outermost one ends. Message thread.
*/
class ProcessingSuspender
{
public:
    virtual ~ProcessingSuspender() = default;

    /** Keeps the audio block from running until the matching endProcessingSuspend. */
    virtual void beginProcessingSuspend() = 0;
    /** Ends one suspension; the block runs again once none is left. */
    virtual void endProcessingSuspend() = 0;
    /** True while a device (or a host) runs the audio block; without one no block ever comes.
        Any thread. */
    virtual bool isAudioRunning() const noexcept = 0;
};

/**
    Keeps the audio block from running for its lifetime: structural changes of the live template or
    the sampler (loading a template, adding or moving parts, replacing lanes) happen inside one, so
    that no block ever sees them half done. Guards nest.
*/
class ScopedProcessingSuspend
{
public:
    explicit ScopedProcessingSuspend (ProcessingSuspender& s) : suspender (s) { suspender.beginProcessingSuspend(); }
    ~ScopedProcessingSuspend() { suspender.endProcessingSuspend(); }

private:
    ProcessingSuspender& suspender;
    JUCE_DECLARE_NON_COPYABLE (ScopedProcessingSuspend)
};

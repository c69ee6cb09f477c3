#pragma once

#include "model/GenerativeTemplate.h"
#include "sampler/EffectsChain.h"
#include "sampler/SamplerEngine.h"

#include <juce_events/juce_events.h>

#include <atomic>

/**
    Gives the processor's effects chains (one per sampler channel and the master chain) the memory
    of their delay and reverb lines, on the message thread.

    A chain holds a line only once an effect needs it, and the audio thread never allocates (see
    LineMemory). The keeper allocates what a template switches on when the template is loaded or
    the processor prepared, and, every 50 ms, what the audio thread found switched on without its
    lines: an edit or a lane of automation that turns an effect on while playing, which stays
    silent for those few blocks. A processor rendering offline has no deadline and no message loop
    to wait for, so its audio block serves the requests itself, unless its owner serves them
    between blocks as the message thread would, so that its blocks cost what the application's
    do.
*/
class EffectLinesKeeper : private juce::Timer
{
public:
    EffectLinesKeeper (SamplerEngine& engine, EffectsChain& master);
    ~EffectLinesKeeper() override;

    /** Starts serving the audio thread's requests every 50 ms; a real-time processor does. */
    void startServing();

    /** Allocates the lines of every effect the template's parts and master chain switch on (the
        last channel, which also previews the selected part, for that part as well) and serves any
        request. Message thread. */
    void allocateFor (const GenerativeTemplate& templ, int selectedPart);

    /** Allocates the lines the audio thread asked for. Message thread, or the offline render. */
    void serveRequests();

    /** Has the audio block serve the requests itself from its next block on (true), or leaves
        them to serveRequests between blocks (false, where every processor starts). Any thread. */
    void serveInAudioBlock (bool shouldServe) noexcept { audioBlockServes.store (shouldServe, std::memory_order_relaxed); }

    /** Serves the requests when the audio block is to serve them. Audio thread. */
    void serveFromAudioBlock()
    {
        if (audioBlockServes.load (std::memory_order_relaxed))
            serveRequests();
    }

private:
    void timerCallback() override { serveRequests(); }

    SamplerEngine& sampler;
    EffectsChain& masterChain;
    std::atomic<bool> audioBlockServes { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectLinesKeeper)
};

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <memory>

/**
    The zeroed samples of an effect's delay lines, allocated the first time the effect is switched
    on rather than for every channel in advance.

    A delay line of six seconds or a reverb's twelve comb lines weigh more than a megabyte each, and
    most chains never use them. The block is allocated on the message thread (when settings are
    pushed there, at template load, in prepare, or when the audio thread asked for it) and handed
    to the audio thread through an atomic pointer; the audio thread never allocates or frees it, it
    only reads the pointer and, while it is still null, asks for the block and leaves its effect
    silent. A published block stays until prepare changes its size or the owner goes, both of which
    happen while processing is suspended.
*/
class LineMemory
{
public:
    LineMemory() = default;

    /** Message thread. Publishes `count` zeroed samples unless a block is there already; safe
        while the audio thread processes. */
    void allocate (size_t count);

    /** For prepare, with processing suspended: a block that is there takes the new size and is
        cleared; without one nothing is allocated. */
    void resize (size_t count);

    /** For prepare, with processing suspended: drops the block and any request, so that the next
        allocate may choose another size. */
    void release() noexcept;

    /** The samples, or nullptr until allocated. Audio thread. */
    float* get() const noexcept { return published.load (std::memory_order_acquire); }

    /** How many samples the block holds; read it after get() returned the block. */
    size_t size() const noexcept { return count; }

    /** Audio thread: the effect is on but has no block; the message thread allocates it next. */
    void request() noexcept { wanted.store (true, std::memory_order_relaxed); }

    /** True while a request waits for the message thread. */
    bool isRequested() const noexcept { return wanted.load (std::memory_order_relaxed); }

private:
    std::unique_ptr<float[]> block;
    size_t count = 0;
    std::atomic<float*> published { nullptr };
    std::atomic<bool> wanted { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineMemory)
};

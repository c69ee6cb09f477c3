#pragma once

#include <atomic>

/** Exchanges the values held by two atomics. Not one atomic step: it is for moving state between
    two owners while nothing else touches either (the message thread with processing suspended). */
template <typename Value>
void swapAtomicValues (std::atomic<Value>& a, std::atomic<Value>& b) noexcept
{
    const Value value = a.load();
    a.store (b.load());
    b.store (value);
}

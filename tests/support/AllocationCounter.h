// Counts heap allocations made on one thread while armed, so a test can show that
// audio processing allocates nothing. The counting operator new / delete (and,
// outside sanitizer builds, malloc and friends) are defined once, in
// tests/unit/RealtimeSafetyTest.cpp; this header only holds the counter.
#pragma once

#include <pthread.h>

#include <atomic>

namespace testsupport
{
struct AllocationCounter
{
    // Plain globals, constant-initialised: safe to touch from malloc at any time.
    static inline std::atomic<bool> armed { false };
    static inline std::atomic<int> allocations { 0 };
    static inline pthread_t armedThread {};

    static void arm() noexcept
    {
        allocations.store (0);
        armedThread = pthread_self();
        armed.store (true);
    }

    static void disarm() noexcept { armed.store (false); }

    static void noteAllocation() noexcept
    {
        if (armed.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), armedThread))
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
};

/** Arms the counter for its lifetime and tells how many allocations it saw. */
struct ScopedAllocationCount
{
    ScopedAllocationCount() noexcept  { AllocationCounter::arm(); }
    ~ScopedAllocationCount() noexcept { AllocationCounter::disarm(); }

    int allocations() const noexcept { return AllocationCounter::allocations.load(); }
};
} // namespace testsupport

// Runs the message loop from a test until a condition holds, so posted results
// of worker threads and timers get delivered.
#pragma once

#include <juce_events/juce_events.h>

namespace testsupport
{
/** Delivers messages for about the given time. */
inline void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Delivers messages until done() is true (then true) or the time is up (false). */
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessagesFor (5);
    }

    return true;
}
} // namespace testsupport

// For tests whose verdict is how a process of their own ends (a host that
// exits, or ignores SIGCHLD): its exit status and whether it has children left.
#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>

namespace testsupport
{
/** True while this process has a child, running or ended (one that has ended is
    collected by the look). */
inline bool hasChildren()
{
    int status = 0;
    return ::waitpid (-1, &status, WNOHANG) != -1 || errno != ECHILD;
}

/** Ends a test's child process through the exit handlers, as a host exits:
    status 0 when failure is empty, else 1 after saying what failed. */
[[noreturn]] inline void exitChild (const juce::String& failure)
{
    if (failure.isNotEmpty())
        std::cerr << failure << std::endl;

    std::exit (failure.isEmpty() ? 0 : 1);
}
} // namespace testsupport

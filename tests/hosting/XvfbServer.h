// The X server of the window tests: an Xvfb of the test process's own, and a
// fixture that skips its tests when none can be started.
#pragma once

#include "HostFixture.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <string>

namespace hostingtest
{
/** An Xvfb server on a free display number (screen 1920 x 1248), set as DISPLAY
    for this process. It runs with -terminate and this process holds a connection
    to it, so it ends by itself once the process has gone, even after a crash; a
    normal exit stops it. Started on the first call of get(). */
class XvfbServer
{
public:
    static XvfbServer& get();

    bool isRunning() const noexcept                  { return pid > 0; }
    const juce::String& getProblem() const noexcept  { return problem; }

private:
    XvfbServer();

    static std::string findProgram (const juce::String& name);
    void start (std::string program, int number);
    void stop();

    pid_t pid = 0;
    juce::String problem;
};

/** A loaded instance, with the X server running; skips the test without Xvfb. */
class WindowFixture : public HostFixture
{
protected:
    void SetUp() override
    {
        auto& server = XvfbServer::get();

        if (! server.isRunning())
            GTEST_SKIP() << server.getProblem();

        HostFixture::SetUp();
    }
};
} // namespace hostingtest

#include "XvfbServer.h"

#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hostingtest
{
namespace
{
/** Opens a connection to the X server in DISPLAY and keeps it for the process's
    life (defined at the end of this file, away from Xlib's macros). */
bool holdDisplayConnection();
} // namespace

XvfbServer& XvfbServer::get()
{
    static XvfbServer server;
    return server;
}

XvfbServer::XvfbServer()
{
    const auto program = findProgram ("Xvfb");

    if (program.empty())
    {
        problem = "Xvfb is not installed (apt-get install xvfb)";
        return;
    }

    const auto first = 100 + (int) (getpid() % 400);

    for (int number = first; number < first + 40 && pid <= 0; ++number)
        if (! juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists()
            && ! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            start (program, number);

    if (pid <= 0)
        problem = "no Xvfb server could be started on a free display number";
    else
        std::atexit ([] { get().stop(); });
}

std::string XvfbServer::findProgram (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", {}))
    {
        const auto candidate = (folder + "/" + name).toStdString();

        if (access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    return {};
}

void XvfbServer::start (std::string program, int number)
{
    std::string display = ":" + std::to_string (number);
    std::string screen = "-screen", screenNumber = "0", geometry = "1920x1248x24";
    std::string noListen = "-nolisten", tcp = "tcp", terminate = "-terminate";
    char* arguments[] = { program.data(), display.data(), screen.data(), screenNumber.data(), geometry.data(),
                          noListen.data(), tcp.data(), terminate.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t child = 0;
    const auto spawned = posix_spawn (&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return;

    setenv ("DISPLAY", display.c_str(), 1);

    // Wait until the server takes connections; give up when it exits (the
    // number was taken after all) or after five seconds.
    for (int waited = 0; waited < 5000; waited += 50)
    {
        if (waitpid (child, nullptr, WNOHANG) == child)
            return;

        if (holdDisplayConnection())
        {
            pid = child;
            return;
        }

        juce::Thread::sleep (50);
    }

    kill (child, SIGTERM);
    waitpid (child, nullptr, 0);
}

void XvfbServer::stop()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = 0;
    }
}
} // namespace hostingtest

// Xlib last: its macros (None, Bool, Status, ...) clash with names used above.
#include <X11/Xlib.h>

namespace hostingtest
{
namespace
{
bool holdDisplayConnection()
{
    static Display* held = nullptr;

    if (held == nullptr)
        held = XOpenDisplay (nullptr);

    return held != nullptr;
}
} // namespace
} // namespace hostingtest

#include "update/Launcher.h"

#include "update/AddressPolicy.h"

#include <vector>

#if ! JUCE_WINDOWS
 #include <algorithm>
 #include <cerrno>
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace tessaly::update
{
namespace
{
   #if ! JUCE_WINDOWS
    /** Waits for the openers that were still running when their launch had its
        answer, for as long as the plug-in is loaded, so that none stays behind
        as a zombie after its window has closed. */
    class ChildReaper final : private juce::Thread
    {
    public:
        static ChildReaper& getInstance()
        {
            static ChildReaper reaper;
            return reaper;
        }

        void adopt (int child)
        {
            {
                const juce::ScopedLock sl (lock);
                children.push_back (child);
            }

            startThread();
            notify();
        }

    private:
        ChildReaper() : juce::Thread ("Tessaly reaper") {}

        ~ChildReaper() override
        {
            signalThreadShouldExit();
            notify();
            stopThread (1000);
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                bool waiting = false;

                {
                    const juce::ScopedLock sl (lock);

                    // A child is done with once collected, or when it is not
                    // ours to collect any more (ECHILD).
                    children.erase (std::remove_if (children.begin(), children.end(), [] (int child)
                                    {
                                        int status = 0;
                                        return ::waitpid ((pid_t) child, &status, WNOHANG) != 0;
                                    }),
                                    children.end());

                    waiting = ! children.empty();
                }

                wait (waiting ? 100 : -1);
            }
        }

        juce::CriticalSection lock;
        std::vector<int> children;
    };
   #endif
} // namespace

bool SystemLauncher::startInstaller (const juce::File& installer)
{
    if (! installer.existsAsFile())
        return false;

   #if JUCE_WINDOWS || JUCE_MAC
    // The file itself is handed to the system's executor (no command line is
    // parsed), which also lets an installer ask for elevation.
    return installer.startAsProcess();
   #else
    return openWithDesktop (installer.getFullPathName());
   #endif
}

bool SystemLauncher::openPage (const juce::String& address)
{
    if (! isSafePageAddress (address))
        return false;

   #if JUCE_WINDOWS || JUCE_MAC
    return juce::URL (address).launchInDefaultBrowser();
   #else
    // JUCE's own opener goes through /bin/sh here, so the address is given to
    // the desktop's opener as a plain argument instead.
    return openWithDesktop (address);
   #endif
}

bool SystemLauncher::openWithDesktop (const juce::String& target)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (target);
    return false;
   #else
    const auto opener = findProgramOnPath ("xdg-open", juce::SystemStats::getEnvironmentVariable ("PATH", {}));

    if (! opener.existsAsFile())
        return false;

    const auto child = spawnProgram (opener, juce::StringArray (target));

    if (child < 0)
        return false;

    // xdg-open exits non-zero when it found nothing that opens the target
    // ("no method available" exits 3); one that is still busy handing over
    // (or is the browser itself) has started it.
    return waitForChild (child, openerWaitMs) != ChildExit::failed;
   #endif
}

//==============================================================================
LaunchQueue::LaunchQueue()
    : juce::Thread ("Tessaly launcher")
{
    selfReference = this;
}

LaunchQueue::~LaunchQueue()
{
    signalThreadShouldExit();
    notify();
    stopThread (openerWaitMs + 2000);
}

void LaunchQueue::start (Launch launch, Answer onAnswer)
{
   #if JUCE_LINUX || JUCE_BSD
    {
        const juce::ScopedLock sl (lock);
        tasks.push_back ({ std::move (launch), std::move (onAnswer) });
    }

    startThread();
    notify();
   #else
    // The system's own calls return at once here (and like to be made on the
    // message thread); the answer still arrives later, as on Linux.
    answer (launch(), std::move (onAnswer));
   #endif
}

void LaunchQueue::run()
{
    while (! threadShouldExit())
    {
        Task task;
        bool found = false;

        {
            const juce::ScopedLock sl (lock);

            if (! tasks.empty())
            {
                task = std::move (tasks.front());
                tasks.pop_front();
                found = true;
            }
        }

        if (! found)
        {
            wait (-1);
            continue;
        }

        const auto result = task.launch != nullptr && task.launch();
        answer (result, std::move (task.onAnswer));
    }
}

void LaunchQueue::answer (bool result, Answer onAnswer)
{
    juce::MessageManager::callAsync ([queue = selfReference, result, onAnswer = std::move (onAnswer)]
    {
        if (queue.get() != nullptr && onAnswer != nullptr)
            onAnswer (result);
    });
}

juce::String choosePage (const juce::String& page, const juce::String& homePage)
{
    if (isSafePageAddress (page))
        return page;

    if (isSafePageAddress (homePage))
        return homePage;

    return {};
}

bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage)
{
    const auto chosen = choosePage (page, homePage);
    return chosen.isNotEmpty() && launcher.openPage (chosen);
}

juce::File findProgramOnPath (const juce::String& name, const juce::String& pathList)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (pathList, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

       #if JUCE_WINDOWS
        if (candidate.existsAsFile())
            return candidate;
       #else
        struct stat info {};
        const auto* path = candidate.getFullPathName().toRawUTF8();

        if (::stat (path, &info) == 0 && S_ISREG (info.st_mode) && ::access (path, X_OK) == 0)
            return candidate;
       #endif
    }

    return {};
}

int spawnProgram (const juce::File& program, const juce::StringArray& arguments)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (program, arguments);
    return -1;
   #else
    if (! program.existsAsFile())
        return -1;

    // Every argument is one element of argv; posix_spawn (unlike execvp) never
    // hands a file it cannot execute to a shell.
    juce::StringArray argumentTexts (program.getFullPathName());
    argumentTexts.addArray (arguments);

    std::vector<char*> argv;
    std::vector<juce::String> storage (argumentTexts.begin(), argumentTexts.end());

    for (auto& text : storage)
        argv.push_back (const_cast<char*> (text.toRawUTF8()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
   #if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The host's open files are not the opener's business.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);
   #endif

    pid_t child = -1;
    const auto result = ::posix_spawn (&child, storage.front().toRawUTF8(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    return result == 0 ? (int) child : -1;
   #endif
}

ChildExit waitForChild (int child, int timeoutMs)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (child, timeoutMs);
    return ChildExit::failed;
   #else
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        int status = 0;
        const auto result = ::waitpid ((pid_t) child, &status, WNOHANG);

        if (result == (pid_t) child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? ChildExit::succeeded : ChildExit::failed;

        if (result < 0 && errno != EINTR)
        {
            // Not ours to wait for: a host that ignores SIGCHLD has its children
            // collected by the system, and their status is lost. The opener was
            // started, which is all that can be known.
            return ChildExit::succeeded;
        }

        if (result == 0
            && (juce::Time::getMillisecondCounter() >= end || juce::Thread::currentThreadShouldExit()))
        {
            ChildReaper::getInstance().adopt (child);
            return ChildExit::stillRunning;
        }

        if (result == 0)
            juce::Thread::sleep (5);
    }
   #endif
}
} // namespace tessaly::update

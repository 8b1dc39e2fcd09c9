#include "update/Launcher.h"

#include "update/AddressPolicy.h"

#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <csignal>
 #include <ctime>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace tessaly::update
{
namespace
{
   #if JUCE_LINUX || JUCE_BSD
    // What the go-between writes to its pipe: how the program ended.
    constexpr char exitedWithZero = 's', exitedOtherwise = 'f', ranOnPastTheLimit = 'r';

    /** Time to spare for the go-between beyond the program's own limit. */
    constexpr int goBetweenGraceMs = 2000;

    long long monotonicMs() noexcept
    {
        timespec now {};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        return (long long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
    }

    /** A fork in the go-between, which has only one thread: glibc's _Fork runs
        no fork handlers. */
    pid_t forkOnce() noexcept
    {
       #if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
        return ::_Fork();
       #else
        return ::fork();
       #endif
    }

    void closeFilesFrom (int first, int openFileLimit) noexcept
    {
       #if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
        if (::close_range ((unsigned int) first, ~0u, 0) == 0)
            return;
       #endif

        for (auto fd = first; fd < openFileLimit; ++fd)
            ::close (fd);
    }

    struct GoBetweenPlan
    {
        const char* path;
        char* const* argv;
        char* const* envp;
        int answerFd, timeoutMs, openFileLimit;
    };

    /** The go-between: a copy of a process that may run many threads, so from
        here to its end only async-signal-safe calls are made, on what the
        parent prepared before it forked. */
    [[noreturn]] void runGoBetween (const GoBetweenPlan& plan) noexcept
    {
        // A host may ignore SIGCHLD, which would take the program's status away
        // from this process too (and pass the setting on to the program).
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        ::sigemptyset (&defaultAction.sa_mask);
        ::sigaction (SIGCHLD, &defaultAction, nullptr);

        const auto program = forkOnce();

        if (program == 0)
        {
            // Nothing to read, and none of the host's open files.
            const auto devNull = ::open ("/dev/null", O_RDONLY);

            if (devNull > 0)
                ::dup2 (devNull, 0);

            closeFilesFrom (3, plan.openFileLimit);
            ::execve (plan.path, plan.argv, plan.envp); // never hands a file it cannot run to a shell
            ::_exit (127);
        }

        auto answer = exitedOtherwise;

        if (program > 0)
        {
            const auto end = monotonicMs() + plan.timeoutMs;

            for (;;)
            {
                int status = 0;
                const auto result = ::waitpid (program, &status, WNOHANG);

                if (result == program)
                {
                    answer = WIFEXITED (status) && WEXITSTATUS (status) == 0 ? exitedWithZero : exitedOtherwise;
                    break;
                }

                if (result < 0 && errno != EINTR)
                    break;

                if (result == 0 && monotonicMs() >= end)
                {
                    answer = ranOnPastTheLimit;
                    break;
                }

                const timespec pause { 0, 5 * 1000 * 1000 };
                ::nanosleep (&pause, nullptr);
            }
        }

        while (::write (plan.answerFd, &answer, 1) < 0 && errno == EINTR) {}

        // The program, when still running, is handed to the system with our end.
        ::_exit (0);
    }

    /** Reads the go-between's answer, for up to timeoutMs and while the calling
        thread may go on; 0 when there is none. */
    char readAnswer (int fd, int timeoutMs)
    {
        const auto end = monotonicMs() + timeoutMs;

        while (! juce::Thread::currentThreadShouldExit() && monotonicMs() < end)
        {
            pollfd reading { fd, POLLIN, 0 };
            const auto ready = ::poll (&reading, 1, 20);

            if (ready < 0 && errno != EINTR)
                return 0;

            if (ready <= 0)
                continue;

            char answer = 0;
            const auto count = ::read (fd, &answer, 1);

            if (count == 1)
                return answer;

            if (count == 0 || errno != EINTR)
                return exitedOtherwise; // the go-between ended without an answer
        }

        return 0;
    }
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

    // xdg-open exits non-zero when it found nothing that opens the target
    // ("no method available" exits 3); one that is still busy handing over
    // (or is the browser itself) has started it.
    return runProgram (opener, juce::StringArray (target), openerWaitMs) != ChildExit::failed;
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

ChildExit runProgram (const juce::File& program, const juce::StringArray& arguments, int timeoutMs)
{
   #if ! (JUCE_LINUX || JUCE_BSD)
    juce::ignoreUnused (program, arguments, timeoutMs);
    return ChildExit::failed;
   #else
    if (! program.existsAsFile())
        return ChildExit::failed;

    // Everything the go-between uses is made before it is forked: every
    // argument is one element of argv.
    std::vector<juce::String> storage { program.getFullPathName() };
    storage.insert (storage.end(), arguments.begin(), arguments.end());

    std::vector<char*> argv;

    for (auto& text : storage)
        argv.push_back (const_cast<char*> (text.toRawUTF8()));

    argv.push_back (nullptr);
    const auto waitMs = juce::jmax (0, timeoutMs);

    int answerPipe[2];

    if (::pipe2 (answerPipe, O_CLOEXEC) != 0)
        return ChildExit::failed;

    const GoBetweenPlan plan { argv.front(), argv.data(), environ, answerPipe[1], waitMs,
                               (int) juce::jlimit (256L, 65536L, ::sysconf (_SC_OPEN_MAX)) };
    const auto goBetween = ::fork();

    if (goBetween == 0)
        runGoBetween (plan);

    ::close (answerPipe[1]);

    if (goBetween < 0)
    {
        ::close (answerPipe[0]);
        return ChildExit::failed;
    }

    const auto answer = readAnswer (answerPipe[0], waitMs + goBetweenGraceMs);
    ::close (answerPipe[0]);

    // Without an answer (the thread is asked to exit) the go-between is ended
    // now; the program, if it started, runs on without it. Either way the
    // go-between is collected here (with SIGCHLD ignored the system does it,
    // and waitpid returns once it has).
    if (answer == 0)
        ::kill (goBetween, SIGKILL);

    int status = 0;
    while (::waitpid (goBetween, &status, 0) < 0 && errno == EINTR) {}

    if (answer == exitedWithZero)
        return ChildExit::succeeded;

    if (answer == exitedOtherwise)
        return ChildExit::failed;

    return ChildExit::stillRunning;
   #endif
}
} // namespace tessaly::update

// Starts a verified installer and opens web pages for the update checker and the
// window. The checker goes through the Launcher interface only, so tests can put
// a recorder in its place and nothing is ever started by them. A launcher may
// take a while to answer (the desktop's opener is given time to say whether it
// could open the target), so the message thread hands its launches to a
// LaunchQueue and gets the answer back later.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

namespace tessaly::update
{
class Launcher
{
public:
    virtual ~Launcher() = default;

    /** Starts (or, where the desktop decides, opens) the installer file; true
        when it was started. May block for up to openerWaitMs: not for the
        message thread. */
    virtual bool startInstaller (const juce::File& installer) = 0;

    /** Opens a page in the default browser; true when it was opened. May block
        for up to openerWaitMs: not for the message thread. */
    virtual bool openPage (const juce::String& address) = 0;
};

/** How long the desktop's opener is given to end. It hands the target over and
    exits; one still running after this counts as having opened it. */
constexpr int openerWaitMs = 2000;

/** The real launcher. The installer's path and the page's address each travel
    as one argument, never through a command shell, and only pages that pass
    isSafePageAddress are opened. On Windows the shell's executor takes the file
    or address itself; on Linux both go to the desktop's opener (xdg-open, found
    on PATH), started directly, and its exit status is the answer: a non-zero
    status or a signal means the target did not open. The opener runs through
    runProgram, so it is never this process's child. */
class SystemLauncher final : public Launcher
{
public:
    SystemLauncher() = default;

    bool startInstaller (const juce::File& installer) override;
    bool openPage (const juce::String& address) override;

    /** Hands a file, folder or address to the desktop's opener as its one
        argument and waits for its answer (Linux; false elsewhere, where JUCE's
        own calls are safe). */
    bool openWithDesktop (const juce::String& target);

    JUCE_DECLARE_NON_COPYABLE (SystemLauncher)
};

/** Runs launches away from the message thread, one after the other, and hands
    each answer to the message thread. Answers that arrive after the queue is
    gone are dropped; its destructor waits for the launch in progress, which a
    SystemLauncher then ends early. Message thread only. */
class LaunchQueue final : private juce::Thread
{
public:
    using Launch = std::function<bool()>;
    using Answer = std::function<void (bool)>;

    LaunchQueue();
    ~LaunchQueue() override;

    /** Queues launch; onAnswer gets its result on the message thread. */
    void start (Launch launch, Answer onAnswer);

private:
    struct Task
    {
        Launch launch;
        Answer onAnswer;
    };

    void run() override;
    void answer (bool result, Answer onAnswer);

    juce::CriticalSection lock;
    std::deque<Task> tasks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LaunchQueue)
    juce::WeakReference<LaunchQueue> selfReference;

    JUCE_DECLARE_NON_COPYABLE (LaunchQueue)
};

/** page when it is a safe https address, otherwise homePage when that is safe,
    otherwise the empty text. */
juce::String choosePage (const juce::String& page, const juce::String& homePage);

/** Opens page when it is a safe https address, otherwise homePage (when that is
    safe). Returns what the launcher answered, false when nothing was opened. */
bool openPageOrHomePage (Launcher& launcher, const juce::String& page, const juce::String& homePage);

/** The first regular, executable file called name in the folders of pathList
    (a PATH value, folders separated by ':'); folders that are not absolute are
    skipped. A missing file when there is none or name holds a separator. */
juce::File findProgramOnPath (const juce::String& name, const juce::String& pathList);

enum class ChildExit
{
    succeeded,   // exited with status 0
    failed,      // did not start, exited with another status, or was ended by a signal
    stillRunning // still running at the limit: it runs on by itself
};

/** Runs program directly (never through a shell, and a file that is not a
    program is not run at all) with arguments as its argv[1..], and waits up to
    timeoutMs for it to end. A short-lived go-between process starts it, waits
    for it and reports how it ended through a pipe, then exits, so the program
    is never this process's child: none is left behind as a zombie, and the
    answer does not depend on how the host handles SIGCHLD. A program still
    running at the limit runs on by itself. When the calling thread is asked to
    exit, the wait ends at once (stillRunning). Not on Windows (failed). */
ChildExit runProgram (const juce::File& program, const juce::StringArray& arguments, int timeoutMs);
} // namespace tessaly::update

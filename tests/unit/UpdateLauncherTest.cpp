// The system launcher on Linux and the downloaded installers on disk: the
// desktop's opener is found on PATH by our own lookup and gets the installer or
// page as its one argument with no shell in between; a file that is not a
// program is never run; installers are named per platform; the next download
// keeps a recently started installer and clears the rest.
#include "update/DownloadFiles.h"
#include "update/Launcher.h"
#include "update/UpdateChecker.h"
#include "update/UpdateJobs.h"

#include "support/ChildProcess.h"
#include "support/MessagePump.h"
#include "support/TemporaryTmpdir.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly::update;

namespace
{
    /** A fresh folder as the temporary folder (and so the updates folder), and
        a PATH of the test's choosing; both are restored afterwards. */
    class UpdateLauncherFixture : public ::testing::Test
    {
    protected:
        // PATH belongs to the whole process, so it is put back after each test. getenv gives null
        // for an unset variable, which must not be assigned to a string.
        void SetUp() override
        {
            if (const char* old = getenv ("PATH"))
                oldPath = old;
        }

        void TearDown() override
        {
            setenv ("PATH", oldPath.c_str(), 1);
        }

        // Written without a byte order mark and with plain newlines, so "#!" are the first bytes
        // of a script and the kernel accepts it. The chmod sets the exact mode, whatever the umask
        // is.
        static juce::File writeFile (const juce::File& file, const juce::String& text, mode_t mode)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text, false, false, "\n");
            ::chmod (file.getFullPathName().toRawUTF8(), mode);
            return file;
        }

        /** An opener that records each argument on a line of its own. */
        juce::File installRecordingOpener()
        {
            const auto bin = tmp.getChildFile ("bin");
            // The script writes to a side file and renames it at the end, so the record never
            // exists half written and waiting for it to appear is enough. mv is called by its full
            // path because PATH holds only this one folder.
            writeFile (bin.getChildFile ("xdg-open"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record().getFullPathName() + ".part\"\n"
                       "/bin/mv \"" + record().getFullPathName() + ".part\" \"" + record().getFullPathName() + "\"\n",
                       0755);
            setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
            return bin;
        }

        juce::File record() const { return tmp.getChildFile ("opened.txt"); }

        // The opener is another process, so its record may come late. After ten seconds without
        // one the result is an empty list, which then fails the caller's comparison. An argument
        // split by a shell would show up as several lines.
        juce::StringArray waitForRecord() const
        {
            const auto end = juce::Time::getMillisecondCounter() + 10000;

            while (! record().existsAsFile() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (10);

            juce::StringArray lines;
            lines.addLines (record().loadFileAsString());
            lines.removeEmptyStrings (false);
            return lines;
        }

        testsupport::TemporaryTmpdir tmpdir { "halvorn-launcher" };
        const juce::File tmp = tmpdir.folder;
        std::string oldPath;
    };
} // namespace

TEST_F (UpdateLauncherFixture, TheOpenerIsFoundOnPathByAbsoluteFoldersOnly)
{
    const auto a = tmp.getChildFile ("a");
    const auto b = tmp.getChildFile ("b");
    const auto c = tmp.getChildFile ("c");
    // The first two folders hold something of the right name that cannot be run: a file without
    // the executable bit, and a folder. The search must pass over both and reach the third.
    writeFile (a.getChildFile ("xdg-open"), "not executable", 0644);
    b.getChildFile ("xdg-open").createDirectory();
    const auto good = writeFile (c.getChildFile ("xdg-open"), "#!/bin/sh\n", 0755);

    struct Case
    {
        juce::String name, path;
        juce::File found;
    };

    // Besides good and bad folders, the cases cover names that are no plain program name: one with
    // a slash, "..", and an empty one. None may lead anywhere, even where the joined path exists.
    const Case cases[] = {
        { "xdg-open", a.getFullPathName() + ":" + b.getFullPathName() + ":" + c.getFullPathName(), good },
        { "xdg-open", "relative/c:" + a.getFullPathName(), {} },
        { "xdg-open", "", {} },
        { "c/xdg-open", tmp.getFullPathName(), {} },
        { "..", c.getFullPathName(), {} },
        { "", c.getFullPathName(), {} },
    };

    for (const auto& t : cases)
        EXPECT_EQ (findProgramOnPath (t.name, t.path), t.found) << t.name << " in " << t.path;

    // A relative folder is skipped even when it holds the program.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // From here the relative "c" really leads to the program, so an empty result shows the rule at
    // work and not a missing file. The old folder is restored because it counts for the whole
    // process.
    tmp.setAsCurrentWorkingDirectory();
    EXPECT_EQ (findProgramOnPath ("xdg-open", "c"), juce::File());
    cwd.setAsCurrentWorkingDirectory();
}

TEST_F (UpdateLauncherFixture, AVerifiedInstallerGoesToTheOpenerAsItsOneArgument)
{
    installRecordingOpener();

    // A downloaded installer: not executable, and a name a shell would act on.
    const auto installer = writeFile (tmp.getChildFile ("Tessaly Updates/x/Setup $(touch pwned) 'a' \"b\";.run"),
                                      "payload", 0644);
    // Makes sure the odd name could be written at all, so a later failure is about the launcher.
    ASSERT_TRUE (installer.existsAsFile()) << installer.getFullPathName();
    ASSERT_TRUE (findProgramOnPath ("xdg-open", getenv ("PATH")).existsAsFile()) << getenv ("PATH");
    SystemLauncher launcher;
    ASSERT_TRUE (launcher.startInstaller (installer));
    // The whole path arrives as one line, spaces and quotes included. Had a shell seen it, it
    // would have been split, and "pwned" would exist.
    EXPECT_EQ (waitForRecord(), juce::StringArray (installer.getFullPathName()));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (tmp.getChildFile ("pwned").exists());

    // Removed first, or the next wait would be satisfied by the installer's record.
    record().deleteFile();
    ASSERT_TRUE (launcher.openPage ("https://www.tessaly.example/halvorn?from=1.0.1"));
    EXPECT_EQ (waitForRecord(), juce::StringArray ("https://www.tessaly.example/halvorn?from=1.0.1"));

    // An address the policy refuses never reaches the opener.
    record().deleteFile();
    EXPECT_FALSE (launcher.openPage ("https://www.tessaly.example/$(touch pwned)"));
    EXPECT_FALSE (launcher.openPage ("http://www.tessaly.example/"));
    // An opener started by mistake would need a moment to write its record, so the check is not
    // made at once.
    juce::Thread::sleep (100);
    EXPECT_FALSE (record().exists());

    // Without an opener on PATH nothing starts, and the launcher says so.
    setenv ("PATH", tmp.getChildFile ("empty").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE (launcher.startInstaller (installer));
    EXPECT_FALSE (launcher.openPage ("https://www.tessaly.example/"));
}

TEST_F (UpdateLauncherFixture, AFileThatIsNotAProgramIsNeverRunThroughAShell)
{
    // Executable bit, but no program format: execvp would hand it to /bin/sh.
    const auto marker = tmp.getChildFile ("ran");
    // There is no "#!" line, so the kernel refuses the file. Its text is a valid shell command,
    // though, and the marker would give away any fallback to a shell.
    const auto script = writeFile (tmp.getChildFile ("not-a-program"),
                                   "touch \"" + marker.getFullPathName() + "\"\n", 0755);

    // The launch reports failure instead of trying another way. A file that does not exist gives
    // the same answer below.
    EXPECT_EQ (runProgram (script, {}, openerWaitMs), ChildExit::failed);
    juce::Thread::sleep (200);
    EXPECT_FALSE (marker.exists());

    EXPECT_EQ (runProgram (tmp.getChildFile ("missing"), {}, openerWaitMs), ChildExit::failed);
}

TEST (UpdateInstallerNames, FollowThePlatform)
{
    struct Case
    {
        juce::String platformId, url, name;
    };

    // Windows ids get ".exe" whatever the address says. On Linux the ending comes from the last
    // part of the path, without query or fragment: "halvorn.deb?token=1#x" gives ".deb". An ending
    // with other characters or of excessive length is dropped, and a dot in a folder ("i.d") or in
    // the host does not count.
    const Case cases[] = {
        { "win-x64", "https://d.tessaly.example/i/MoonfoldSpaceDemo-1.0.2-Setup.exe", "MoonfoldSpaceDemo-1.0.2-Setup.exe" },
        { "win-x64", "https://d.tessaly.example/i/setup.msi", "MoonfoldSpaceDemo-1.0.2-Setup.exe" },
        { "win-arm64", "https://d.tessaly.example/i/setup", "MoonfoldSpaceDemo-1.0.2-Setup.exe" },
        { "linux-x64", "https://d.tessaly.example/i/MoonfoldSpaceDemo-1.0.2-Setup.run", "MoonfoldSpaceDemo-1.0.2-Setup.run" },
        { "linux-x64", "https://d.tessaly.example/i/halvorn.deb?token=1#x", "MoonfoldSpaceDemo-1.0.2-Setup.deb" },
        { "linux-x64", "https://d.tessaly.example/i/halvorn", "MoonfoldSpaceDemo-1.0.2-Setup" },
        { "linux-x64", "https://d.tessaly.example/i.d/halvorn", "MoonfoldSpaceDemo-1.0.2-Setup" },
        { "linux-x64", "https://d.tessaly.example/i/halvorn.sh;rm", "MoonfoldSpaceDemo-1.0.2-Setup" },
        { "linux-x64", "https://d.tessaly.example/i/halvorn.averyveryverylongone", "MoonfoldSpaceDemo-1.0.2-Setup" },
        { "linux-x64", "https://d.tessaly.example", "MoonfoldSpaceDemo-1.0.2-Setup" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (installerFileName ("MoonfoldSpaceDemo", { 1, 0, 2 }, c.platformId, c.url), c.name) << c.url;
}

TEST_F (UpdateLauncherFixture, TheNextDownloadKeepsOnlyARecentlyStartedInstaller)
{
    ASSERT_TRUE (prepareUpdatesFolder());
    // Taken once and passed on, so the test can move the clock forward instead of waiting a day.
    const auto now = juce::Time::getCurrentTime();

    // makeDownloadFolder only creates. startDownloadFolder would also clear up, and the folders
    // set up here would not survive side by side.
    const auto started = makeDownloadFolder ("MoonfoldSpaceDemo");
    markInstallerStarted (writeFile (started.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), "x", 0644));

    const auto startedLongAgo = makeDownloadFolder ("MoonfoldSpaceDemo");
    markInstallerStarted (writeFile (startedLongAgo.getChildFile ("MoonfoldSpaceDemo-1.0.1-Setup.exe"), "x", 0644));
    // The start is remembered as a marker file beside the installer, and its modification time
    // says when. Setting it back two days makes the start an old one.
    startedLongAgo.getChildFile ("installer-started").setLastModificationTime (now - juce::RelativeTime::days (2));

    const auto neverStarted = makeDownloadFolder ("MoonfoldSpaceDemo");
    writeFile (neverStarted.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), "x", 0644);

    const auto otherProduct = makeDownloadFolder ("OtherDemo");
    // Begins with the same letters but has no dash right after the product key, so it belongs to
    // another product.
    const auto similarName = updatesFolder().getChildFile ("MoonfoldSpaceDemoLite-1");
    similarName.createDirectory();

    EXPECT_TRUE (holdsRecentlyStartedInstaller (started, now));
    EXPECT_FALSE (holdsRecentlyStartedInstaller (startedLongAgo, now));
    EXPECT_FALSE (holdsRecentlyStartedInstaller (neverStarted, now));
    // The same marker is no longer recent 25 hours on.
    EXPECT_FALSE (holdsRecentlyStartedInstaller (started, now + juce::RelativeTime::hours (25)));

    // Of the three folders of this product only the one with a fresh marker stays. An installer
    // that was never started is not worth keeping.
    removeEarlierDownloads ("MoonfoldSpaceDemo", now);
    EXPECT_TRUE (started.isDirectory());
    EXPECT_FALSE (startedLongAgo.exists());
    EXPECT_FALSE (neverStarted.exists());
    EXPECT_TRUE (otherProduct.isDirectory());
    EXPECT_TRUE (similarName.isDirectory());

    // A day later the started one goes too.
    removeEarlierDownloads ("MoonfoldSpaceDemo", now + juce::RelativeTime::hours (25));
    EXPECT_FALSE (started.exists());
}

namespace
{
    /** The children of this process that have ended but were never waited for. */
    juce::StringArray zombieChildren()
    {
        juce::StringArray zombies;
        const auto self = juce::String ((int) getpid());

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            // Processes are the entries whose names are all digits; the rest of /proc is skipped.
            if (! entry.getFileName().containsOnly ("0123456789"))
                continue;

            // "pid (name) state ppid ..."; the name may hold spaces and brackets.
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            // Cut at the last bracket, because the name may contain some itself: "12 (a) b) Z 7
            // ..." leaves "Z 7 ...", so the state is field 0 and the parent field 1.
            const auto rest = stat.fromLastOccurrenceOf (")", false, false).trim();
            const auto fields = juce::StringArray::fromTokens (rest, " ", {});

            // A process may end between the listing and the read, which leaves no text and no
            // fields. The size check covers that.
            if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
                zombies.add (stat.upToLastOccurrenceOf (")", true, false));
        }

        return zombies;
    }

    struct OpenerCase
    {
        const char* name;
        juce::String body;
        bool opened;
    };

    class FakeOpenerFixture : public UpdateLauncherFixture
    {
    protected:
        /** In a child process: starts an installer through the real launcher
            with an opener that runs c's body; empty when all went as it should,
            otherwise what went wrong. */
        juce::String startInstallerInChild (const OpenerCase& c, bool hostIgnoresSigchld);

        /** xdg-open on PATH: records its argument, then runs body. */
        void installOpener (const juce::String& body)
        {
            // This folder comes first on PATH and so wins over a real opener. The system folders
            // follow because the bodies need sleep and touch.
            const auto bin = tmp.getChildFile ("fake-bin");
            writeFile (bin.getChildFile ("xdg-open"),
                       "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + record().getFullPathName() + "\"\n" + body + "\n", 0755);
            setenv ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);
        }

        // Appears once an opener's body has run to its end, so its absence shows that the opener
        // is still busy.
        juce::File ended() const { return tmp.getChildFile ("opener-ended"); }

        /** An opener that is still busy when the launcher stops waiting. */
        void installLingeringOpener (double seconds)
        {
            installOpener ("sleep " + juce::String (seconds) + "\ntouch \"" + ended().getFullPathName() + "\"");
        }
    };
} // namespace

TEST_F (FakeOpenerFixture, TheOpenersExitIsTheAnswer)
{
    const auto installer = writeFile (tmp.getChildFile ("Tessaly Updates/x/MoonfoldSpaceDemo-1.0.2-Setup.run"), "payload", 0644);

    struct Case
    {
        const char* name;
        juce::String body;
        bool opened;
    };

    // Only an exit code of 0 counts as opened. The last body kills its own shell, so there is no
    // exit code at all, and that counts as a failure too.
    const Case cases[] = {
        { "hands over and exits", "exit 0", true },
        { "finds no method to open with", "echo 'xdg-open: no method available for opening' >&2\nexit 3", false },
        { "fails otherwise", "exit 1", false },
        { "is ended by a signal", "kill -KILL $$", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        installOpener (c.body);
        SystemLauncher launcher;

        record().deleteFile();
        EXPECT_EQ (launcher.startInstaller (installer), c.opened);
        // Read without waiting: the script writes its record before the body, and the launcher
        // answers only after these openers have ended.
        EXPECT_EQ (record().loadFileAsString().trim(), installer.getFullPathName());

        record().deleteFile();
        EXPECT_EQ (launcher.openPage ("https://www.tessaly.example/halvorn"), c.opened);
        EXPECT_EQ (record().loadFileAsString().trim(), "https://www.tessaly.example/halvorn");
    }

    // Still busy at the limit: it counts as having opened the page, while it runs on.
    installLingeringOpener (openerWaitMs / 1000.0 + 2.0);
    SystemLauncher launcher;
    EXPECT_TRUE (launcher.openPage ("https://www.tessaly.example/"));
    // The opener sleeps two seconds past the limit. The missing file shows that the launcher
    // neither waited for its end nor needed it for its answer.
    EXPECT_FALSE (ended().exists());
}

TEST_F (FakeOpenerFixture, AnOpenerThatOutlivesItsLauncherIsNotLeftAZombie)
{
    installLingeringOpener (openerWaitMs / 1000.0 + 0.5);

    {
        SystemLauncher launcher;
        ASSERT_TRUE (launcher.openPage ("https://www.tessaly.example/"));
        // Makes sure the opener really outlives the launcher, which goes at the end of this block.
        ASSERT_FALSE (ended().exists());
    }

    // The window (and its launcher) is gone when the opener ends.
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    // This loop and the one below share one deadline, ten seconds in all.
    while (! ended().exists() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);

    // Needed before looking for zombies: a process that is still running is not one, so an empty
    // list would prove nothing yet.
    ASSERT_TRUE (ended().exists());

    // Collecting an ended child can take a moment, so a short-lived zombie is tolerated.
    while (! zombieChildren().isEmpty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);

    EXPECT_EQ (zombieChildren(), juce::StringArray());
}

TEST_F (FakeOpenerFixture, TheCheckerSaysWhenTheInstallerOrThePageDidNotOpen)
{
    juce::Component window;
    window.setSize (960, 600);

    CheckerSettings settings;
    settings.updateListUrl = "https://127.0.0.1:1/updates/manifest.json";
    settings.homePage = "https://www.tessaly.example/";
    settings.platformId = "linux-x64";
    settings.osName = "Linux";

    ASSERT_TRUE (prepareUpdatesFolder());

    for (const auto opens : { false, true })
    {
        SCOPED_TRACE (opens ? "opens" : "does not open");
        installOpener (opens ? "exit 0" : "exit 3");

        const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
        const auto installer = writeFile (folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.run"), "payload", 0644);
        juce::FileInputStream in (installer);
        // Size and digest are the file's own, so the second check passes and the outcome depends
        // on the opener alone.
        const UpdatePlatform platform { "https://downloads.tessaly.example/i.run", installer.getSize(),
                                        juce::SHA256 (in).toHexString(), {} };

        // The system's own launcher.
        UpdateChecker checker ("MoonfoldSpace", "1.0.1", window, settings);
        UpdateDecision decision;
        decision.result = DecisionResult::updateAvailable;
        decision.product.version = { 1, 0, 2 };
        decision.url = platform.url;
        decision.size = platform.size;
        decision.sha256 = platform.sha256;
        // The decision and the finished download are handed in directly, so no check or fetch
        // runs. The decision goes first, as it brings the size and digest for the installer.
        checker.handleCheckResult (decision, "linux-x64", {});
        checker.onInstallerReady (installer.getFullPathName());

        checker.primaryAction(); // "Open the installer"
        // The second check runs as a job, so its result only arrives while messages are pumped.
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return checker.getState() != UpdateChecker::State::verifying; }, 10000));

        if (opens)
        {
            EXPECT_EQ (checker.getState(), UpdateChecker::State::installerOpen);
            // The marker is written only for an installer that opened. It keeps the next download
            // from clearing the folder while the installer may still be in use.
            EXPECT_TRUE (holdsRecentlyStartedInstaller (folder, juce::Time::getCurrentTime()));
            continue;
        }

        EXPECT_EQ (checker.getState(), UpdateChecker::State::message);
        EXPECT_EQ (checker.getErrorTitle(), "The installer didn't open");
        EXPECT_TRUE (checker.getErrorMessage().contains (installer.getFullPathName()));
        EXPECT_FALSE (holdsRecentlyStartedInstaller (folder, juce::Time::getCurrentTime()));
        // The message names the file's path, so the file has to be there still.
        EXPECT_TRUE (installer.existsAsFile());

        // "Open download page" closes the dialog, which comes back to say the page did not open.
        checker.primaryAction();
        EXPECT_EQ (checker.getState(), UpdateChecker::State::hidden);
        // The page is opened in the background, so the dialog stays hidden until the opener has
        // answered. Here it is the same opener, which exits with 3.
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! checker.isLaunching(); }, 10000));
        EXPECT_EQ (checker.getState(), UpdateChecker::State::message);
        EXPECT_EQ (checker.getErrorTitle(), "The download page didn't open");
        // The system's name comes from the settings. The address is the home page, because the
        // decision above names no page of its own.
        EXPECT_EQ (checker.getErrorMessage(), "Linux would not open the page. Its address is https://www.tessaly.example/ "
                                              "-- you can paste it into your browser.");
    }
}

// Each case in a process of its own, which plays the host: it may ignore
// SIGCHLD (some hosts do), and it exits once the launcher has answered.
TEST_F (FakeOpenerFixture, TheAnswerHoldsWhenTheHostIgnoresSigchldAndNoOpenerIsLeftItsChild)
{
    // In this style each case starts the test program afresh instead of forking a process that
    // already has threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const OpenerCase cases[] = {
        { "hands over and exits", "exit 0", true },
        { "finds no method to open with", "exit 3", false },
        { "is still busy at the limit", "sleep " + juce::String (openerWaitMs / 1000.0 + 1.0), true },
    };

    for (const auto hostIgnoresSigchld : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (hostIgnoresSigchld ? ", SIGCHLD ignored" : ""));
            // The statement runs in the child only, so its signal setting and PATH do not reach
            // the other cases. An exit code of 0 stands for an empty result.
            EXPECT_EXIT (testsupport::exitChild (startInstallerInChild (c, hostIgnoresSigchld)),
                         ::testing::ExitedWithCode (0), "");
        }
    }
}

namespace
{
    juce::String FakeOpenerFixture::startInstallerInChild (const OpenerCase& c, bool hostIgnoresSigchld)
    {
        // With SIGCHLD ignored the kernel discards ended children itself, and waiting for one
        // fails without giving its exit code. The launcher must learn the opener's answer all the
        // same. It is set first, before any process is started.
        if (hostIgnoresSigchld)
            std::signal (SIGCHLD, SIG_IGN);

        // A body that calls exit never reaches the touch, so the marker can only come from the one
        // that sleeps.
        installOpener (c.body + "\ntouch \"" + ended().getFullPathName() + "\"");

        if (! prepareUpdatesFolder())
            return "no updates folder";

        const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
        const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.run");
        installer.replaceWithText ("payload");

        SystemLauncher launcher;
        // The check is taken as passed, since only the hand-over and its answer matter here.
        const auto started = startVerifiedInstaller (true, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher);

        // The opener records its argument before its body, so this holds for the one that is still
        // sleeping too.
        if (record().loadFileAsString().trim() != installer.getFullPathName())
            return "the opener was not given the installer";

        if ((started == InstallerStart::started) != c.opened)
            return c.opened ? "reported as not started" : "reported as started";

        // The marker must agree with the answer in both directions: missing, the next download
        // would delete an installer in use; left by mistake, it would keep a useless one.
        if (holdsRecentlyStartedInstaller (folder, juce::Time::getCurrentTime()) != c.opened)
            return c.opened ? "no started marker" : "a started marker for an installer that did not start";

        // Had the opener ended by now, the launcher would have waited for it instead of giving up
        // at the limit.
        if (c.opened && c.body.startsWith ("sleep") && ended().exists())
            return "the lingering opener was not running on";

        // Checked while the sleeping opener is still running, so it must already belong to another
        // process. A host that never waits for unknown children would otherwise collect a zombie.
        if (testsupport::hasChildren())
            return "the opener (or its go-between) is still a child of the host";

        return {};
    }
} // namespace

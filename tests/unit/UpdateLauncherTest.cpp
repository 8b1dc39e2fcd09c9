// The system launcher on Linux and the downloaded installers on disk: the
// desktop's opener is found on PATH by our own lookup and gets the installer or
// page as its one argument with no shell in between; a file that is not a
// program is never run; installers are named per platform; the next download
// keeps a recently started installer and clears the rest.
#include "update/DownloadFiles.h"
#include "update/Launcher.h"
#include "update/UpdateJobs.h"

#include "support/TemporaryTmpdir.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>

using namespace tessaly::update;

namespace
{
    /** A fresh folder as the temporary folder (and so the updates folder), and
        a PATH of the test's choosing; both are restored afterwards. */
    class UpdateLauncherFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (const char* old = getenv ("PATH"))
                oldPath = old;
        }

        void TearDown() override
        {
            setenv ("PATH", oldPath.c_str(), 1);
        }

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
            writeFile (bin.getChildFile ("xdg-open"),
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record().getFullPathName() + ".part\"\n"
                       "/bin/mv \"" + record().getFullPathName() + ".part\" \"" + record().getFullPathName() + "\"\n",
                       0755);
            setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
            return bin;
        }

        juce::File record() const { return tmp.getChildFile ("opened.txt"); }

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
    writeFile (a.getChildFile ("xdg-open"), "not executable", 0644);
    b.getChildFile ("xdg-open").createDirectory();
    const auto good = writeFile (c.getChildFile ("xdg-open"), "#!/bin/sh\n", 0755);

    struct Case
    {
        juce::String name, path;
        juce::File found;
    };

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
    ASSERT_TRUE (installer.existsAsFile()) << installer.getFullPathName();
    ASSERT_TRUE (findProgramOnPath ("xdg-open", getenv ("PATH")).existsAsFile()) << getenv ("PATH");
    SystemLauncher launcher;
    ASSERT_TRUE (launcher.startInstaller (installer));
    EXPECT_EQ (waitForRecord(), juce::StringArray (installer.getFullPathName()));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (tmp.getChildFile ("pwned").exists());

    record().deleteFile();
    ASSERT_TRUE (launcher.openPage ("https://www.tessaly.example/halvorn?from=1.0.1"));
    EXPECT_EQ (waitForRecord(), juce::StringArray ("https://www.tessaly.example/halvorn?from=1.0.1"));

    // An address the policy refuses never reaches the opener.
    record().deleteFile();
    EXPECT_FALSE (launcher.openPage ("https://www.tessaly.example/$(touch pwned)"));
    EXPECT_FALSE (launcher.openPage ("http://www.tessaly.example/"));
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
    const auto script = writeFile (tmp.getChildFile ("not-a-program"),
                                   "touch \"" + marker.getFullPathName() + "\"\n", 0755);

    EXPECT_EQ (spawnProgram (script, {}), -1);
    juce::Thread::sleep (200);
    EXPECT_FALSE (marker.exists());

    EXPECT_EQ (spawnProgram (tmp.getChildFile ("missing"), {}), -1);
}

TEST (UpdateInstallerNames, FollowThePlatform)
{
    struct Case
    {
        juce::String platformId, url, name;
    };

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
    const auto now = juce::Time::getCurrentTime();

    const auto started = makeDownloadFolder ("MoonfoldSpaceDemo");
    markInstallerStarted (writeFile (started.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), "x", 0644));

    const auto startedLongAgo = makeDownloadFolder ("MoonfoldSpaceDemo");
    markInstallerStarted (writeFile (startedLongAgo.getChildFile ("MoonfoldSpaceDemo-1.0.1-Setup.exe"), "x", 0644));
    startedLongAgo.getChildFile ("installer-started").setLastModificationTime (now - juce::RelativeTime::days (2));

    const auto neverStarted = makeDownloadFolder ("MoonfoldSpaceDemo");
    writeFile (neverStarted.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), "x", 0644);

    const auto otherProduct = makeDownloadFolder ("OtherDemo");
    const auto similarName = updatesFolder().getChildFile ("MoonfoldSpaceDemoLite-1");
    similarName.createDirectory();

    EXPECT_TRUE (holdsRecentlyStartedInstaller (started, now));
    EXPECT_FALSE (holdsRecentlyStartedInstaller (startedLongAgo, now));
    EXPECT_FALSE (holdsRecentlyStartedInstaller (neverStarted, now));
    EXPECT_FALSE (holdsRecentlyStartedInstaller (started, now + juce::RelativeTime::hours (25)));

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

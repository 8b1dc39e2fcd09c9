// The update jobs without a network: the posting rules, cancelling, the updates
// folder, verification of a saved installer and the hand-off to the launcher.
#include "update/Launcher.h"
#include "update/UpdateJobs.h"

#include "support/MessagePump.h"
#include "support/TemporaryTmpdir.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaly::update;

namespace
{
    // Turns each callback into one line of text, so a test can compare the whole sequence of
    // calls, order and payload included, with a single array. Nothing is recorded until the test
    // pumps messages, because posted calls arrive on the message thread.
    struct RecordingListener final : public JobListener
    {
        juce::StringArray events;

        void onCheckFailed (const juce::String& e) override { events.add ("checkFailed:" + e); }
        void onManifestRejected (const juce::String& e) override { events.add ("rejected:" + e); }
        void onCheckResult (const CheckResultMessage&) override { events.add ("checkResult"); }
        void onDownloadRefused() override { events.add ("refused"); }
        void onProgressPosted (juce::int64 n) override { events.add ("progress:" + juce::String (n)); }
        void onDownloadFailed (const juce::String& e) override { events.add ("downloadFailed:" + e); }
        void onVerifying() override { events.add ("verifying"); }
        void onInstallerReady (const juce::String& p) override { events.add ("ready:" + p); }
        void onVerifyFailed() override { events.add ("verifyFailed"); }
        // The verdict comes before the path, so a good file at /t/a.exe reads
        // "reverified:ok:/t/a.exe".
        void onReverified (bool ok, const juce::String& p) override { events.add (juce::String ("reverified:") + (ok ? "ok:" : "bad:") + p); }
    };

    // Records what it is asked to open and starts nothing. A request is recorded even when the
    // answer is false, so tests can tell "asked and refused" from "not asked".
    struct RecordingLauncher final : public Launcher
    {
        juce::StringArray installers, pages;
        bool answer = true;

        bool startInstaller (const juce::File& f) override { installers.add (f.getFullPathName()); return answer; }
        bool openPage (const juce::String& a) override { pages.add (a); return answer; }
    };

    // The time limit only bounds a failing test, since the wait ends as soon as the predicate
    // holds. Callers assert on the result before they look at the events.
    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs = 10000)
    {
        return testsupport::pumpUntil (done, timeoutMs);
    }

    // Describes the file as it is on disk now, so the result matches it exactly and a test can
    // spoil one field at a time. The file must be fully written before this is called.
    UpdatePlatform platformFor (const juce::File& file)
    {
        UpdatePlatform platform;
        platform.url = "https://dl.tessaly.example/s.exe";
        platform.size = file.getSize();
        juce::FileInputStream in (file);
        platform.sha256 = juce::SHA256 (in).toHexString();
        return platform;
    }

    /** Points the temporary folder (and with it the updates folder) at a fresh
        folder for the test. */
    class UpdateJobsFixture : public ::testing::Test
    {
    protected:
        // The fixed seed gives the same bytes for the same size on every run. The parent folder is
        // made first, so callers can name nested paths directly.
        juce::File writeFile (const juce::File& file, size_t bytes)
        {
            file.getParentDirectory().createDirectory();
            juce::MemoryBlock data (bytes);
            juce::Random random (42);
            random.fillBitsRandomly (data.getData(), data.getSize());
            file.replaceWithData (data.getData(), data.getSize());
            return file;
        }

        // Must stay above tmp, which is initialised from it: members are set up in the order they
        // are declared.
        testsupport::TemporaryTmpdir tmpdir { "halvorn-jobs" };
        const juce::File tmp = tmpdir.folder;
    };
} // namespace

TEST_F (UpdateJobsFixture, PostedCallsArriveOnlyWhileTheJobIsCurrent)
{
    RecordingListener listener;
    JobRunner runner (listener);

    runner.startJob ([] (JobRunner::Job& job) { job.post ([] (JobListener& l) { l.onVerifying(); }); });
    // Starting with no job to cancel is a single step, from 0 to 1.
    EXPECT_EQ (runner.getGeneration(), 1);
    // The job only queues its call. It is delivered here, while this thread pumps messages.
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.size() == 1; }));
    EXPECT_EQ (listener.events[0], "verifying");

    // A finished job stays current; its calls stay valid until the next start.
    EXPECT_TRUE (runner.hasJob());

    // A call posted by a job that was then cancelled is dropped.
    std::atomic<bool> posted { false };
    runner.startJob ([&posted] (JobRunner::Job& job)
                     {
                         job.post ([] (JobListener& l) { l.onVerifyFailed(); });
                         // Set after the post, so once the test sees it the call is certainly in
                         // the queue.
                         posted = true;
                         // Keeps the job running until it is asked to stop, so the cancel below
                         // meets a live thread and not a finished one.
                         while (! job.threadShouldExit())
                             juce::Thread::sleep (1);
                     });
    // The finished job was cancelled first: two steps up.
    EXPECT_EQ (runner.getGeneration(), 3);
    // Without this wait the cancel could come before the post, and the test would pass with
    // nothing in the queue to drop.
    while (! posted)
        juce::Thread::sleep (1);

    // The queued call was posted under generation 3. Cancelling moves on to 4, so the call no
    // longer belongs to the current job when its turn comes.
    runner.cancelJob();
    EXPECT_FALSE (runner.hasJob());
    EXPECT_EQ (runner.getGeneration(), 4);
    // Gives the queued call its chance to arrive. Checking without pumping would prove nothing, as
    // it could not have been delivered yet.
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (listener.events, juce::StringArray ({ "verifying" }));

    // Cancelling with no job leaves the generation alone.
    runner.cancelJob();
    EXPECT_EQ (runner.getGeneration(), 4);
}

TEST_F (UpdateJobsFixture, CallsPostedBeforeTheRunnerWentAwayAreDropped)
{
    // Declared outside the block so that it outlives the runner: a call that slipped through would
    // be recorded here instead of reaching a dead object.
    RecordingListener listener;
    {
        JobRunner runner (listener);
        std::atomic<bool> posted { false };
        runner.startJob ([&posted] (JobRunner::Job& job)
                         {
                             job.post ([] (JobListener& l) { l.onDownloadRefused(); });
                             posted = true;
                         });
        // The runner may only go once the call is queued, or there would be nothing left over to
        // drop.
        while (! posted)
            juce::Thread::sleep (1);
    }

    // The message is still in the queue although its runner is gone. Pumping makes it run, and it
    // must find out by itself that it has no one to report to.
    testsupport::pumpMessagesFor (50);
    EXPECT_TRUE (listener.events.isEmpty());
}

TEST_F (UpdateJobsFixture, StartingAJobCancelsTheRunningOneFirst)
{
    RecordingListener listener;
    JobRunner runner (listener);
    std::atomic<bool> firstSawExit { false };

    runner.startJob ([&firstSawExit] (JobRunner::Job& job)
                     {
                         // Only a cancel ends this loop, so the second startJob cannot get past
                         // the first job without cancelling it.
                         while (! job.isCancelled())
                             juce::Thread::sleep (1);
                         firstSawExit = true;
                         // Posted after the cancel, by a job that is no longer current. It must be
                         // dropped just like a call posted before the cancel.
                         job.post ([] (JobListener& l) { l.onVerifyFailed(); });
                     });
    runner.startJob ([] (JobRunner::Job& job) { job.post ([] (JobListener& l) { l.onVerifying(); }); });

    // Checked straight after startJob returns, with no wait in between: the first thread must have
    // ended before the second job was started.
    EXPECT_TRUE (firstSawExit);
    // The first start gives 1, the cancel inside the second start gives 2, and the second start
    // itself gives 3.
    EXPECT_EQ (runner.getGeneration(), 3);
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.events.isEmpty(); }));
    // The wait above ends at the first event. Pumping a little longer lets a wrongly kept call
    // from the first job show up too.
    testsupport::pumpMessagesFor (30);
    EXPECT_EQ (listener.events, juce::StringArray ({ "verifying" }));
}

TEST_F (UpdateJobsFixture, JobsRunOnTheirOwnNamedThread)
{
    RecordingListener listener;
    JobRunner runner (listener);
    juce::String name;
    // Starts as true, so the check at the end passes only if the job really ran and wrote its own
    // answer.
    bool onMessageThread = true;

    runner.startJob ([&] (JobRunner::Job& job)
                     {
                         name = job.getThreadName();
                         onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                         // Posted last: once this call has arrived, the two values written above
                         // are complete and can be read on the test's thread.
                         job.post ([] (JobListener& l) { l.onVerifying(); });
                     });
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.events.isEmpty(); }));
    EXPECT_EQ (name, "Tessaly updater");
    EXPECT_FALSE (onMessageThread);
}

TEST_F (UpdateJobsFixture, ARefusedDownloadFetchesNothingAndTouchesNoFile)
{
    RecordingListener listener;
    JobRunner runner (listener);

    DownloadRequest request;
    request.productKey = "MoonfoldSpaceDemo";
    request.version = { 1, 0, 2 };
    request.platform.url = "https://elsewhere.example/s.exe";
    request.platform.size = 10;
    // The verdict on the address travels with the request, and this flag alone is what makes the
    // job refuse here.
    request.urlAllowed = false;

    // A leftover folder of the same product, which a download that goes ahead would clear away.
    // That it survives shows the refusal comes before the clean-up.
    const auto earlier = updatesFolder().getChildFile ("MoonfoldSpaceDemo-abc");
    earlier.createDirectory();

    runner.startJob ([request] (JobRunner::Job& job) { runDownloadJob (request, job); });
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.events.isEmpty(); }));
    EXPECT_EQ (listener.events, juce::StringArray ({ "refused" }));
    EXPECT_TRUE (earlier.isDirectory());
}

TEST_F (UpdateJobsFixture, TheCheckJobRefusesAListAddressThatIsNotHttps)
{
    RecordingListener listener;
    JobRunner runner (listener);

    // Each address breaks one rule: plain http, a port of its own (8443), and a user name before
    // the host. The last two do begin with https, yet they get the same message.
    for (const auto* address : { "http://updates.tessaly.example/updates/manifest.json",
                                 "https://updates.tessaly.example:8443/updates/manifest.json",
                                 "https://user@updates.tessaly.example/updates/manifest.json" })
    {
        // Without this the wait below would be satisfied at once by the event of the previous
        // address.
        listener.events.clear();
        CheckRequest request;
        request.manifestUrl = address;
        runner.startJob ([request] (JobRunner::Job& job) { runCheckJob (request, job); });
        ASSERT_TRUE (pumpUntil ([&] { return ! listener.events.isEmpty(); })) << address;
        EXPECT_EQ (listener.events, juce::StringArray ({ "checkFailed:the update address is not https" })) << address;
    }
}

TEST_F (UpdateJobsFixture, VerificationNeedsTheExactSizeAndDigest)
{
    const auto file = writeFile (tmp.getChildFile ("a/Setup.exe"), 100000);
    const auto platform = platformFor (file);

    EXPECT_EQ (sha256OfFile (file), platform.sha256);
    EXPECT_TRUE (verifyDownload (file, platform));

    // Hex digits count the same in either case, so a list that writes its digests in capitals
    // still verifies.
    auto upper = platform;
    upper.sha256 = platform.sha256.toUpperCase();
    EXPECT_TRUE (verifyDownload (file, upper));

    // 100001 against a file of 100000 bytes: the right digest does not make up for a wrong size.
    auto wrongSize = platform;
    wrongSize.size += 1;
    EXPECT_FALSE (verifyDownload (file, wrongSize));

    // A digest of the proper length that is not this file's, so the comparison itself has to fail
    // and not a check of the form.
    auto wrongDigest = platform;
    wrongDigest.sha256 = juce::String::repeatedString ("0", 64);
    EXPECT_FALSE (verifyDownload (file, wrongDigest));

    // A missing digest must count as a mismatch and not as "nothing to check".
    auto emptyDigest = platform;
    emptyDigest.sha256 = {};
    EXPECT_FALSE (verifyDownload (file, emptyDigest));

    EXPECT_FALSE (verifyDownload (tmp.getChildFile ("missing.exe"), platform));
    // A file that cannot be read hashes to the empty string. This is why an empty expected digest
    // may never be accepted: the two would compare equal.
    EXPECT_EQ (sha256OfFile (tmp.getChildFile ("missing.exe")), "");
    // A folder is not an installer, even though the path exists.
    EXPECT_FALSE (verifyDownload (tmp, platform));
}

TEST_F (UpdateJobsFixture, HashingStopsAsSoonAsItIsAskedTo)
{
    // Four megabytes, so that hashing takes more than the eleven rounds counted below.
    const auto file = writeFile (tmp.getChildFile ("big.exe"), 4 * 1024 * 1024);
    const auto platform = platformFor (file);

    int reads = 0;
    // The callback says "go on" for calls 1 to 10 and "stop" on call 11. A count of exactly 11
    // shows that it is not asked again after that, and the digest comes back empty rather than
    // covering half a file.
    const auto digest = sha256OfFile (file, [&reads] { return ++reads > 10; });
    EXPECT_EQ (digest, "");
    EXPECT_EQ (reads, 11);
    // A stopped hash counts as not verified, although the file is the right one. The next line
    // shows that the same file passes when nobody stops it.
    EXPECT_FALSE (verifyDownload (file, platform, [] { return true; }));
    EXPECT_TRUE (verifyDownload (file, platform, [] { return false; }));
}

TEST_F (UpdateJobsFixture, CancellingAReverificationDoesNotWaitForTheHash)
{
    // Large enough that hashing it takes far longer than the cancel below.
   #if HALVORN_SANITIZED
    const size_t size = 64 * 1024 * 1024;
   #else
    const size_t size = 256 * 1024 * 1024;
   #endif
    const auto file = tmp.getChildFile ("huge.exe");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // Zero-filled once and written over and over. The content does not matter, because no
        // verdict is expected from this file.
        juce::HeapBlock<char> block (1024 * 1024, true);
        for (size_t written = 0; written < size; written += 1024 * 1024)
            out.write (block.get(), 1024 * 1024);
    }

    UpdatePlatform platform;
    // The true size, so that a difference in size cannot end the job before it gets to the long
    // hash.
    platform.size = (juce::int64) size;
    platform.sha256 = juce::String::repeatedString ("a", 64);

    RecordingListener listener;
    JobRunner runner (listener);
    std::atomic<bool> finished { false };
    ReverifyRequest request { file.getFullPathName(), platform };
    runner.startJob ([request, &finished] (JobRunner::Job& job)
                     {
                         runReverifyJob (request, job);
                         // Set only after the job's work has returned. Seeing it true right after
                         // the cancel shows that the cancel waited for the job's thread.
                         finished = true;
                     });
    // Time for the thread to start and get into the hash, so that the cancel interrupts real work.
    juce::Thread::sleep (20);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    runner.cancelJob();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;

    // Hashing the whole file takes well over a second; a stopped hash ends at once.
    EXPECT_TRUE (finished);
    // Half a second leaves room for a slow machine and is still far below the time the full hash
    // needs.
    EXPECT_LT (waited, 500.0);
    testsupport::pumpMessagesFor (30);
    // A cancelled job gives no verdict at all: not "bad", although the digest could not have
    // matched.
    EXPECT_TRUE (listener.events.isEmpty());
}

TEST_F (UpdateJobsFixture, TheUpdatesFolderIsPrivateToTheUser)
{
    ASSERT_TRUE (prepareUpdatesFolder());
    const auto folder = updatesFolder();
    EXPECT_EQ (folder, tmp.getChildFile ("Tessaly Updates"));

    // lstat looks at the entry itself. With stat, a link to a private folder would pass as one.
    struct stat info {};
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask keeps only the permission bits; 0700 leaves group and others with nothing.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // Loose permissions on our own folder are tightened.
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    ASSERT_TRUE (prepareUpdatesFolder());
    ::lstat (folder.getFullPathName().toRawUTF8(), &info);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    const auto download = makeDownloadFolder ("MoonfoldSpaceDemo");
    EXPECT_TRUE (download.isDirectory());
    EXPECT_EQ (download.getParentDirectory(), folder);
    EXPECT_TRUE (download.getFileName().startsWith ("MoonfoldSpaceDemo-"));
    // A second call for the same product gives a new folder, so two downloads never write into the
    // same one.
    EXPECT_NE (makeDownloadFolder ("MoonfoldSpaceDemo"), download);

    // A link in its place is not used, nor is a folder that belongs to someone else.
    folder.deleteRecursively();
    const auto elsewhere = tmp.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The link leads to a real, writable folder of the same user, so only a check for links can
    // turn it down.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (prepareUpdatesFolder());
    EXPECT_FALSE (makeDownloadFolder ("MoonfoldSpaceDemo").exists());
    // Nothing was written through the link either.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Removes the link itself, which makes room for the real folder below.
    folder.deleteFile();

    // Only root may give a folder away, so this part is left out when an ordinary user runs the
    // tests.
    if (::geteuid() == 0)
    {
        folder.createDirectory();
        ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        EXPECT_FALSE (prepareUpdatesFolder());
        EXPECT_FALSE (makeDownloadFolder ("MoonfoldSpaceDemo").exists());
    }
}

TEST_F (UpdateJobsFixture, OnlyThisProductsDownloadFoldersAreDeleted)
{
    ASSERT_TRUE (prepareUpdatesFolder());
    const auto ours = makeDownloadFolder ("MoonfoldSpaceDemo");
    writeFile (ours.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), 10);
    const auto other = makeDownloadFolder ("OtherProduct");
    // Has the right kind of name but lies beside the updates folder, not in it.
    const auto outside = tmp.getChildFile ("MoonfoldSpaceDemo-outside");
    outside.createDirectory();

    // Each of these fails on one point: another product's name, the wrong parent, the updates
    // folder itself, and an empty product key. Every name begins with an empty key, so a bare
    // prefix test would let the last one delete anything.
    EXPECT_FALSE (deleteDownloadFolder (other, "MoonfoldSpaceDemo"));
    EXPECT_FALSE (deleteDownloadFolder (outside, "MoonfoldSpaceDemo"));
    EXPECT_FALSE (deleteDownloadFolder (updatesFolder(), "MoonfoldSpaceDemo"));
    EXPECT_FALSE (deleteDownloadFolder (ours, ""));
    EXPECT_TRUE (other.isDirectory());
    EXPECT_TRUE (outside.isDirectory());

    // The folder holds a file, so the deletion has to take the contents along.
    EXPECT_TRUE (deleteDownloadFolder (ours, "MoonfoldSpaceDemo"));
    EXPECT_FALSE (ours.exists());
}

TEST_F (UpdateJobsFixture, OnlyAVerifiedInstallerReachesTheLauncher)
{
    ASSERT_TRUE (prepareUpdatesFolder());
    const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
    const auto installer = writeFile (folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), 1000);
    RecordingLauncher launcher;

    // The first argument is the outcome of the second check, made beforehand by the caller. The
    // installer is not hashed again here, so random bytes will do.
    EXPECT_EQ (startVerifiedInstaller (true, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher), InstallerStart::started);
    EXPECT_EQ (launcher.installers, juce::StringArray (installer.getFullPathName()));

    launcher.answer = false;
    // The file was good and only the launch failed, so the installer is kept.
    EXPECT_EQ (startVerifiedInstaller (true, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher), InstallerStart::startFailed);
    EXPECT_TRUE (installer.existsAsFile());

    // Emptied so that the check below speaks of the next call alone.
    launcher.installers.clear();
    // A file that failed its check is never passed to the launcher, and its whole download folder
    // goes, so it cannot be picked up later.
    EXPECT_EQ (startVerifiedInstaller (false, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher), InstallerStart::verifyFailed);
    EXPECT_TRUE (launcher.installers.isEmpty());
    EXPECT_FALSE (folder.exists());
}

TEST_F (UpdateJobsFixture, PagesFallBackToTheHomePage)
{
    RecordingLauncher launcher;
    EXPECT_TRUE (openPageOrHomePage (launcher, "https://tessaly.example/halvorn", "https://tessaly.example"));
    // An empty address and one with shell characters are treated alike: the home page is opened
    // instead, and the call still succeeds.
    EXPECT_TRUE (openPageOrHomePage (launcher, "", "https://tessaly.example"));
    EXPECT_TRUE (openPageOrHomePage (launcher, "https://tessaly.example/$(id)", "https://tessaly.example"));
    // Here the home page is refused as well, so there is nothing left to open. The list below has
    // three entries for four calls.
    EXPECT_FALSE (openPageOrHomePage (launcher, "http://x.example", "http://tessaly.example"));
    EXPECT_EQ (launcher.pages, juce::StringArray ({ "https://tessaly.example/halvorn", "https://tessaly.example", "https://tessaly.example" }));

    // The real launcher refuses what the policy refuses, before any browser runs.
    SystemLauncher system;
    EXPECT_FALSE (system.openPage ("https://tessaly.example/\"$(touch x)\""));
    EXPECT_FALSE (system.startInstaller (tmp.getChildFile ("missing.exe")));
}

//==============================================================================
// Two instances at once: two plug-ins in one process, or two hosts.

TEST_F (UpdateJobsFixture, AClaimedDownloadFolderIsKeptFromOtherInstancesCleanUp)
{
    // Two plug-ins in one host share a process id: the claims still keep each
    // other out.
    auto first = startDownloadFolder ("MoonfoldSpaceDemo");
    ASSERT_TRUE (first.error.isEmpty()) << first.error;
    ASSERT_NE (first.claim, nullptr);
    ASSERT_TRUE (first.folder.isDirectory());
    // The folder is already claimed within this same process, and a second attempt still fails. A
    // null result means someone else holds it.
    EXPECT_EQ (FolderClaim::tryToTake (first.folder), nullptr);

    const auto installer = writeFile (first.folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe"), 1000);
    // Starting a download also clears earlier folders of the product. It must pass over the first
    // one, whose claim is still held, and choose a new one.
    auto second = startDownloadFolder ("MoonfoldSpaceDemo");
    ASSERT_TRUE (second.error.isEmpty()) << second.error;
    EXPECT_NE (second.folder, first.folder);
    EXPECT_TRUE (installer.existsAsFile());

    // Once its holder lets go, the next download clears it away as before.
    first.claim.reset();
    // Only the first folder has lost its claim. The second is still held by the variable above, so
    // it stays.
    auto third = startDownloadFolder ("MoonfoldSpaceDemo");
    EXPECT_FALSE (first.folder.exists());
    EXPECT_TRUE (second.folder.isDirectory());
    EXPECT_TRUE (third.folder.isDirectory());
}

TEST_F (UpdateJobsFixture, AFolderThatAnotherProcessHoldsIsKeptToo)
{
    auto earlier = startDownloadFolder ("MoonfoldSpaceDemo");
    ASSERT_NE (earlier.claim, nullptr);
    const auto path = earlier.folder.getFullPathName().toStdString();
    // Let go before the fork. A lock taken with flock belongs to the open file, which a child
    // inherits, so a claim still held here would blur who keeps the folder.
    earlier.claim.reset();

    // Another host: a child process takes the same kind of lock on the folder
    // and holds it until told to let go.
    int ready[2], release[2];
    // Two pipes keep the processes in step: the child reports on "ready" whether it got the lock,
    // then waits on "release" until it may go.
    ASSERT_EQ (::pipe (ready), 0);
    ASSERT_EQ (::pipe (release), 0);
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    // After a fork in a program with threads, only plain system calls are sound in the child. It
    // therefore uses the path string prepared above and leaves with _exit, which skips the
    // parent's exit handlers.
    if (child == 0)
    {
        const auto fd = ::open (path.c_str(), O_RDONLY | O_DIRECTORY);
        // LOCK_NB makes the attempt fail at once if the folder is taken, so the child always
        // answers and the parent cannot hang.
        const char held = (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write (ready[1], &held, 1);
        char ignored = 0;
        // Blocks while the descriptor stays open, which is what keeps the lock alive. It is
        // released when the process ends.
        [[maybe_unused]] const auto read = ::read (release[0], &ignored, 1);
        ::_exit (0);
    }

    char held = 0;
    // Returns only once the child has tried for the lock, so the checks below do not run too
    // early.
    ASSERT_EQ (::read (ready[0], &held, 1), 1);
    EXPECT_EQ (held, 'y');

    EXPECT_EQ (FolderClaim::tryToTake (earlier.folder), nullptr);
    // This download clears up too, but has to leave the folder the child has locked.
    auto next = startDownloadFolder ("MoonfoldSpaceDemo");
    EXPECT_TRUE (earlier.folder.isDirectory());
    EXPECT_TRUE (next.folder.isDirectory());

    // One byte wakes the child. Waiting for its exit afterwards makes sure the lock is gone before
    // the last download.
    ASSERT_EQ (::write (release[1], "x", 1), 1);
    int status = 0;
    ::waitpid (child, &status, 0);

    for (auto fd : { ready[0], ready[1], release[0], release[1] })
        ::close (fd);

    // With the other host gone the folder is free again.
    next.claim.reset();
    // Both earlier folders are unclaimed now, so this one call clears them together.
    auto last = startDownloadFolder ("MoonfoldSpaceDemo");
    EXPECT_FALSE (earlier.folder.exists());
    EXPECT_FALSE (next.folder.exists());
}

TEST_F (UpdateJobsFixture, AnInstallerThatVanishedIsReportedMissingNotTampered)
{
    ASSERT_TRUE (prepareUpdatesFolder());
    RecordingLauncher launcher;

    // Gone before its second check.
    const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
    // Only named and never written, so the folder exists while the installer does not.
    const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe");
    // The check failed because there was no file, and this is told apart from a file with the
    // wrong content. The empty folder is removed in either case.
    EXPECT_EQ (startVerifiedInstaller (false, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher),
               InstallerStart::installerMissing);
    EXPECT_FALSE (folder.exists());

    // Gone between its second check and the launcher.
    launcher.answer = false;
    // The check passed earlier, so the launcher is asked. When it refuses, the missing file turns
    // "start failed" into "installer missing".
    EXPECT_EQ (startVerifiedInstaller (true, installer.getFullPathName(), "MoonfoldSpaceDemo", launcher),
               InstallerStart::installerMissing);
    // One entry for two calls: the first never got as far as the launcher.
    EXPECT_EQ (launcher.installers, juce::StringArray (installer.getFullPathName()));
}

//==============================================================================
// The updates folder on a machine that several users share.

namespace
{
    /** Points TMPDIR at a folder everyone may write to, as /tmp is. */
    struct SharedTmpdir
    {
        // The default mode has write access for everyone plus the sticky bit, under which only an
        // entry's owner, the folder's owner or root may rename or delete it. The separate chmod is
        // needed because a new folder's mode is cut down by the umask.
        explicit SharedTmpdir (const juce::File& parent, mode_t mode = 01777)
            : folder (parent.getChildFile ("shared"))
        {
            folder.createDirectory();
            ::chmod (folder.getFullPathName().toRawUTF8(), mode);
            setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        }

        // Goes back to the parent and not to a remembered value, so the parent must be the folder
        // TMPDIR named before. The folder itself is left for the fixture or the test to remove.
        ~SharedTmpdir() { setenv ("TMPDIR", parentPath.c_str(), 1); }

        const juce::File folder;
        // Worked out from folder, so it has to be declared after it.
        const std::string parentPath = folder.getParentDirectory().getFullPathName().toStdString();
    };

    // The name expected in a shared folder: for user id 1000 it is "Tessaly Updates-1000".
    juce::String userFolderName()
    {
        return "Tessaly Updates-" + juce::String ((int) ::geteuid());
    }

    /** What a download into the updates folder reports before it fetches anything. */
    juce::StringArray downloadEvents()
    {
        RecordingListener listener;
        JobRunner runner (listener);

        DownloadRequest request;
        request.productKey = "MoonfoldSpaceDemo";
        request.version = { 1, 0, 2 };
        request.platform.url = "https://127.0.0.1:9/never-fetched.exe";
        request.platform.size = 10;
        request.platformId = "win-x64";
        // Gets the job past the refusal and on to the updates folder, which is where the failures
        // under test arise.
        request.urlAllowed = true;

        runner.startJob ([request] (JobRunner::Job& job) { runDownloadJob (request, job); });
        // Longer than usual, because a job that gets past the folder goes on to try a connection.
        pumpUntil ([&] { return ! listener.events.isEmpty(); }, 30000);
        runner.cancelJob();
        return listener.events;
    }
} // namespace

TEST_F (UpdateJobsFixture, ASharedTemporaryFolderGetsAnUpdatesFolderPerUser)
{
    // The user's own temporary folder keeps the plain name.
    EXPECT_EQ (updatesFolder(), tmp.getChildFile ("Tessaly Updates"));

    const SharedTmpdir shared (tmp);
    // The location is worked out anew from TMPDIR at each call, so the same function now gives a
    // different folder.
    EXPECT_EQ (updatesFolder(), shared.folder.getChildFile (userFolderName()));
    ASSERT_TRUE (prepareUpdatesFolder());

    struct stat info {};
    ASSERT_EQ (::lstat (updatesFolder().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::geteuid());
}

TEST_F (UpdateJobsFixture, AFolderInTheWayIsNamedInTheMessage)
{
    const SharedTmpdir shared (tmp);
    const auto folder = updatesFolder();
    const auto path = folder.getFullPathName();

    // Something that is not a folder where the updates folder belongs.
    const auto elsewhere = tmp.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The target is a proper folder, yet a link to it still counts as "something other than a
    // folder".
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), path.toRawUTF8()), 0);
    EXPECT_EQ (prepareUpdatesFolder().getErrorMessage(), "something other than a folder is at " + path);
    // The job passes the reason on word for word, so the user sees the path that is in the way.
    EXPECT_EQ (downloadEvents(), juce::StringArray ("downloadFailed:something other than a folder is at " + path));
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    folder.deleteFile();

    // A plain file in that place gets the same message as the link.
    folder.replaceWithText ("x");
    EXPECT_EQ (prepareUpdatesFolder().getErrorMessage(), "something other than a folder is at " + path);
    folder.deleteFile();
}

TEST_F (UpdateJobsFixture, ASharedTemporaryFolderWithoutTheStickyBitIsRefusedAndNamed)
{
    // Others could rename the updates folder away there and put their own in
    // its place between one look and the next.
    struct Case
    {
        mode_t mode;
        bool refused;
    };

    // Refused when group or others may write (bits 022) and the sticky bit is off. 0757 has 002
    // set and is refused, 01770 has 020 set but is sticky, and 0755 has neither write bit, so
    // nobody else can swap the folder.
    const Case cases[] = { { 0777, true }, { 0770, true }, { 0757, true }, { 01777, false }, { 01770, false }, { 0755, false } };

    for (const auto& c : cases)
    {
        // The mode is shown in hex, so 0777 appears as 1ff in a failure message.
        SCOPED_TRACE (juce::String::toHexString ((int) c.mode));
        const SharedTmpdir shared (tmp, c.mode);
        const auto message = "other users may replace what is in " + shared.folder.getFullPathName()
                             + " (a shared temporary folder without the sticky bit)";

        // A success carries an empty error text, so one comparison covers both outcomes.
        EXPECT_EQ (prepareUpdatesFolder().getErrorMessage(), c.refused ? message : juce::String());

        if (c.refused)
        {
            EXPECT_EQ (downloadEvents(), juce::StringArray ("downloadFailed:" + message));
            // Refused before anything is created, so no half-made updates folder is left behind.
            EXPECT_EQ (shared.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        }

        // Every case uses the same path, so what one leaves must be gone before the next sets its
        // own mode.
        shared.folder.deleteRecursively();
    }
}

TEST_F (UpdateJobsFixture, AnotherUsersFolderIsRefusedAndNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a folder to another user (uid 65534)";

    const SharedTmpdir shared (tmp);

    // Another user's folder under the name that all users once shared is no
    // longer in the way.
    const auto common = shared.folder.getChildFile ("Tessaly Updates");
    ASSERT_TRUE (common.createDirectory());
    ASSERT_EQ (::chown (common.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    // The updates folder now carries the user id in its name, so the other user's folder is
    // neither used nor an obstacle.
    ASSERT_TRUE (prepareUpdatesFolder());
    auto download = startDownloadFolder ("MoonfoldSpaceDemo");
    EXPECT_TRUE (download.error.isEmpty()) << download.error;
    EXPECT_EQ (download.folder.getParentDirectory(), shared.folder.getChildFile (userFolderName()));
    download.claim.reset();

    // Another user's folder under this user's own name is refused, and named.
    const auto folder = updatesFolder();
    // Makes room for a folder with the same name but another owner. Root could write into it
    // regardless, so only the check of the owner can refuse it.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);

    const auto expected = "the folder " + folder.getFullPathName() + " belongs to another user";
    EXPECT_EQ (prepareUpdatesFolder().getErrorMessage(), expected);
    EXPECT_FALSE (makeDownloadFolder ("MoonfoldSpaceDemo").exists());
    EXPECT_EQ (downloadEvents(), juce::StringArray ("downloadFailed:" + expected));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

namespace
{
    /** Puts a lock call that always fails with one error in the claims' place. */
    class FailingLockCall
    {
    public:
        explicit FailingLockCall (int errorToGive)
        {
            // Set before the exchange, so the replacement never runs with an old value.
            error = errorToGive;
            // A lambda without captures turns into a plain function pointer, which is all the slot
            // can hold. This is why the error travels through a static member, and why two of
            // these objects alive together would share one error.
            previous = FolderClaim::lockCall.exchange ([] (int, int) { errno = error; return -1; });
        }

        // Puts the real call back even when an assertion leaves the test early. Otherwise later
        // tests would go on failing to lock.
        ~FailingLockCall() { FolderClaim::lockCall.store (previous); }

    private:
        static inline int error = 0;
        FolderClaim::LockCall previous;
    };
} // namespace

TEST_F (UpdateJobsFixture, OnlyALockHeldBySomeoneElseKeepsADownloadOut)
{
    // EWOULDBLOCK: another instance holds the folder. Anything else is a file
    // system that cannot lock it (NFS gives EBADF for a folder opened for
    // reading), where the download goes on without a claim.
    struct Case
    {
        int error;
        bool claimed;
    };

    const Case cases[] = { { EWOULDBLOCK, false }, { EBADF, true }, { ENOLCK, true }, { EINVAL, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::strerror (c.error));
        ASSERT_TRUE (prepareUpdatesFolder());
        // Made before the lock call is replaced, so only the claim itself meets the failure.
        const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
        const FailingLockCall failing (c.error);

        // A claim object comes back for EBADF although no lock was taken. Null is kept for
        // "someone else has it".
        EXPECT_EQ (FolderClaim::tryToTake (folder) != nullptr, c.claimed);

        if (! c.claimed)
            continue;

        const auto download = startDownloadFolder ("MoonfoldSpaceDemo");
        EXPECT_TRUE (download.error.isEmpty()) << download.error;
        EXPECT_NE (download.claim, nullptr);
        EXPECT_TRUE (download.folder.isDirectory());
    }

    // Nor does the download job itself stop at the claim: it goes on to fetch,
    // which fails here only because nothing answers.
    const FailingLockCall failing (EBADF);
    const auto events = downloadEvents();
    ASSERT_FALSE (events.isEmpty());
    // The fetch must be what failed, not the folder. The wording of the network error is left
    // open.
    EXPECT_FALSE (events[0].contains ("could not write to")) << events[0];
}

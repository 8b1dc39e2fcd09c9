// The update jobs against the local update service over real HTTPS: a check
// finds the newer release, the download is verified and handed to the launcher,
// and every fault ends with its message, nothing left on disk and exactly the
// expected requests (no retry, no redirect followed).
#include "update/AddressPolicy.h"
#include "update/BuildSettings.h"
#include "update/Launcher.h"
#include "update/UpdateJobs.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace juce
{
    // Readable failure output.
    inline void PrintTo (const StringArray& texts, std::ostream* os)
    {
        *os << "[" << texts.joinIntoString (" | ").toStdString() << "]";
    }
} // namespace juce

using namespace tessaly::update;

namespace
{
    // The two hosts carry their scheme here because they are joined with paths to form URLs. The
    // request log and the allow list use the bare host name, so a change here must also be made in
    // expectOneRequest, downloadRequest and the first test.
    const juce::String listHost ("https://updates.halvorn.test");
    const juce::String downloadHost ("https://downloads.halvorn.test");
    const juce::String listPath ("/updates/manifest.json");
    const juce::String installerPath ("/installers/MoonfoldSpaceDemo-1.0.2-Setup.exe");
    const juce::String productKey ("MoonfoldSpaceDemo");

    // One decoded entry of the service's log. cacheControl stays a var so that an absent header,
    // which reads as void, can be told apart from an empty one.
    struct Request
    {
        juce::String method, path, host;
        juce::var cacheControl;
        juce::StringArray headers;
    };

    // Turns each callback into a string made of a prefix and its payload, so one StringArray
    // comparison checks the order, the content and the absence of extra events. Progress goes into
    // its own vector because the number of progress calls varies and would make exact comparisons
    // impossible.
    struct RecordingListener final : public JobListener
    {
        juce::StringArray events;
        std::vector<juce::int64> progress;
        CheckResultMessage checkResult;

        // True once an event that ends a job has arrived. "verifying" is left out on purpose,
        // since "ready:" or "verifyFailed" follows it. The prefixes must match the strings written
        // by the callbacks below: a new final event that is missing here would leave run waiting
        // until its timeout.
        bool finished() const
        {
            for (const auto& e : events)
                for (const auto* end : { "checkFailed:", "rejected:", "checkResult", "refused", "downloadFailed:",
                                         "ready:", "verifyFailed", "reverified:" })
                    if (e.startsWith (end))
                        return true;

            return false;
        }

        void onCheckFailed (const juce::String& e) override { events.add ("checkFailed:" + e); }
        void onManifestRejected (const juce::String& e) override { events.add ("rejected:" + e); }
        void onCheckResult (const CheckResultMessage& m) override { checkResult = m; events.add ("checkResult"); }
        void onDownloadRefused() override { events.add ("refused"); }
        void onProgressPosted (juce::int64 n) override { progress.push_back (n); }
        void onDownloadFailed (const juce::String& e) override { events.add ("downloadFailed:" + e); }
        void onVerifying() override { events.add ("verifying"); }
        void onInstallerReady (const juce::String& p) override { events.add ("ready:" + p); }
        void onVerifyFailed() override { events.add ("verifyFailed"); }
        void onReverified (bool ok, const juce::String& p) override { events.add (juce::String ("reverified:") + (ok ? "ok:" : "bad:") + p); }
    };

    // Notes what would be started and reports success, so the hand-over can be checked without
    // running an installer or opening a page.
    struct RecordingLauncher final : public Launcher
    {
        juce::StringArray installers, pages;

        bool startInstaller (const juce::File& f) override { installers.add (f.getFullPathName()); return true; }
        bool openPage (const juce::String& a) override { pages.add (a); return true; }
    };

    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs = 30000)
    {
        return testsupport::pumpUntil (done, timeoutMs);
    }

    class UpdateServiceTest : public ::testing::Test
    {
    protected:
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests can
        // rely on the key, the log and the installer's details being set.
        void SetUp() override
        {
            const auto keyText = juce::SystemStats::getEnvironmentVariable ("HALVORN_TEST_PUBLIC_KEY", {});

            if (keyText.isEmpty())
                GTEST_SKIP() << "needs the local update service (run through run-update-service-tests.sh)";

            ASSERT_TRUE (publicKeyFromHex (keyText, key));
            log = juce::File (juce::SystemStats::getEnvironmentVariable ("HALVORN_TEST_SERVICE_LOG", {}));

            // The expected size and hash come from the running service, so they follow whatever
            // installer it serves. A missing or unreadable info file parses to a void var, which
            // gives size 0 and stops at the ASSERT_GT below.
            const auto info = juce::JSON::parse (juce::File (juce::SystemStats::getEnvironmentVariable ("HALVORN_TEST_SERVICE_INFO", {})));
            installer.url = downloadHost + installerPath;
            installer.size = static_cast<juce::int64> (info["installer_size"]);
            installer.sha256 = info["installer_sha256"].toString();
            ASSERT_GT (installer.size, 0);

            // The log may already hold entries, so counting starts at its present end. With 7
            // lines there now, the first request of this test is at index 7. Clearing the updates
            // folder matters as well: later checks expect it to hold nothing but this test's
            // downloads.
            logMark = logLines().size();
            updatesFolder().deleteRecursively();
        }

        // Reads the whole log afresh on each call. Blank lines are dropped so that a line's index
        // equals its entry number, which logMark depends on.
        juce::StringArray logLines() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        /** The requests the service saw since the test began (or the last call). */
        std::vector<Request> takeRequests()
        {
            // One snapshot of the log serves both the loop and the new mark, so an entry written
            // meanwhile is left for the next call. Each entry is handed out once, so a test has to
            // call this after every step whose requests it wants to count separately.
            const auto lines = logLines();
            std::vector<Request> requests;

            for (int i = logMark; i < lines.size(); ++i)
            {
                const auto entry = juce::JSON::parse (lines[i]);
                // Filled by position: the order must follow the members of Request. A missing
                // cache_control key gives a void var.
                Request r { entry["method"].toString(), entry["path"].toString(), entry["host"].toString(),
                            entry["cache_control"], {} };

                if (const auto* headers = entry["headers"].getArray())
                    for (const auto& h : *headers)
                        r.headers.add (h.toString());

                requests.push_back (r);
            }

            logMark = lines.size();
            return requests;
        }

        // Describes an installed 1.0.1, one step below the 1.0.2 that the service offers, so the
        // listed release counts as newer. The host version is just 10, without minor or build
        // number.
        CheckRequest checkRequest (const juce::String& url) const
        {
            CheckRequest request;
            request.manifestUrl = url;
            request.publicKey = key;
            request.platform = "win-x64";
            request.hostOsVersion = std::vector<int> { 10 };
            request.productKey = productKey;
            request.currentVersion = { 1, 0, 1 };
            return request;
        }

        // Keeps the real installer's size and hash and replaces only the address, so each faulty
        // reply is measured against what a correct download would be. urlAllowed is worked out
        // here against a single host; for any other host it is false and the job ends with
        // "refused".
        DownloadRequest downloadRequest (const juce::String& url) const
        {
            DownloadRequest request;
            request.platform = installer;
            request.platform.url = url;
            request.productKey = productKey;
            request.version = { 1, 0, 2 };
            request.platformId = "win-x64";
            request.urlAllowed = isAllowedUrl (url, { "downloads.halvorn.test" });
            return request;
        }

        // Runs one job to its final event. The old events must be cleared first, or finished()
        // would be true at once from the previous job; checkResult is not cleared and keeps the
        // last check's answer. The extra 20 ms of pumping lets a late message land in events,
        // where the exact comparisons would catch it.
        void run (JobRunner& runner, RecordingListener& listener, JobRunner::Work work)
        {
            listener.events.clear();
            listener.progress.clear();
            runner.startJob (std::move (work));
            ASSERT_TRUE (pumpUntil ([&] { return listener.finished(); })) << listener.events.joinIntoString (", ");
            testsupport::pumpMessagesFor (20);
        }

        // Lists the direct children of the updates folder, files as well as folders, so a stray
        // file beside the download folders also fails the checks for emptiness.
        static juce::Array<juce::File> downloadFolders()
        {
            return updatesFolder().findChildFiles (juce::File::findFilesAndDirectories, false);
        }

        PublicKey key {};
        juce::File log;
        int logMark = 0;
        UpdatePlatform installer;
    };

    // Zero entries mean the service never logged the request, and two would mean a retry or a
    // followed redirect. The count is asserted first because requests[0] on an empty vector is
    // undefined. A list request must carry "no-cache", while a download must send no such header
    // at all.
    void expectOneRequest (const std::vector<Request>& requests, const juce::String& path, bool listRequest)
    {
        ASSERT_EQ (requests.size(), 1u) << path;
        EXPECT_EQ (requests[0].method, "GET");
        EXPECT_EQ (requests[0].path, path);
        EXPECT_EQ (requests[0].host, listRequest ? "updates.halvorn.test" : "downloads.halvorn.test");

        if (listRequest)
            EXPECT_EQ (requests[0].cacheControl.toString(), "no-cache") << path;
        else
            EXPECT_TRUE (requests[0].cacheControl.isVoid()) << path;
    }
} // namespace

TEST_F (UpdateServiceTest, ACheckFindsTheReleaseAndTheVerifiedInstallerReachesTheLauncher)
{
    // The listener is declared before the runner in these tests so that it is destroyed after it:
    // the runner is given a reference to it.
    RecordingListener listener;
    JobRunner runner (listener);

    run (runner, listener, [request = checkRequest (listHost + listPath)] (JobRunner::Job& job) { runCheckJob (request, job); });
    ASSERT_EQ (listener.events, juce::StringArray ("checkResult"));
    expectOneRequest (takeRequests(), listPath, true);

    const auto& decision = listener.checkResult.decision;
    // The list's minimum of 10.0.19041 is met by a host that knows only "10".
    ASSERT_EQ (decision.result, DecisionResult::updateAvailable);
    EXPECT_EQ (decision.product.name, "Halvorn");
    EXPECT_EQ (decision.url, installer.url);
    EXPECT_EQ (decision.size, installer.size);
    EXPECT_EQ (decision.sha256, installer.sha256);
    EXPECT_EQ (listener.checkResult.allowedHosts, juce::StringArray ("downloads.halvorn.test"));

    // Built from the check's own result instead of the fixture's installer, so the test covers the
    // path from the signed list to the download. The values are given by position: url, size,
    // hash, minimum system version.
    UpdatePlatform chosen { decision.url, decision.size, decision.sha256, decision.minOs };
    DownloadRequest download;
    download.platform = chosen;
    download.productKey = productKey;
    download.version = decision.product.version;
    download.platformId = "win-x64";
    download.urlAllowed = isAllowedUrl (chosen.url, listener.checkResult.allowedHosts);

    juce::File firstFolder;

    // The same runner downloads the release twice, so the second round can show that a new
    // download replaces the earlier one of that runner.
    for (int round = 0; round < 2; ++round)
    {
        run (runner, listener, [download] (JobRunner::Job& job) { runDownloadJob (download, job); });
        ASSERT_EQ (listener.events.size(), 2) << listener.events.joinIntoString (", ");
        EXPECT_EQ (listener.events[0], "verifying");
        ASSERT_TRUE (listener.events[1].startsWith ("ready:"));
        expectOneRequest (takeRequests(), installerPath, false);

        ASSERT_FALSE (listener.progress.empty());
        // Progress counts bytes received so far: it may repeat a value but never fall, and its
        // last value is the full size.
        EXPECT_EQ (listener.progress.back(), installer.size);
        EXPECT_TRUE (std::is_sorted (listener.progress.begin(), listener.progress.end()));

        const juce::File saved (listener.events[1].fromFirstOccurrenceOf ("ready:", false, false));
        EXPECT_EQ (saved.getFileName(), "MoonfoldSpaceDemo-1.0.2-Setup.exe");
        EXPECT_EQ (saved.getParentDirectory().getParentDirectory(), updatesFolder());
        EXPECT_EQ (saved.getSize(), installer.size);

        // The second download removes the first one's folder before it begins.
        EXPECT_EQ (downloadFolders(), juce::Array<juce::File> (saved.getParentDirectory()));
        if (round == 1)
        {
            EXPECT_FALSE (firstFolder.exists());
        }
        firstFolder = saved.getParentDirectory();
    }

    // Copied out before the next run, which clears events. They still hold the second round's
    // result here.
    const auto savedPath = listener.events[1].fromFirstOccurrenceOf ("ready:", false, false);
    run (runner, listener, [request = ReverifyRequest { savedPath, chosen }] (JobRunner::Job& job) { runReverifyJob (request, job); });
    ASSERT_EQ (listener.events, juce::StringArray ("reverified:ok:" + savedPath));

    RecordingLauncher launcher;
    // The first argument stands for the passed recheck just above. The empty request list that
    // follows shows that neither the recheck nor the start goes back to the network.
    EXPECT_EQ (startVerifiedInstaller (true, savedPath, productKey, launcher), InstallerStart::started);
    EXPECT_EQ (launcher.installers, juce::StringArray (savedPath));
    EXPECT_TRUE (takeRequests().empty());
}

TEST_F (UpdateServiceTest, ListFaultsEndTheCheckWithTheirMessage)
{
    struct Case
    {
        juce::String path;
        juce::String event;
    };

    // The at-limit and over-limit entries pin both sides of the size limit: a reply exactly at the
    // limit is still accepted. For the redirect, the 302 itself is the reported error, and the
    // single logged request shows that its target was not fetched.
    const Case cases[] = {
        { "/faults/redirect" + listPath, "checkFailed:the update server answered 302" },
        { "/faults/404" + listPath, "checkFailed:the update server answered 404" },
        { "/faults/500" + listPath, "checkFailed:the update server answered 500" },
        { "/faults/over-limit" + listPath, "checkFailed:the reply was too large" },
        { "/faults/at-limit" + listPath, "checkResult" },
        { "/faults/close-early" + listPath, "checkFailed:no answer from the update server" },
    };

    RecordingListener listener;
    JobRunner runner (listener);

    for (const auto& c : cases)
    {
        run (runner, listener, [request = checkRequest (listHost + c.path)] (JobRunner::Job& job) { runCheckJob (request, job); });
        EXPECT_EQ (listener.events, juce::StringArray (c.event)) << c.path;
        expectOneRequest (takeRequests(), c.path, true);
    }

    // A list signed with another key is refused.
    auto otherKey = checkRequest (listHost + listPath);
    // Flipping one bit guarantees a different key whatever the byte holds, for example 0x12
    // becomes 0x52. The list still arrives, so the event is "rejected:" and not "checkFailed:",
    // and one request is logged.
    otherKey.publicKey[5] ^= 0x40;
    run (runner, listener, [otherKey] (JobRunner::Job& job) { runCheckJob (otherKey, job); });
    EXPECT_EQ (listener.events.joinIntoString (","), "rejected:the update list's signature does not verify");
    expectOneRequest (takeRequests(), listPath, true);

    // No server at the address, and a server whose certificate does not name the host.
    for (const auto* host : { "https://offline.halvorn.test", "https://mismatch.halvorn.test" })
    {
        run (runner, listener, [request = checkRequest (host + listPath)] (JobRunner::Job& job) { runCheckJob (request, job); });
        EXPECT_EQ (listener.events, juce::StringArray ("checkFailed:no answer from the update server")) << host;
        // Both connections fail before an HTTP request is sent, so the log gains no entry.
        EXPECT_TRUE (takeRequests().empty()) << host;
    }
}

TEST_F (UpdateServiceTest, DownloadFaultsDeleteTheDownloadAndSayWhy)
{
    struct Case
    {
        juce::String path;
        juce::StringArray events;
    };

    // Wrong size or status ends the job before "verifying"; only the wrong-hash file gets that far
    // and then fails. The text for the short file contains the real size, so with 2500000 bytes it
    // would end in "after 1000000 of 2500000 bytes".
    const Case cases[] = {
        { "/faults/larger.exe", { "downloadFailed:the download is larger than the update list says" } },
        { "/faults/short.exe", { "downloadFailed:the download stopped part way, after 1000000 of " + juce::String (installer.size) + " bytes" } },
        { "/faults/wrong-hash.exe", { "verifying", "verifyFailed" } },
        { "/faults/redirect.exe", { "downloadFailed:the update server answered 302" } },
        { "/faults/404.exe", { "downloadFailed:the update server answered 404" } },
    };

    RecordingListener listener;
    JobRunner runner (listener);

    for (const auto& c : cases)
    {
        run (runner, listener, [request = downloadRequest (downloadHost + c.path)] (JobRunner::Job& job) { runDownloadJob (request, job); });
        EXPECT_EQ (listener.events, c.events) << c.path;
        expectOneRequest (takeRequests(), c.path, false);
        // The folder made for the download has to be gone too, not just the file in it.
        EXPECT_TRUE (downloadFolders().isEmpty()) << c.path;
    }

    // An address off the list's hosts is refused before anything is fetched.
    run (runner, listener, [request = downloadRequest ("https://elsewhere.halvorn.test" + installerPath)] (JobRunner::Job& job) { runDownloadJob (request, job); });
    EXPECT_EQ (listener.events, juce::StringArray ("refused"));
    EXPECT_TRUE (takeRequests().empty());
    EXPECT_TRUE (downloadFolders().isEmpty());
}

TEST_F (UpdateServiceTest, CancellingADownloadPostsNothingAndLeavesNothing)
{
    RecordingListener listener;
    JobRunner runner (listener);

    // Started directly and not through run, because a cancelled job posts no final event and run
    // would wait for one until its timeout.
    runner.startJob ([request = downloadRequest (downloadHost + "/faults/slow.exe")] (JobRunner::Job& job) { runDownloadJob (request, job); });
    // Waiting for the first progress makes sure the cancel hits a transfer that is under way.
    ASSERT_TRUE (pumpUntil ([&] { return ! listener.progress.empty(); }));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    runner.cancelJob();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    // Taken before messages are pumped again. Progress that was already queued when the job was
    // cancelled would be delivered during the next 100 ms and raise the count, so equal counts
    // show that it was dropped.
    const auto progressSeen = listener.progress.size();

    testsupport::pumpMessagesFor (100);
    EXPECT_LT (waited, (double) JobRunner::cancelTimeoutMs);
    EXPECT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (", ");
    EXPECT_EQ (listener.progress.size(), progressSeen);
    EXPECT_TRUE (downloadFolders().isEmpty());
    expectOneRequest (takeRequests(), "/faults/slow.exe", false);
}

TEST_F (UpdateServiceTest, TwoDownloadsAtOnceBothEndWithTheirVerifiedInstaller)
{
    // Two plug-ins in one host: each has its runner, both download the same
    // release at the same time, and each one's clean-up of earlier downloads
    // leaves the other's folder alone.
    RecordingListener firstListener, secondListener;
    JobRunner first (firstListener), second (secondListener);
    const auto request = downloadRequest (downloadHost + "/faults/paced.exe");

    first.startJob ([request] (JobRunner::Job& job) { runDownloadJob (request, job); });
    // The second download starts once the first has received data, so the first one's folder is
    // already in use when the second cleans up.
    ASSERT_TRUE (pumpUntil ([&] { return ! firstListener.progress.empty(); }));
    second.startJob ([request] (JobRunner::Job& job) { runDownloadJob (request, job); });

    ASSERT_TRUE (pumpUntil ([&] { return firstListener.finished() && secondListener.finished(); }));
    testsupport::pumpMessagesFor (20);

    juce::StringArray saved;

    for (auto* listener : { &firstListener, &secondListener })
    {
        ASSERT_EQ (listener->events.size(), 2) << listener->events.joinIntoString (", ");
        EXPECT_EQ (listener->events[0], "verifying");
        ASSERT_TRUE (listener->events[1].startsWith ("ready:")) << listener->events[1];
        // The paths are kept here because the rechecks below clear each listener's events.
        saved.add (listener->events[1].fromFirstOccurrenceOf ("ready:", false, false));
    }

    EXPECT_NE (saved[0], saved[1]);
    EXPECT_EQ (takeRequests().size(), 2u);

    // Both installers are still there and pass their check before they start.
    for (auto* runner : { &first, &second })
    {
        auto& listener = runner == &first ? firstListener : secondListener;
        const auto path = saved[runner == &first ? 0 : 1];
        // Checks the file directly and then through the job, so a failure shows whether the file
        // or the job is at fault.
        EXPECT_TRUE (verifyDownload (juce::File (path), request.platform)) << path;
        run (*runner, listener, [r = ReverifyRequest { path, request.platform }] (JobRunner::Job& job) { runReverifyJob (r, job); });
        EXPECT_EQ (listener.events, juce::StringArray ("reverified:ok:" + path));
    }

    // A third download while both wait keeps both.
    RecordingListener thirdListener;
    JobRunner third (thirdListener);
    // In the first test a runner's new download removed its own earlier folder. Here the earlier
    // folders belong to two other runners that still exist, and they must survive.
    run (third, thirdListener, [r = downloadRequest (downloadHost + installerPath)] (JobRunner::Job& job) { runDownloadJob (r, job); });
    ASSERT_EQ (thirdListener.events.size(), 2) << thirdListener.events.joinIntoString (", ");
    EXPECT_TRUE (juce::File (saved[0]).existsAsFile());
    EXPECT_TRUE (juce::File (saved[1]).existsAsFile());
}

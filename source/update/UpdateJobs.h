// The update checker's background work: one worker thread per job (fetch the
// update list, download the installer, verify it again before it starts), the
// HTTPS requests and the updates folder. Results reach the message thread as
// posted calls that are dropped once their runner is gone or their job is no
// longer current.
#pragma once

#include "update/Ed25519.h"
#include "update/UpdateManifest.h"
#include "update/VersionNumbers.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tessaly::update
{
class Launcher;

/** Keeps a folder out of other instances' clean-up for as long as it is held:
    an exclusive lock on the folder, taken per open rather than per process, so
    that two plug-ins in one host keep each other out just as two hosts do.
    (flock on the folder itself on Linux and macOS; on Windows a lock file in the
    folder, opened without sharing and deleted when let go.) */
class FolderClaim
{
public:
    /** The claim on folder, or null when someone else holds it or it is not a
        folder of ours to open. Where the folder's file system cannot lock it
        (flock on NFS refuses a folder opened for reading with EBADF), the
        claim is taken without a lock, as on a system without locks. */
    static std::unique_ptr<FolderClaim> tryToTake (const juce::File& folder);

    /** tryToTake, again and again for up to timeoutMs while someone else holds
        it; shouldStop ends the wait early. */
    static std::unique_ptr<FolderClaim> take (const juce::File& folder, int timeoutMs,
                                              const std::function<bool()>& shouldStop = {});

    ~FolderClaim();

   #if ! JUCE_WINDOWS
    /** The lock call that claims make (flock); a test may put in another. */
    using LockCall = int (*) (int fd, int operation);
    static std::atomic<LockCall> lockCall;
   #endif

private:
    explicit FolderClaim (juce::pointer_sized_int handleToUse);

    const juce::pointer_sized_int handle;

    JUCE_DECLARE_NON_COPYABLE (FolderClaim)
};

/** The outcome of one request. */
struct FetchResult
{
    int status = 0;
    juce::MemoryBlock body;
    juce::String error;
};

/** What a successful check hands to the message thread. */
struct CheckResultMessage
{
    UpdateDecision decision;
    juce::StringArray allowedHosts;
    juce::String platformId;
    VersionNumber hostOsVersion;
};

struct CheckRequest
{
    juce::String manifestUrl;
    PublicKey publicKey {};
    juce::String platform;
    VersionNumber hostOsVersion;
    juce::String productKey;
    std::vector<int> currentVersion;
};

struct DownloadRequest
{
    UpdatePlatform platform;
    juce::String productKey;
    std::vector<int> version;
    juce::String platformId;
    bool urlAllowed = false;
};

struct ReverifyRequest
{
    juce::String installerPath;
    UpdatePlatform platform;
};

/** Receives the jobs' results, always on the message thread. */
class JobListener
{
public:
    virtual ~JobListener() = default;

    virtual void onCheckFailed (const juce::String& error) = 0;
    virtual void onManifestRejected (const juce::String& error) = 0;
    virtual void onCheckResult (const CheckResultMessage& message) = 0;
    virtual void onDownloadRefused() = 0;
    virtual void onProgressPosted (juce::int64 received) = 0;
    virtual void onDownloadFailed (const juce::String& error) = 0;
    virtual void onVerifying() = 0;
    virtual void onInstallerReady (const juce::String& installerPath) = 0;
    virtual void onVerifyFailed() = 0;
    virtual void onReverified (bool ok, const juce::String& installerPath) = 0;
};

/** Runs at most one job at a time for its listener (the update checker) and
    delivers what the job posts. Message thread only, except Job's members. */
class JobRunner
{
public:
    class Job;
    using Work = std::function<void (Job&)>;
    using Callback = std::function<void (JobListener&)>;

    /** A posted result: delivered only while its runner exists and its job's
        generation is still the runner's. */
    struct PostedCall
    {
        juce::WeakReference<JobRunner> runner;
        int generation = 0;
        Callback callback;

        void operator()() const;
    };

    class Job final : public juce::Thread
    {
    public:
        Job (Work workToRun, int jobGeneration, juce::WeakReference<JobRunner> owner);
        ~Job() override;

        void run() override;

        int getGeneration() const noexcept { return generation; }
        bool isCancelled() const noexcept { return cancelled.load(); }

        /** Sets the cancelled flag and cancels the open request (any thread). */
        void cancel();

        /** True when a stream with status 200 is open for reading. */
        bool openRequest (const juce::String& url, const juce::String& extraHeaders, FetchResult& result);

        /** The whole reply in the body; more than maxBytes fails. */
        FetchResult fetchText (const juce::String& url, int maxBytes);

        /** Writes the reply to target; more than expectedSize bytes fails.
            onProgress gets the count so far and returns false to stop. */
        FetchResult downloadToFile (const juce::String& url, const juce::File& target, juce::int64 expectedSize,
                                    const std::function<bool (juce::int64)>& onProgress);

        /** Queues callback for the message thread (job thread). */
        void post (Callback callback);

        /** Hands the claim on a download folder to the runner, which holds it
            until its next download or its end, so that the folder (and the
            verified installer in it) stays out of other instances' clean-up;
            null lets go of the one held. Any thread. */
        void keepClaim (std::unique_ptr<FolderClaim> claim);

        /** Where the runner keeps its claim; shared with its jobs. */
        struct ClaimHolder
        {
            std::mutex lock;
            std::unique_ptr<FolderClaim> claim;
        };

        void setClaimHolder (std::shared_ptr<ClaimHolder> holder) { claimHolder = std::move (holder); }

    private:
        void closeStream();

        /** The stream's answer after connecting: its status, and whether it
            failed. Asked under the lock, so never while cancel() tears it down. */
        bool streamFailed (juce::WebInputStream& opened, int* status = nullptr);

        Work work;
        const int generation;
        juce::WeakReference<JobRunner> runner;
        std::shared_ptr<ClaimHolder> claimHolder;

        juce::CriticalSection lock;
        std::unique_ptr<juce::WebInputStream> stream;
        std::atomic<bool> cancelled { false };

        JUCE_DECLARE_NON_COPYABLE (Job)
    };

    explicit JobRunner (JobListener& listenerToUse);
    ~JobRunner();

    /** Cancels the current job, then starts one that runs work. */
    void startJob (Work work);

    /** Stops and deletes the current job, waiting up to 8000 ms for its thread. */
    void cancelJob();

    bool hasJob() const noexcept { return job != nullptr; }
    int getGeneration() const noexcept { return generation; }

    static constexpr int cancelTimeoutMs = 8000;

private:
    JobListener& listener;
    std::unique_ptr<Job> job;
    int generation = 0;

    // The claim on this runner's latest download folder (see Job::keepClaim).
    std::shared_ptr<Job::ClaimHolder> claims { std::make_shared<Job::ClaimHolder>() };

    JUCE_DECLARE_WEAK_REFERENCEABLE (JobRunner)
    juce::WeakReference<JobRunner> selfReference;

    JUCE_DECLARE_NON_COPYABLE (JobRunner)
};

/** Largest update list read, in bytes. */
constexpr int maxManifestBytes = 1048576;

/** The work of the three jobs. */
void runCheckJob (const CheckRequest& request, JobRunner::Job& job);
void runDownloadJob (const DownloadRequest& request, JobRunner::Job& job);
void runReverifyJob (const ReverifyRequest& request, JobRunner::Job& job);

/** "Tessaly Updates" in the user's temporary folder. Where other users may
    write to that folder too (as to /tmp), the name carries the user id,
    "Tessaly Updates-1000", so that each user has one of their own. */
juce::File updatesFolder();

/** Makes sure the updates folder exists and is the user's own: created with
    owner-only permissions; refused when it is a link or belongs to someone else,
    and when others may write to the temporary folder that holds it while it is
    not sticky (they could swap the folder for their own). A refusal's text
    names the folder in the way. */
juce::Result prepareUpdatesFolder();

/** A fresh, empty download folder for productKey; when it could not be made the
    returned folder does not exist. */
juce::File makeDownloadFolder (const juce::String& productKey);

/** A download folder held by its claim, or, without a claim, why there is none. */
struct ClaimedFolder
{
    juce::File folder;
    std::unique_ptr<FolderClaim> claim;
    juce::String error;
};

/** How long a download waits for another instance that is clearing away its
    own earlier downloads. */
constexpr int updatesFolderWaitMs = 5000;

/** The start of a download: clears away productKey's earlier downloads that no
    instance holds (removeEarlierDownloads) and makes a fresh download folder
    with its claim, all while holding the updates folder itself, so that no other
    instance's clean-up can come between the new folder's making and its claim.
    shouldStop ends a wait for the updates folder early. */
ClaimedFolder startDownloadFolder (const juce::String& productKey, const std::function<bool()>& shouldStop = {});

/** Deletes a download folder with its contents, but only one that sits directly
    in the updates folder and belongs to productKey. */
bool deleteDownloadFolder (const juce::File& folder, const juce::String& productKey);

/** Lower-case SHA-256 of a file read through a buffer; empty when the file does
    not open or shouldStop returned true on the way. */
juce::String sha256OfFile (const juce::File& file, const std::function<bool()>& shouldStop = {});

/** True when the file has the platform's size and SHA-256. */
bool verifyDownload (const juce::File& file, const UpdatePlatform& platform,
                     const std::function<bool()>& shouldStop = {});

enum class InstallerStart
{
    started,
    startFailed,
    verifyFailed,
    installerMissing
};

/** The last step before an installer runs, after its re-verification: a verified
    installer goes to the launcher (and, once started, is marked so that the next
    download keeps it for a while); one that failed has its folder deleted. An
    installer that is no longer there at all is reported missing, not as one that
    failed its check. */
InstallerStart startVerifiedInstaller (bool verified, const juce::String& installerPath,
                                       const juce::String& productKey, Launcher& launcher);
} // namespace tessaly::update

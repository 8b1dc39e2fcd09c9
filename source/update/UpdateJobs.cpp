/*
 * Runs the update work away from the message thread, one job at a time: fetching and judging the
 * update list, downloading an installer into a claimed folder, and hashing it again before it is
 * started. JobRunner gives each job its own thread and a generation number; results travel back
 * through post() to the message thread and are dropped there once the generation has moved on. A
 * job's cancelled flag and its lock-guarded stream are shared by the two threads, so that a cancel
 * can break off a network read. The folder functions at the end give every download its own
 * claimed folder and delete only folders that carry the product's name.
 */
#include "update/UpdateJobs.h"

#include "update/AddressPolicy.h"
#include "update/DownloadFiles.h"
#include "update/Launcher.h"

#include <juce_cryptography/juce_cryptography.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tessaly::update
{
namespace
{
    constexpr int connectionTimeoutMs = 20000;
    constexpr int textPieceBytes = 16384;
    constexpr int downloadPieceBytes = 65536;
    constexpr int fileBufferBytes = 16384;
    constexpr int hashBufferBytes = 65536;
    // Shortest time between two posted progress values, so that a fast download doesn't flood the
    // message queue with one call per piece.
    constexpr juce::uint32 progressIntervalMs = 80;

    const juce::String cancelledText ("cancelled");
    const juce::String noAnswerText ("no answer from the update server");

    /** Reads its source through a buffer and ends early once told to stop. */
    class StoppableInputStream final : public juce::InputStream
    {
    public:
        // Neither the source nor the stop check is copied: both are held by reference and must
        // outlive this stream. An empty stop check means that it never stops early.
        StoppableInputStream (juce::InputStream& source, const std::function<bool()>& stopCheck)
            : buffered (source, hashBufferBytes), shouldStop (stopCheck)
        {
        }

        bool wasStopped() const noexcept { return stopped; }

        juce::int64 getTotalLength() override { return buffered.getTotalLength(); }
        bool isExhausted() override { return stopped || buffered.isExhausted(); }
        juce::int64 getPosition() override { return buffered.getPosition(); }
        bool setPosition (juce::int64 position) override { return buffered.setPosition (position); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            // Once stopped it stays stopped, even if the check would answer differently later. The
            // reader sees 0 bytes, which looks like a normal end of file, so it has to ask
            // wasStopped() before it uses what it worked out.
            if (stopped || (shouldStop && shouldStop()))
            {
                stopped = true;
                return 0;
            }

            return buffered.read (destBuffer, maxBytesToRead);
        }

    private:
        juce::BufferedInputStream buffered;
        const std::function<bool()>& shouldStop;
        bool stopped = false;
    };

    juce::String folderPathOf (const juce::File& target)
    {
        const auto path = target.getFullPathName();
        return path.upToLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    }

    constexpr int claimRetryMs = 10;

   #if JUCE_WINDOWS
    const char* const claimFileName = ".claim";
   #else
    /** True when others than the user may write to the folder, as to /tmp. */
    bool isSharedFolder (const juce::File& folder)
    {
        struct stat info {};

        // A folder that cannot be examined counts as shared. Mode 0700 under the user's own ID
        // gives false; 0770, or any folder owned by someone else such as root's /tmp, gives true.
        return ::stat (folder.getFullPathName().toRawUTF8(), &info) != 0
            || info.st_uid != ::geteuid()
            || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    }

    /** True when others may write to the folder and it is not sticky: they may
        then rename away or replace anything in it, ours included. */
    bool othersMayReplaceWhatIsIn (const juce::File& folder)
    {
        struct stat info {};

        // Mode 1777 gives false, because the sticky bit lets only an entry's owner, the folder's
        // owner or root rename or remove it; 0777 gives true. Unlike the test above, a failed stat
        // gives false here.
        return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0
            && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0
            && (info.st_mode & S_ISVTX) == 0;
    }
   #endif
} // namespace

//==============================================================================
#if ! JUCE_WINDOWS
std::atomic<FolderClaim::LockCall> FolderClaim::lockCall { ::flock };
#endif

FolderClaim::FolderClaim (juce::pointer_sized_int handleToUse)
    : handle (handleToUse)
{
}

FolderClaim::~FolderClaim()
{
   #if JUCE_WINDOWS
    ::CloseHandle (reinterpret_cast<HANDLE> (handle));
   #else
    ::close ((int) handle);
   #endif
}

// Makes a single attempt without waiting; null means that the folder is missing, can't be opened
// or is claimed by another. The claim lasts as long as the returned object, whose destructor
// closes the handle. On POSIX the folder itself is locked, and O_CLOEXEC keeps a program started
// meanwhile from inheriting the descriptor and holding the lock on after us.
std::unique_ptr<FolderClaim> FolderClaim::tryToTake (const juce::File& folder)
{
    if (! folder.isDirectory())
        return nullptr;

   #if JUCE_WINDOWS
    // No sharing: while it is open, no one else opens (or deletes) the file.
    const auto lockFile = folder.getChildFile (claimFileName).getFullPathName();
    // The claim is a hidden file inside the folder. Delete-on-close removes it with the handle,
    // also when the process dies, so no stale claim stays behind; the flag needs the DELETE access
    // asked for here.
    const auto opened = ::CreateFileW (lockFile.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);

    if (opened == INVALID_HANDLE_VALUE)
        return nullptr;

    return std::unique_ptr<FolderClaim> (new FolderClaim (reinterpret_cast<juce::pointer_sized_int> (opened)));
   #else
    // flock belongs to the open, not the process: a second open in this same
    // process is refused as another process's would be.
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    if (lockCall.load() (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Only a lock that someone else holds keeps us out. Any other failure
        // is a file system that cannot lock the folder, where it is used as on
        // a system without locks.
        const auto error = errno;

        if (error == EWOULDBLOCK || error == EAGAIN)
        {
            ::close (fd);
            return nullptr;
        }
    }

    return std::unique_ptr<FolderClaim> (new FolderClaim (fd));
   #endif
}

// Tries at least once, even with a timeout of zero or less, then again every claimRetryMs until it
// succeeds, the time is up, the folder is gone or shouldStop answers true.
std::unique_ptr<FolderClaim> FolderClaim::take (const juce::File& folder, int timeoutMs,
                                                const std::function<bool()>& shouldStop)
{
    // The millisecond counter is 32 bits wide and wraps, so the end is compared below as a signed
    // difference. Starting at 4294967290 with 100 ms, end is 94; at 4294967295 the difference is
    // -95, meaning 95 ms are left, where a plain comparison would call the time up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        if (auto claim = tryToTake (folder))
            return claim;

        if (! folder.isDirectory() || (shouldStop && shouldStop())
            || (juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return nullptr;

        juce::Thread::sleep (claimRetryMs);
    }
}

//==============================================================================
void JobRunner::PostedCall::operator()() const
{
    // Runs on the message thread. The weak reference is null once the runner is gone, and a
    // generation that no longer matches means that the job was cancelled or replaced after it
    // posted; in both cases the result is dropped.
    if (auto* owner = runner.get())
        if (owner->generation == generation && callback)
            callback (owner->listener);
}

JobRunner::Job::Job (Work workToRun, int jobGeneration, juce::WeakReference<JobRunner> owner)
    : juce::Thread ("Tessaly updater"),
      work (std::move (workToRun)),
      generation (jobGeneration),
      runner (std::move (owner))
{
}

JobRunner::Job::~Job()
{
    const juce::ScopedLock sl (lock);
    stream.reset();
}

void JobRunner::Job::run()
{
    if (work)
        work (*this);
}

void JobRunner::Job::cancel()
{
    // The flag is set before the lock is taken. Either this call finds the stream and cancels it,
    // or openRequest, which stores its stream under the same lock, sees the flag and cancels it
    // itself.
    cancelled.exchange (true);

    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

void JobRunner::Job::closeStream()
{
    // Declared outside the locked block, so that the stream is destroyed after the lock is
    // released and a cancel() on the message thread doesn't have to wait for the connection to
    // close.
    std::unique_ptr<juce::WebInputStream> closing;

    {
        const juce::ScopedLock sl (lock);
        closing = std::move (stream);
    }
}

// On true the stream is left open for the caller, who must read it and call closeStream(). On
// false it is already closed and result.error says why; an answer other than 200 counts as a
// failure.
bool JobRunner::Job::openRequest (const juce::String& url, const juce::String& extraHeaders, FetchResult& result)
{
    if (cancelled.load())
    {
        result.error = cancelledText;
        return false;
    }

    juce::WebInputStream* opened = nullptr;

    {
        // No redirects are followed, so the request goes to no address but the one given; a 302
        // ends below as an error with that number.
        auto created = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        created->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

        if (extraHeaders.isNotEmpty())
            created->withExtraHeaders (extraHeaders);

        const juce::ScopedLock sl (lock);
        stream = std::move (created);

        // Catches a cancel that came after the check at the top but before the stream was stored,
        // when cancel() had no stream to act on. Without it connect() could run on until its
        // timeout.
        if (cancelled.load())
            stream->cancel();

        opened = stream.get();
    }

    // The stream is deleted only on this thread, so it can be used outside the
    // lock; the message thread may cancel it meanwhile.
    const auto connected = opened->connect (nullptr);
    int status = 0;
    const auto failed = streamFailed (*opened, &status);
    result.status = connected ? juce::jmax (0, status) : 0;

    // A cancel comes first, because it also makes the connection fail and would otherwise be
    // reported as a missing answer.
    if (cancelled.load())
        result.error = cancelledText;
    else if (! connected || failed)
        result.error = noAnswerText;
    else if (result.status != 200)
        result.error = "the update server answered " + juce::String (result.status);

    if (result.error.isEmpty())
        return true;

    closeStream();
    return false;
}

// Reads the whole reply into result.body. The body may hold a partial or oversized reply when
// result.error is set, so callers must look at the error before the body.
FetchResult JobRunner::Job::fetchText (const juce::String& url, int maxBytes)
{
    FetchResult result;

    if (! openRequest (url, "Cache-Control: no-cache\r\n", result))
        return result;

    auto* reading = stream.get();

    {
        juce::MemoryOutputStream body (result.body, false);
        juce::HeapBlock<char> piece (textPieceBytes);

        while (! cancelled.load())
        {
            const auto count = reading->read (piece.get(), textPieceBytes);

            if (count <= 0)
                break;

            body.write (piece.get(), (size_t) count);

            // Checked after each piece, so the body can pass the limit by at most one piece. With
            // a limit of 20000, a first full piece makes 16384 and a second 32768, which is
            // refused; exactly 20000 bytes are accepted.
            if (body.getDataSize() > (size_t) maxBytes)
            {
                result.error = "the reply was too large";
                break;
            }
        }

        // Trims the memory block to the bytes really written; it may have grown larger than that
        // while being filled.
        body.flush();
    }

    // A reply cut off by the network is a failed fetch, not a list to judge.
    if (result.error.isEmpty() && streamFailed (*reading))
        result.error = noAnswerText;

    closeStream();

    if (cancelled.load())
        result.error = cancelledText;

    return result;
}

// Writes the reply to target, which must come to exactly expectedSize bytes. A partial file is
// left on disk after an error or a cancel; removing it is up to the caller, as runDownloadJob does
// with its folder.
FetchResult JobRunner::Job::downloadToFile (const juce::String& url, const juce::File& target, juce::int64 expectedSize,
                                            const std::function<bool (juce::int64)>& onProgress)
{
    FetchResult result;

    if (! openRequest (url, {}, result))
        return result;

    auto* reading = stream.get();

    // FileOutputStream appends to a file that exists, so an old one has to go first.
    if (target.exists())
        target.deleteFile();

    juce::FileOutputStream out (target, fileBufferBytes);

    if (! out.openedOk())
    {
        closeStream();
        result.error = "could not write to " + folderPathOf (target);
        return result;
    }

    juce::HeapBlock<char> piece (downloadPieceBytes);
    juce::int64 total = 0;

    while (! cancelled.load())
    {
        const auto count = reading->read (piece.get(), downloadPieceBytes);

        if (count <= 0)
            break;

        total += count;

        // Tested before the write, so the file never grows past the expected size. For 1000000
        // bytes, fifteen full pieces make 983040; a sixteenth full one would make 1048576 and is
        // not written.
        if (total > expectedSize)
        {
            result.error = "the download is larger than the update list says";
            break;
        }

        if (! out.write (piece.get(), (size_t) count))
        {
            result.error = "could not write the download: the disk may be full";
            break;
        }

        // A false answer from the callback is treated as a cancel: the loop ends and the result
        // carries the cancelled text.
        if (onProgress && ! onProgress (total))
            cancelled.exchange (true);
    }

    out.flush();

    // The last piece may only reach the disk here, so a full disk shows up now.
    if (result.error.isEmpty() && out.getStatus().failed())
        result.error = "could not write the download: the disk may be full";

    closeStream();

    // A dropped connection shows up here as a short count, such as 983040 of 1000000 bytes. An
    // earlier error is kept, as it names the cause better than the count.
    if (cancelled.load())
        result.error = cancelledText;
    else if (result.error.isEmpty() && total != expectedSize)
        result.error = "the download stopped part way, after " + juce::String (total) + " of "
                     + juce::String (expectedSize) + " bytes";

    return result;
}

bool JobRunner::Job::streamFailed (juce::WebInputStream& opened, int* status)
{
    // cancel() tears the connection down under the same lock, and the stream's
    // error and status look at what it tears down.
    const juce::ScopedLock sl (lock);

    if (status != nullptr)
        *status = opened.getStatusCode();

    return opened.isError();
}

void JobRunner::Job::post (Callback callback)
{
    // Takes the weak reference and this job's generation along instead of a pointer to the job,
    // which may be deleted before the message thread gets to the call.
    PostedCall call { runner, generation, std::move (callback) };
    juce::MessageManager::callAsync ([call = std::move (call)] { call(); });
}

// Replaces the claim in the holder; passing null just releases the one held. The holder comes from
// the runner and outlives the job, so the folder stays claimed after the download's thread has
// ended.
void JobRunner::Job::keepClaim (std::unique_ptr<FolderClaim> claim)
{
    if (claimHolder == nullptr)
        return;

    // Declared before the lock and so destroyed after it: the old claim's handle is closed with
    // the lock already released.
    std::unique_ptr<FolderClaim> released;
    const std::scoped_lock sl (claimHolder->lock);
    released = std::exchange (claimHolder->claim, std::move (claim));
}

//==============================================================================
JobRunner::JobRunner (JobListener& listenerToUse)
    : listener (listenerToUse),
      selfReference (this)
{
}

JobRunner::~JobRunner()
{
    // The job is stopped while weak references to the runner are still valid; after that they are
    // cleared, so calls still in the message queue find no runner.
    cancelJob();
    masterReference.clear();
}

void JobRunner::startJob (Work work)
{
    // Only one job exists at a time, so the old one has ended before the new one starts. With
    // generation 4 and a job at work, cancelling makes it 5 and the new job gets 6; results posted
    // under 4 no longer match.
    cancelJob();
    ++generation;
    job = std::make_unique<Job> (std::move (work), generation, selfReference);
    job->setClaimHolder (claims);
    job->startThread();
}

void JobRunner::cancelJob()
{
    if (job == nullptr)
        return;

    // The thread is told to exit and its stream is cancelled before the wait. Without the cancel,
    // a read that waits for the network could use up the whole timeout.
    job->signalThreadShouldExit();
    job->cancel();
    job->stopThread (cancelTimeoutMs);
    job.reset();
    // Makes results that the job had already posted, but that are still queued, out of date.
    ++generation;
}

//==============================================================================
void runCheckJob (const CheckRequest& request, JobRunner::Job& job)
{
    // The list's own address is vetted before anything is sent to it.
    const auto listHost = hostOfUrl (request.manifestUrl);

    // The address is tested against its own host alone, because the list of allowed hosts only
    // arrives with the manifest.
    if (! isAllowedUrl (request.manifestUrl, juce::StringArray (listHost)))
    {
        if (! job.isCancelled())
            job.post ([] (JobListener& l) { l.onCheckFailed ("the update address is not https"); });

        return;
    }

    const auto result = job.fetchText (request.manifestUrl, maxManifestBytes);

    if (job.isCancelled())
        return;

    // Both are tested, since an oversized or broken-off reply has status 200 along with an error.
    if (result.status != 200 || result.error.isNotEmpty())
    {
        job.post ([error = result.error] (JobListener& l) { l.onCheckFailed (error); });
        return;
    }

    const auto manifest = parseManifest (result.body.toString(), request.publicKey);

    if (manifest.errorCode != UpdateManifest::accepted)
    {
        job.post ([error = manifest.errorText] (JobListener& l) { l.onManifestRejected (error); });
        return;
    }

    CheckResultMessage message;
    message.decision = selectUpdate (manifest.products, request.productKey, request.currentVersion,
                                     request.platform, request.hostOsVersion);
    message.allowedHosts = manifest.allowedHosts;
    message.platformId = request.platform;
    message.hostOsVersion = request.hostOsVersion;

    job.post ([message = std::move (message)] (JobListener& l) { l.onCheckResult (message); });
}

// Ends in one posted outcome, or in none when it was cancelled. The folder is kept only if the
// installer passes its check; every later way out goes through discard.
void runDownloadJob (const DownloadRequest& request, JobRunner::Job& job)
{
    if (! request.urlAllowed)
    {
        job.post ([] (JobListener& l) { l.onDownloadRefused(); });
        return;
    }

    const auto shouldStop = [&job] { return job.isCancelled() || job.threadShouldExit(); };

    // This runner's own earlier download is cleared away like any other: only
    // the newest one is kept from the clean-up.
    job.keepClaim (nullptr);

    auto download = startDownloadFolder (request.productKey, shouldStop);

    if (download.claim == nullptr)
    {
        // Nothing is fetched into a folder that is not ours.
        if (! shouldStop())
            job.post ([error = download.error] (JobListener& l) { l.onDownloadFailed (error); });

        return;
    }

    const auto folder = download.folder;
    const auto target = folder.getChildFile (installerFileName (request.productKey, request.version,
                                                                request.platformId, request.platform.url));
    // From here on the runner's holder owns the claim, so that the folder stays claimed while the
    // finished installer waits to be started.
    job.keepClaim (std::move (download.claim));

    // The claim is released before the folder is deleted: on Windows the open claim file lies
    // inside the folder and would keep it from being removed.
    const auto discard = [&job, &folder, &request]
    {
        job.keepClaim (nullptr);
        deleteDownloadFolder (folder, request.productKey);
    };

    // Set a second back so that the first piece is posted at once. The unsigned subtraction below
    // gives the right span even when the counter wraps.
    auto lastPost = juce::Time::getMillisecondCounter() - 1000u;
    const auto expectedSize = request.platform.size;

    const auto onProgress = [&job, &lastPost, expectedSize] (juce::int64 received)
    {
        if (job.threadShouldExit())
            return false;

        const auto now = juce::Time::getMillisecondCounter();

        // With pieces arriving at 0, 30, 60 and 90 ms, those at 0 and 90 are posted. The piece
        // that completes the file is posted whatever the time, so the progress reaches its end.
        if (now - lastPost < progressIntervalMs && received != expectedSize)
            return true;

        lastPost = now;
        job.post ([received] (JobListener& l) { l.onProgressPosted (received); });
        return true;
    };

    const auto result = job.downloadToFile (request.platform.url, target, expectedSize, onProgress);

    if (job.isCancelled())
    {
        discard();
        return;
    }

    if (result.status != 200 || result.error.isNotEmpty())
    {
        discard();
        job.post ([error = result.error] (JobListener& l) { l.onDownloadFailed (error); });
        return;
    }

    job.post ([] (JobListener& l) { l.onVerifying(); });

    const auto verified = verifyDownload (target, request.platform, shouldStop);

    // Asked before the answer is used: a check that was stopped returns false too, and would
    // otherwise be reported as a failed verification.
    if (shouldStop())
    {
        discard();
        return;
    }

    if (verified)
    {
        job.post ([path = target.getFullPathName()] (JobListener& l) { l.onInstallerReady (path); });
        return;
    }

    // Looked up before discard(), which deletes the file and would make it seem missing in every
    // case.
    const auto missing = ! target.existsAsFile();
    discard();

    if (missing)
    {
        // Gone from the disk, which is not the same as failing the check.
        job.post ([error = "the download went missing from " + folder.getFullPathName() + " before it was checked"]
                  (JobListener& l) { l.onDownloadFailed (error); });
        return;
    }

    job.post ([] (JobListener& l) { l.onVerifyFailed(); });
}

void runReverifyJob (const ReverifyRequest& request, JobRunner::Job& job)
{
    const auto ok = verifyDownload (juce::File (request.installerPath), request.platform,
                                    [&job] { return job.isCancelled() || job.threadShouldExit(); });

    // An interrupted check also yields false, so nothing is posted for it.
    if (job.isCancelled() || job.threadShouldExit())
        return;

    job.post ([ok, path = request.installerPath] (JobListener& l) { l.onReverified (ok, path); });
}

//==============================================================================
juce::File updatesFolder()
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

   #if ! JUCE_WINDOWS
    // Another user's folder under a name that all users share would be refused,
    // and so stand in the way of every download.
    if (isSharedFolder (temp))
        return temp.getChildFile ("Tessaly Updates-" + juce::String ((juce::uint32) ::geteuid()));
   #endif

    return temp.getChildFile ("Tessaly Updates");
}

juce::Result prepareUpdatesFolder()
{
    const auto folder = updatesFolder();
    const auto path = folder.getFullPathName();
    const auto notAFolder = juce::Result::fail ("something other than a folder is at " + path);
    const auto cannotWrite = [] (const juce::File& f) { return juce::Result::fail ("could not write to " + f.getFullPathName()); };

    if (! folder.getParentDirectory().isDirectory())
        return cannotWrite (folder.getParentDirectory());

   #if JUCE_WINDOWS
    // The temporary folder is the user's own on Windows.
    if (folder.exists() && ! folder.isDirectory())
        return notAFolder;

    if (folder.createDirectory().failed() || ! folder.isDirectory())
        return cannotWrite (folder.getParentDirectory());

    return juce::Result::ok();
   #else
    // The download, its check and its start each look the path up again, so
    // a folder that someone else could swap in between is not used at all.
    if (othersMayReplaceWhatIsIn (folder.getParentDirectory()))
        return juce::Result::fail ("other users may replace what is in " + folder.getParentDirectory().getFullPathName()
                                   + " (a shared temporary folder without the sticky bit)");

    const auto* rawPath = path.toRawUTF8();

    // A folder that already exists is no error here; whether it can be used is decided by the
    // checks that follow.
    if (::mkdir (rawPath, S_IRWXU) != 0 && errno != EEXIST)
        return cannotWrite (folder.getParentDirectory());

    struct stat info {};

    // lstat looks at the entry itself, so a symbolic link is refused as something other than a
    // folder, even when it points to one.
    if (::lstat (rawPath, &info) != 0)
        return cannotWrite (folder);

    if (! S_ISDIR (info.st_mode))
        return notAFolder;

    if (info.st_uid != ::geteuid())
        return juce::Result::fail ("the folder " + path + " belongs to another user");

    // Takes away all access for group and others. A folder with mode 0755 has the bits 0055 set
    // and is changed to 0700; one that is already 0700 is left alone.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod (rawPath, S_IRWXU) != 0)
        return cannotWrite (folder);

    return juce::Result::ok();
   #endif
}

// Returns a path even when the updates folder can't be used, but then doesn't create it; the
// caller notices because a folder that doesn't exist can't be claimed.
juce::File makeDownloadFolder (const juce::String& productKey)
{
    const auto usable = prepareUpdatesFolder().wasOk();

    juce::Random random;
    // The product key and hyphen in front are what deleteDownloadFolder looks for; the random part
    // keeps downloads of the same product apart.
    const auto name = productKey + "-" + juce::String::toHexString (random.nextInt64());
    const auto folder = updatesFolder().getNonexistentChildFile (name, {}, false);

    if (usable)
        folder.createDirectory();

    return folder;
}

// On success the result holds the new folder and its claim; without a claim, error says why. A
// stop request only cuts short the wait for the updates folder, so the caller still has to check
// for it.
ClaimedFolder startDownloadFolder (const juce::String& productKey, const std::function<bool()>& shouldStop)
{
    ClaimedFolder result;
    const auto prepared = prepareUpdatesFolder();

    if (prepared.failed())
    {
        result.error = prepared.getErrorMessage();
        return result;
    }

    {
        // Held while folders are cleared away and the new one is made and
        // claimed. When another instance holds it for too long nothing is
        // cleared away this time; the new folder is still claimed at once.
        const auto updatesClaim = FolderClaim::take (updatesFolder(), updatesFolderWaitMs, shouldStop);

        if (updatesClaim != nullptr)
            removeEarlierDownloads (productKey);

        result.folder = makeDownloadFolder (productKey);
        result.claim = FolderClaim::tryToTake (result.folder);
    }

    // Names the new folder if it was made but couldn't be claimed, and otherwise the updates
    // folder in which it couldn't be made.
    if (result.claim == nullptr)
        result.error = "could not write to " + (result.folder.isDirectory() ? result.folder : updatesFolder()).getFullPathName();

    return result;
}

bool deleteDownloadFolder (const juce::File& folder, const juce::String& productKey)
{
    // Deleting is recursive, so the path must be a direct child of the updates folder and carry
    // this product's prefix. The hyphen matters: the key "MoonfoldSpace" doesn't match a folder
    // that starts with "MoonfoldSpaceDemo-". An empty key would match any name starting with a
    // hyphen and is refused.
    if (productKey.isEmpty()
        || folder.getParentDirectory() != updatesFolder()
        || ! folder.getFileName().startsWith (productKey + "-")
        || ! folder.isDirectory())
        return false;

    return folder.deleteRecursively();
}

// Returns the digest in lower-case hex, or an empty string when the file can't be opened or the
// reading was stopped.
juce::String sha256OfFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    juce::FileInputStream source (file);

    if (! source.openedOk())
        return {};

    StoppableInputStream input (source, shouldStop);
    const juce::SHA256 digest (input);

    // A stopped read still yields a well-formed digest, but only of the part read so far, so it is
    // thrown away.
    if (input.wasStopped())
        return {};

    return digest.toHexString().toLowerCase();
}

bool verifyDownload (const juce::File& file, const UpdatePlatform& platform, const std::function<bool()>& shouldStop)
{
    // The size is compared first, which spares hashing a file that can't match.
    if (! file.existsAsFile() || file.getSize() != platform.size)
        return false;

    const auto digest = sha256OfFile (file, shouldStop);
    return digest.isNotEmpty() && digest == platform.sha256.toLowerCase();
}

// Expects the answer of a check that has just been made and doesn't hash the file itself. After a
// failed check the download folder is deleted; when only the start fails it stays, so the
// installer is still there for another try.
InstallerStart startVerifiedInstaller (bool verified, const juce::String& installerPath,
                                       const juce::String& productKey, Launcher& launcher)
{
    const juce::File installer (installerPath);

    if (! verified)
    {
        // Noted before the deletion, after which the file would be gone either way.
        const auto missing = ! installer.existsAsFile();
        deleteDownloadFolder (installer.getParentDirectory(), productKey);
        return missing ? InstallerStart::installerMissing : InstallerStart::verifyFailed;
    }

    // The file may have vanished between the check and the start, so a failed start is told apart
    // from a missing installer.
    if (! launcher.startInstaller (installer))
        return installer.existsAsFile() ? InstallerStart::startFailed : InstallerStart::installerMissing;

    // Reached only after the launcher reported success, so an installer that didn't start is never
    // marked as started.
    markInstallerStarted (installer);
    return InstallerStart::started;
}
} // namespace tessaly::update

#include "update/UpdateJobs.h"

#include "update/AddressPolicy.h"
#include "update/DownloadFiles.h"
#include "update/Launcher.h"

#include <juce_cryptography/juce_cryptography.h>

#if ! JUCE_WINDOWS
 #include <cerrno>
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
    constexpr juce::uint32 progressIntervalMs = 80;

    const juce::String cancelledText ("cancelled");
    const juce::String noAnswerText ("no answer from the update server");

    /** Reads its source through a buffer and ends early once told to stop. */
    class StoppableInputStream final : public juce::InputStream
    {
    public:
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
} // namespace

//==============================================================================
void JobRunner::PostedCall::operator()() const
{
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
    cancelled.exchange (true);

    const juce::ScopedLock sl (lock);

    if (stream != nullptr)
        stream->cancel();
}

void JobRunner::Job::closeStream()
{
    std::unique_ptr<juce::WebInputStream> closing;

    {
        const juce::ScopedLock sl (lock);
        closing = std::move (stream);
    }
}

bool JobRunner::Job::openRequest (const juce::String& url, const juce::String& extraHeaders, FetchResult& result)
{
    if (cancelled.load())
    {
        result.error = cancelledText;
        return false;
    }

    juce::WebInputStream* opened = nullptr;

    {
        auto created = std::make_unique<juce::WebInputStream> (juce::URL (url), false);
        created->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

        if (extraHeaders.isNotEmpty())
            created->withExtraHeaders (extraHeaders);

        const juce::ScopedLock sl (lock);
        stream = std::move (created);

        if (cancelled.load())
            stream->cancel();

        opened = stream.get();
    }

    // The stream is deleted only on this thread, so it can be used outside the
    // lock; the message thread may cancel it meanwhile.
    const auto connected = opened->connect (nullptr);
    result.status = connected ? juce::jmax (0, opened->getStatusCode()) : 0;

    if (cancelled.load())
        result.error = cancelledText;
    else if (! connected || opened->isError())
        result.error = noAnswerText;
    else if (result.status != 200)
        result.error = "the update server answered " + juce::String (result.status);

    if (result.error.isEmpty())
        return true;

    closeStream();
    return false;
}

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

            if (body.getDataSize() > (size_t) maxBytes)
            {
                result.error = "the reply was too large";
                break;
            }
        }

        body.flush();
    }

    // A reply cut off by the network is a failed fetch, not a list to judge.
    if (result.error.isEmpty() && reading->isError())
        result.error = noAnswerText;

    closeStream();

    if (cancelled.load())
        result.error = cancelledText;

    return result;
}

FetchResult JobRunner::Job::downloadToFile (const juce::String& url, const juce::File& target, juce::int64 expectedSize,
                                            const std::function<bool (juce::int64)>& onProgress)
{
    FetchResult result;

    if (! openRequest (url, {}, result))
        return result;

    auto* reading = stream.get();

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

        if (onProgress && ! onProgress (total))
            cancelled.exchange (true);
    }

    out.flush();

    // The last piece may only reach the disk here, so a full disk shows up now.
    if (result.error.isEmpty() && out.getStatus().failed())
        result.error = "could not write the download: the disk may be full";

    closeStream();

    if (cancelled.load())
        result.error = cancelledText;
    else if (result.error.isEmpty() && total != expectedSize)
        result.error = "the download stopped part way, after " + juce::String (total) + " of "
                     + juce::String (expectedSize) + " bytes";

    return result;
}

void JobRunner::Job::post (Callback callback)
{
    PostedCall call { runner, generation, std::move (callback) };
    juce::MessageManager::callAsync ([call = std::move (call)] { call(); });
}

//==============================================================================
JobRunner::JobRunner (JobListener& listenerToUse)
    : listener (listenerToUse),
      selfReference (this)
{
}

JobRunner::~JobRunner()
{
    cancelJob();
    masterReference.clear();
}

void JobRunner::startJob (Work work)
{
    cancelJob();
    ++generation;
    job = std::make_unique<Job> (std::move (work), generation, selfReference);
    job->startThread();
}

void JobRunner::cancelJob()
{
    if (job == nullptr)
        return;

    job->signalThreadShouldExit();
    job->cancel();
    job->stopThread (cancelTimeoutMs);
    job.reset();
    ++generation;
}

//==============================================================================
void runCheckJob (const CheckRequest& request, JobRunner::Job& job)
{
    // The list's own address is vetted before anything is sent to it.
    const auto listHost = hostOfUrl (request.manifestUrl);

    if (! isAllowedUrl (request.manifestUrl, juce::StringArray (listHost)))
    {
        if (! job.isCancelled())
            job.post ([] (JobListener& l) { l.onCheckFailed ("the update address is not https"); });

        return;
    }

    const auto result = job.fetchText (request.manifestUrl, maxManifestBytes);

    if (job.isCancelled())
        return;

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

void runDownloadJob (const DownloadRequest& request, JobRunner::Job& job)
{
    if (! request.urlAllowed)
    {
        job.post ([] (JobListener& l) { l.onDownloadRefused(); });
        return;
    }

    removeEarlierDownloads (request.productKey);

    const auto folder = makeDownloadFolder (request.productKey);
    const auto target = folder.getChildFile (installerFileName (request.productKey, request.version,
                                                                request.platformId, request.platform.url));

    if (! folder.isDirectory())
    {
        // Nothing is fetched into a folder that is not ours.
        job.post ([error = "could not write to " + folder.getFullPathName()] (JobListener& l) { l.onDownloadFailed (error); });
        return;
    }

    auto lastPost = juce::Time::getMillisecondCounter() - 1000u;
    const auto expectedSize = request.platform.size;

    const auto onProgress = [&job, &lastPost, expectedSize] (juce::int64 received)
    {
        if (job.threadShouldExit())
            return false;

        const auto now = juce::Time::getMillisecondCounter();

        if (now - lastPost < progressIntervalMs && received != expectedSize)
            return true;

        lastPost = now;
        job.post ([received] (JobListener& l) { l.onProgressPosted (received); });
        return true;
    };

    const auto result = job.downloadToFile (request.platform.url, target, expectedSize, onProgress);

    if (job.isCancelled())
    {
        deleteDownloadFolder (folder, request.productKey);
        return;
    }

    if (result.status != 200 || result.error.isNotEmpty())
    {
        deleteDownloadFolder (folder, request.productKey);
        job.post ([error = result.error] (JobListener& l) { l.onDownloadFailed (error); });
        return;
    }

    job.post ([] (JobListener& l) { l.onVerifying(); });

    const auto verified = verifyDownload (target, request.platform,
                                          [&job] { return job.isCancelled() || job.threadShouldExit(); });

    if (job.isCancelled() || job.threadShouldExit())
    {
        deleteDownloadFolder (folder, request.productKey);
        return;
    }

    if (verified)
    {
        job.post ([path = target.getFullPathName()] (JobListener& l) { l.onInstallerReady (path); });
        return;
    }

    deleteDownloadFolder (folder, request.productKey);
    job.post ([] (JobListener& l) { l.onVerifyFailed(); });
}

void runReverifyJob (const ReverifyRequest& request, JobRunner::Job& job)
{
    const auto ok = verifyDownload (juce::File (request.installerPath), request.platform,
                                    [&job] { return job.isCancelled() || job.threadShouldExit(); });

    if (job.isCancelled() || job.threadShouldExit())
        return;

    job.post ([ok, path = request.installerPath] (JobListener& l) { l.onReverified (ok, path); });
}

//==============================================================================
juce::File updatesFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tessaly Updates");
}

bool prepareUpdatesFolder()
{
    const auto folder = updatesFolder();

   #if JUCE_WINDOWS
    // The temporary folder is the user's own on Windows.
    return folder.createDirectory().wasOk() && folder.isDirectory();
   #else
    const auto* path = folder.getFullPathName().toRawUTF8();

    if (! folder.getParentDirectory().isDirectory())
        return false;

    if (::mkdir (path, S_IRWXU) != 0 && errno != EEXIST)
        return false;

    struct stat info {};

    if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;

    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod (path, S_IRWXU) != 0)
        return false;

    return true;
   #endif
}

juce::File makeDownloadFolder (const juce::String& productKey)
{
    const auto usable = prepareUpdatesFolder();

    juce::Random random;
    const auto name = productKey + "-" + juce::String::toHexString (random.nextInt64());
    const auto folder = updatesFolder().getNonexistentChildFile (name, {}, false);

    if (usable)
        folder.createDirectory();

    return folder;
}

bool deleteDownloadFolder (const juce::File& folder, const juce::String& productKey)
{
    if (productKey.isEmpty()
        || folder.getParentDirectory() != updatesFolder()
        || ! folder.getFileName().startsWith (productKey + "-")
        || ! folder.isDirectory())
        return false;

    return folder.deleteRecursively();
}

juce::String sha256OfFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    juce::FileInputStream source (file);

    if (! source.openedOk())
        return {};

    StoppableInputStream input (source, shouldStop);
    const juce::SHA256 digest (input);

    if (input.wasStopped())
        return {};

    return digest.toHexString().toLowerCase();
}

bool verifyDownload (const juce::File& file, const UpdatePlatform& platform, const std::function<bool()>& shouldStop)
{
    if (! file.existsAsFile() || file.getSize() != platform.size)
        return false;

    const auto digest = sha256OfFile (file, shouldStop);
    return digest.isNotEmpty() && digest == platform.sha256.toLowerCase();
}

InstallerStart startVerifiedInstaller (bool verified, const juce::String& installerPath,
                                       const juce::String& productKey, Launcher& launcher)
{
    const juce::File installer (installerPath);

    if (! verified)
    {
        deleteDownloadFolder (installer.getParentDirectory(), productKey);
        return InstallerStart::verifyFailed;
    }

    if (! launcher.startInstaller (installer))
        return InstallerStart::startFailed;

    markInstallerStarted (installer);
    return InstallerStart::started;
}
} // namespace tessaly::update

/*
 * Names installer files and clears a product's earlier download folders. The clean-up spares a
 * folder by two tests, first the age of its marker file and then its claim, and what passes both
 * is deleted.
 */
#include "update/DownloadFiles.h"

#include "update/UpdateJobs.h"
#include "update/VersionNumbers.h"

namespace tessaly::update
{
namespace
{
    const char* const startedMarkerName = "installer-started";

    juce::String plainExtensionOf (const juce::String& url)
    {
        auto path = url.fromFirstOccurrenceOf ("://", false, false);
        path = path.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

        if (! path.containsChar ('/'))
            return {};

        const auto fileName = path.fromLastOccurrenceOf ("/", false, false);

        if (! fileName.containsChar ('.'))
            return {};

        const auto extension = fileName.fromLastOccurrenceOf (".", false, false);

        if (extension.isEmpty() || extension.length() > 12
            || ! extension.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            return {};

        return "." + extension;
    }
} // namespace

juce::String installerFileName (const juce::String& productKey, const std::vector<int>& version,
                                const juce::String& platformId, const juce::String& url)
{
    const auto stem = productKey + "-" + versionToString (version) + "-Setup";

    // For Windows the address has no say in the extension.
    if (platformId.startsWith ("win-"))
        return stem + ".exe";

    return stem + plainExtensionOf (url);
}

void markInstallerStarted (const juce::File& installer)
{
    const auto marker = installer.getParentDirectory().getChildFile (startedMarkerName);
    marker.replaceWithText ({});
    // The marker is empty; its modification time is the whole record.
    marker.setLastModificationTime (juce::Time::getCurrentTime());
}

bool holdsRecentlyStartedInstaller (const juce::File& folder, juce::Time now)
{
    const auto marker = folder.getChildFile (startedMarkerName);

    if (! marker.existsAsFile())
        return false;

    const auto startedAt = marker.getLastModificationTime();
    // Both directions are tested so that a wrong clock cannot keep a folder for good: a marker 23
    // hours old or 23 hours ahead counts as recent, one 25 hours off either way does not.
    return now - startedAt < keepStartedFor && startedAt - now < keepStartedFor;
}

void removeEarlierDownloads (const juce::String& productKey, juce::Time now)
{
    if (productKey.isEmpty() || ! prepareUpdatesFolder())
        return;

    // The dash keeps other keys out: "FooDemo-*" does not match "FooDemo2-1.0".
    for (const auto& earlier : updatesFolder().findChildFiles (juce::File::findDirectories, false, productKey + "-*"))
    {
        if (holdsRecentlyStartedInstaller (earlier, now))
            continue;

        // A folder that another instance holds is still being written or waits,
        // verified, to be opened. One that nobody holds is let go again before
        // it is deleted (Windows deletes no file that is open).
        if (FolderClaim::tryToTake (earlier) == nullptr)
            continue;

        deleteDownloadFolder (earlier, productKey);
    }
}
} // namespace tessaly::update

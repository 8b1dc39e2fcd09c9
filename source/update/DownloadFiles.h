// The downloaded installers on disk: the installer's file name and which earlier
// downloads a new download clears away.
//
// The rule for the updates folder: a new download of a product removes the
// earlier download folders of that product, except one whose installer was
// started less than keepStartedFor ago (it may still be running, and on Windows
// a running installer cannot be deleted anyway), and one that another instance
// (another plug-in in the same host, or another host) holds by its claim while
// it downloads or keeps a verified installer ready. Starting an installer leaves
// a marker file beside it that records when.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tessaly::update
{
/** How long a started installer is kept from the next download's clean-up. */
const juce::RelativeTime keepStartedFor = juce::RelativeTime::hours (24);

/** The installer's file name: product key, "-", version, "-Setup" and ".exe" on
    Windows; elsewhere the extension of the address's file when it is a plain one
    (letters and digits, up to 12), or none. */
juce::String installerFileName (const juce::String& productKey, const std::vector<int>& version,
                                const juce::String& platformId, const juce::String& url);

/** Records beside the installer that it was started now. */
void markInstallerStarted (const juce::File& installer);

/** True when the download folder holds an installer started less than
    keepStartedFor before now. */
bool holdsRecentlyStartedInstaller (const juce::File& folder, juce::Time now);

/** Deletes the product's earlier download folders in the updates folder, all but
    those that hold a recently started installer and those that someone holds by
    their claim. A download calls it through startDownloadFolder, which holds the
    updates folder meanwhile. */
void removeEarlierDownloads (const juce::String& productKey, juce::Time now = juce::Time::getCurrentTime());
} // namespace tessaly::update

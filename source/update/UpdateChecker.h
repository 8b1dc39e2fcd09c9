// The check for updates that the plug-in window offers: a small state machine on
// the message thread that starts the update jobs, takes their posted results and
// walks the user through its dialog (checking, the answer, the download, the
// verification and the start of the installer). Nothing happens until check().
#pragma once

#include "update/Ed25519.h"
#include "update/Launcher.h"
#include "update/UpdateJobs.h"
#include "update/UpdateManifest.h"
#include "update/VersionNumbers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tessaly::update
{
/** Where the checker looks and what it says about the platform; the defaults
    are the build's settings. Tests point these at a local service. */
struct CheckerSettings
{
    juce::String updateListUrl;
    PublicKey publicKey {};
    juce::String homePage;
    juce::String platformId;
    juce::String osName;
    std::function<VersionNumber()> hostOsVersion;

    /** The build's list address, key and home page, this build's platform and
        the running system's version. */
    static CheckerSettings fromBuild();
};

class UpdateChecker final : public juce::ComponentListener,
                            public JobListener
{
public:
    enum class State
    {
        hidden = 0,
        checking = 1,
        upToDate = 2,
        updateAvailable = 3,
        downloading = 4,
        verifying = 5,
        installerReady = 6,
        installerOpen = 7,
        message = 8
    };

    class Overlay;
    using Job = JobRunner::Job;

    /** productId is the plug-in's product ID ("MoonfoldSpace"); the update list
        lists it under that ID followed by "Demo". parent is the window that the
        dialog covers (not owned). Without a launcher the system's is used. */
    UpdateChecker (const juce::String& productId, const juce::String& version, juce::Component& parent,
                   CheckerSettings settings = CheckerSettings::fromBuild(),
                   std::unique_ptr<Launcher> launcher = {});
    ~UpdateChecker() override;

    /** Starts a check (the menu's "Check for updates…"); while a job is at work
        it only brings the dialog back. */
    void check();

    /** What the dialog's main button does in the current state. */
    void primaryAction();

    /** Closes the dialog, cancelling a running check, download or verification. */
    void dismiss();

    /** Brings the dialog in line with the state. */
    void showState();

    void startDownload();
    void showDownloadRefused();
    void showVerifyFailed();
    /** Hands a re-verified installer to the launcher (off the message thread);
        its answer leads to installerOpen or to the message that it didn't open. */
    void openInstaller (bool ok, const juce::String& path);
    void handleCheckResult (const UpdateDecision& decision, const juce::String& platformId,
                            const VersionNumber& hostOsVersionToUse);

    /** Stops and deletes the current job, waiting up to 8000 ms for it. */
    void cancelJob();

    // The jobs' posted results (message thread).
    void onCheckFailed (const juce::String& error) override;
    void onManifestRejected (const juce::String& error) override;
    void onCheckResult (const CheckResultMessage& result) override;
    void onDownloadRefused() override;
    void onProgressPosted (juce::int64 receivedSoFar) override;
    void onDownloadFailed (const juce::String& error) override;
    void onVerifying() override;
    void onInstallerReady (const juce::String& path) override;
    void onVerifyFailed() override;
    void onReverified (bool ok, const juce::String& path) override;

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    State getState() const noexcept { return state; }
    const juce::String& getProductKey() const noexcept { return productKey; }
    const juce::String& getInstallerPath() const noexcept { return installerPath; }
    const juce::String& getErrorTitle() const noexcept { return errorTitle; }
    const juce::String& getErrorMessage() const noexcept { return errorMessage; }
    const UpdateProduct& getLatest() const noexcept { return latest; }
    double getProgress() const noexcept { return progress; }
    bool hasJob() const noexcept { return jobs.hasJob(); }

    /** True while a page or installer handed to the launcher has no answer yet. */
    bool isLaunching() const noexcept { return launchesPending > 0; }

    /** The dialog, or null before the first showState. */
    Overlay* getOverlay() const noexcept { return overlay.get(); }

private:
    void startJob (JobRunner::Work work);
    void showInstallerStart (InstallerStart outcome, const juce::String& path);
    void showPageDidNotOpen (const juce::String& address);
    void showMessage (const juce::String& title, const juce::String& text);

    /** The name of the listed product, or "this plug-in". */
    juce::String productName() const;
    juce::String latestVersionText() const;

    juce::String productKey;
    juce::String currentVersion;
    juce::Component* parent = nullptr;
    State state = State::hidden;
    UpdateProduct latest;
    UpdatePlatform selected;
    juce::StringArray allowedHosts;
    juce::String installerPath;
    double progress = 0.0;
    juce::int64 received = 0;
    juce::String errorTitle, errorMessage;

    CheckerSettings settings;
    std::unique_ptr<Launcher> launcher;

    // Launches run here, away from the message thread; declared after the
    // launcher, so it ends (and drops its answers) first. An answer counts only
    // while the conversation it belongs to goes on: check and dismiss start a
    // new one.
    LaunchQueue launches;
    int conversation = 0, launchesPending = 0;

    // True while the user's own action (the menu, a click or key in the dialog)
    // is being handled: only then does the dialog take the keyboard focus.
    bool userAsked = false;

    std::unique_ptr<Overlay> overlay;

    // The current job and its generation; the runner's weak reference master,
    // made in its constructor, lets posted results find out whether it is gone.
    JobRunner jobs { *this };

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
} // namespace tessaly::update

/*
 * Runs the update dialog as a state machine: a user action or a job's report changes state, and
 * showState brings the overlay into line with it. A check fills latest, selected and allowedHosts,
 * which the download, the second verification and the messages then read. Slow work goes to jobs,
 * while installers and pages are opened through launches. The counter conversation goes up with
 * each new check and each dismissal, so a launch's answer can tell whether the dialog it belongs
 * to is still current.
 */
#include "update/UpdateChecker.h"

#include "update/AddressPolicy.h"
#include "update/BuildPlatform.h"
#include "update/BuildSettings.h"
#include "update/UpdateOverlay.h"

namespace tessaly::update
{
namespace
{
    const juce::String couldNotCheckTitle ("Couldn't check for updates");

    /** A job's error text (a clause such as "no answer from the update server")
        as the first sentence of a message: capitalised, with its full stop. The
        advice that follows it says the rest, so nothing is said twice. */
    juce::String asSentence (const juce::String& clause)
    {
        auto sentence = clause.trim();

        if (sentence.isEmpty())
            return {};

        // Just the first character changes, so names later in the clause keep their case: "timed
        // out" becomes "Timed out."
        sentence = sentence.substring (0, 1).toUpperCase() + sentence.substring (1);

        if (! sentence.endsWithChar ('.') && ! sentence.endsWithChar ('?') && ! sentence.endsWithChar ('!'))
            sentence << ".";

        return sentence;
    }
} // namespace

CheckerSettings CheckerSettings::fromBuild()
{
    CheckerSettings settings;
    settings.updateListUrl = tessaly::update::updateListUrl();
    settings.publicKey = builtInPublicKey();
    settings.homePage = tessaly::update::homePageUrl();
    settings.platformId = buildPlatformId();
    settings.osName = buildOsName();
    // Stored as a function, so the system is asked at each check and not when the settings are
    // made.
    settings.hostOsVersion = [] { return tessaly::update::hostOsVersion(); };
    return settings;
}

// The product is looked up, and its downloads are named, under the id with "Demo" added: "Foo"
// becomes "FooDemo". The parent is kept as a plain pointer and used again in the destructor, so it
// must outlive the checker. A null launcher means the real SystemLauncher.
UpdateChecker::UpdateChecker (const juce::String& productId, const juce::String& version, juce::Component& parentToCover,
                              CheckerSettings settingsToUse, std::unique_ptr<Launcher> launcherToUse)
    : productKey (productId + "Demo"),
      currentVersion (version),
      parent (&parentToCover),
      settings (std::move (settingsToUse)),
      launcher (launcherToUse != nullptr ? std::move (launcherToUse) : std::make_unique<SystemLauncher>())
{
    parent->addComponentListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The job is stopped before anything it reports to is taken apart. The overlay leaves the
    // parent before it is destroyed, as it was built with a reference to this checker.
    cancelJob();
    parent->removeComponentListener (this);

    if (overlay != nullptr)
        parent->removeChildComponent (overlay.get());

    overlay.reset();
}

//==============================================================================
void UpdateChecker::check()
{
    // True only until this call returns, by whichever path, so a result that comes in later is
    // shown without taking the focus.
    const juce::ScopedValueSetter<bool> asked (userAsked, true);

    // Asking again during work just brings the dialog back to the front. The running job goes on,
    // and conversation stays as it is, so a pending installer start can still report.
    if (state == State::checking || state == State::downloading || state == State::verifying)
    {
        showState();
        return;
    }

    // Makes answers to earlier launches stale: one asked in conversation 4 finds 5 here and shows
    // nothing.
    ++conversation;

    const auto parsedVersion = parseVersion (currentVersion);

    if (! parsedVersion.has_value())
    {
        showMessage (couldNotCheckTitle, "This build's version (" + currentVersion + ") is not a version number.");
        return;
    }

    // Forgets the previous check, so that if this one fails, the message's button leads to the
    // home page and not to a page from an older list.
    latest = {};
    allowedHosts.clear();
    installerPath.clear();

    state = State::checking;
    showState();

    CheckRequest request;
    request.manifestUrl = settings.updateListUrl;
    request.publicKey = settings.publicKey;
    request.platform = settings.platformId;
    // Calling an empty std::function would throw, so a missing one is replaced by an empty
    // version.
    request.hostOsVersion = settings.hostOsVersion ? settings.hostOsVersion() : VersionNumber {};
    request.productKey = productKey;
    request.currentVersion = *parsedVersion;

    // The job gets its own copy of the request and so does not read the checker's members while
    // they change.
    startJob ([request] (Job& job) { runCheckJob (request, job); });
}

// Turns a check's decision into the state to show. The two message cases fill in title and text
// themselves and share the single showState at the end.
void UpdateChecker::handleCheckResult (const UpdateDecision& decision, const juce::String& platformId,
                                       const VersionNumber& hostOsVersionToUse)
{
    juce::ignoreUnused (platformId);

    // Has to be set before latestVersionText is called, which reads it. The platform data in
    // selected serves the download, its progress and the later verification.
    latest = decision.product;
    selected = UpdatePlatform { decision.url, decision.size, decision.sha256, decision.minOs };

    const auto v = latestVersionText();
    const auto& os = settings.osName;

    switch (decision.result)
    {
        case DecisionResult::upToDate:
        // A product missing from the list is shown as up to date, not as an error.
        case DecisionResult::productNotListed:
            state = State::upToDate;
            break;

        case DecisionResult::updateAvailable:
            state = State::updateAvailable;
            break;

        case DecisionResult::noInstallerForPlatform:
            errorTitle = "Version " + v + " is available";
            errorMessage = "There is no installer for " + os + " in this update yet. Please get it from the download page.";
            state = State::message;
            break;

        case DecisionResult::needsNewerOs:
        {
            errorTitle = "Version " + v + " needs a newer " + os;
            errorMessage = "It needs " + os + " " + selected.minOs + " or later";

            // With no known version the sentence simply ends: "It needs Linux 6.1 or later. The
            // version you have keeps working."
            if (hostOsVersionToUse.has_value())
                errorMessage << ", and this computer has " << versionToString (*hostOsVersionToUse);

            errorMessage << ". The version you have keeps working.";
            state = State::message;
            break;
        }
    }

    showState();
}

// Relies on selected, latest and allowedHosts from the last check, so it is started only from
// updateAvailable.
void UpdateChecker::startDownload()
{
    DownloadRequest request;
    request.platform = selected;
    request.productKey = productKey;
    request.version = latest.version;
    request.platformId = settings.platformId;
    // Only the verdict is recorded here and travels with the request; the message for a refusal is
    // shown by onDownloadRefused.
    request.urlAllowed = isAllowedUrl (selected.url, allowedHosts);

    // Reset before the dialog is shown, or a second download would open with the figures of the
    // first.
    progress = 0.0;
    received = 0;
    state = State::downloading;
    showState();

    startJob ([request] (Job& job) { runDownloadJob (request, job); });
}

// The dialog's main button: what it does depends on the state at the moment of the click.
void UpdateChecker::primaryAction()
{
    const juce::ScopedValueSetter<bool> asked (userAsked, true);

    switch (state)
    {
        case State::updateAvailable:
            startDownload();
            break;

        case State::installerReady:
        {
            // The file may have lain on disk for a while since it became ready, so it is checked
            // against selected once more before it is started. The outcome comes back through
            // onReverified.
            const ReverifyRequest request { installerPath, selected };
            state = State::verifying;
            showState();
            startJob ([request] (Job& job) { runReverifyJob (request, job); });
            break;
        }

        case State::message:
        {
            // The listed page when it is a safe https address, else the home page;
            // both go through the launcher, which opens nothing else. The dialog
            // closes at once; it comes back only when the page did not open.
            const auto page = latest.page;
            const auto homePage = settings.homePage;
            // Must come before askedIn is read, because dismiss raises conversation: from 7 it
            // goes to 8, askedIn is 8, and a later check makes it 9, which silences the answer.
            // Read earlier, askedIn would never match.
            dismiss();

            const auto askedIn = conversation;
            ++launchesPending;
            // The message's address comes from choosePage, the same choice openPageOrHomePage
            // makes, so it names the page that was tried. The launch holds launcher by reference,
            // so launcher must outlive the queue's work.
            launches.start ([&opener = *launcher, page, homePage] { return openPageOrHomePage (opener, page, homePage); },
                            [this, askedIn, address = choosePage (page, homePage)] (bool opened)
                            {
                                // Lowered before the test, so the count also balances for answers
                                // that are no longer wanted.
                                --launchesPending;

                                if (! opened && askedIn == conversation && state == State::hidden)
                                    showPageDidNotOpen (address);
                            });
            break;
        }

        // In these states the button closes the dialog, and where a job is running dismiss cancels
        // it too.
        case State::hidden:
        case State::checking:
        case State::upToDate:
        case State::downloading:
        case State::verifying:
        case State::installerOpen:
            dismiss();
            break;
    }
}

void UpdateChecker::dismiss()
{
    ++conversation;

    // This stops the job only. An installer start already handed to launches goes ahead, and its
    // answer is ignored because conversation has moved on.
    if (state == State::checking || state == State::downloading || state == State::verifying)
        cancelJob();

    state = State::hidden;

    if (overlay != nullptr)
        overlay->setVisible (false);
}

void UpdateChecker::showDownloadRefused()
{
    showMessage ("Download refused", "The installer's address is not one we trust.");
}

void UpdateChecker::showVerifyFailed()
{
    showMessage ("The download could not be verified",
                 "It did not match the signed update information, so it was deleted and not opened. "
                 "Try again, or get the installer from the download page.");
}

// Takes the second verification's result. A failed one is passed on directly, without the queue,
// and ends in showInstallerStart like the others.
void UpdateChecker::openInstaller (bool ok, const juce::String& path)
{
    if (! ok)
    {
        showInstallerStart (startVerifiedInstaller (false, path, productKey, *launcher), path);
        return;
    }

    // The desktop may take a moment to say whether the installer opened; until
    // it has, the dialog goes on showing the check. Only a start that succeeded
    // marks the installer as started. The outcome is written by the launch and
    // read once its answer has come back.
    const auto outcome = std::make_shared<InstallerStart> (InstallerStart::startFailed);
    const auto askedIn = conversation;
    ++launchesPending;
    // An Answer carries a single bool, too little to tell a missing file from a failed start, so
    // both callbacks share outcome, which lives until the last of them is gone.
    launches.start ([&opener = *launcher, path, key = productKey, outcome]
                    {
                        *outcome = startVerifiedInstaller (true, path, key, opener);
                        return *outcome == InstallerStart::started;
                    },
                    [this, askedIn, path, outcome] (bool)
                    {
                        --launchesPending;

                        // State needs no test here: the dialog stays on verifying meanwhile, and
                        // closing it changes conversation.
                        if (askedIn == conversation)
                            showInstallerStart (*outcome, path);
                    });
}

void UpdateChecker::showInstallerStart (InstallerStart outcome, const juce::String& path)
{
    // This case and the next clear installerPath, since no usable file is left there.
    if (outcome == InstallerStart::verifyFailed)
    {
        installerPath.clear();
        showVerifyFailed();
        return;
    }

    if (outcome == InstallerStart::installerMissing)
    {
        installerPath.clear();
        showMessage ("The installer went missing",
                     "It is no longer at " + path + ", so nothing was opened. Check for updates again to download "
                     "it once more, or get the installer from the download page.");
        return;
    }

    if (outcome == InstallerStart::started)
    {
        state = State::installerOpen;
        showState();
        return;
    }

    // The path is kept and named in this case, because the file is still on disk.
    showMessage ("The installer didn't open",
                 settings.osName + " would not start the installer" + ". It is saved at " + path
                     + " -- you can open it from there, or get it from the download page.");
}

void UpdateChecker::showPageDidNotOpen (const juce::String& address)
{
    showMessage ("The download page didn't open",
                 settings.osName + " would not open the page. Its address is " + address
                     + " -- you can paste it into your browser.");
}

void UpdateChecker::showState()
{
    // Built on first use and then kept, so hiding and showing again reuse the same component.
    if (overlay == nullptr)
        overlay = std::make_unique<Overlay> (*this);

    if (state == State::hidden)
    {
        overlay->setVisible (false);
        return;
    }

    // addChildComponent adds the overlay on top but still invisible, so its bounds are set before
    // it first appears.
    if (overlay->getParentComponent() != parent)
        parent->addChildComponent (overlay.get(), -1);

    overlay->setBounds (parent->getLocalBounds());
    overlay->setVisible (true);
    overlay->toFront (false);

    // Only a state the user just asked for (by the menu, or a click or a key in
    // the dialog) takes the keyboard focus; one that arrives by itself leaves it
    // where it is, so that a key meant for the host never lands on a button.
    overlay->refresh (userAsked);
}

//==============================================================================
void UpdateChecker::startJob (JobRunner::Work work)
{
    jobs.startJob (std::move (work));
}

void UpdateChecker::cancelJob()
{
    jobs.cancelJob();
}

// Common way into the message state. Its button opens latest.page, or the home page when that is
// empty or not an acceptable address.
void UpdateChecker::showMessage (const juce::String& title, const juce::String& text)
{
    errorTitle = title;
    errorMessage = text;
    state = State::message;
    showState();
}

// latest has no name until a check has supplied a product, hence the fallback wording.
juce::String UpdateChecker::productName() const
{
    return latest.name.isNotEmpty() ? latest.name : juce::String ("this plug-in");
}

juce::String UpdateChecker::latestVersionText() const
{
    return versionToString (latest.version);
}

//==============================================================================
void UpdateChecker::onCheckFailed (const juce::String& error)
{
    showMessage (couldNotCheckTitle,
                 asSentence (error)
                     + " Check your internet connection and try again, or get the latest version from the download page.");
}

void UpdateChecker::onManifestRejected (const juce::String& error)
{
    // The error stands inside brackets here, so it stays a clause and does not go through
    // asSentence.
    showMessage (couldNotCheckTitle,
                 "The update information could not be verified (" + error
                     + "), so nothing was downloaded. Please get the latest version from the download page.");
}

void UpdateChecker::onCheckResult (const CheckResultMessage& result)
{
    // Stored before the decision is shown, as the download button it may bring up needs the hosts.
    allowedHosts = result.allowedHosts;
    handleCheckResult (result.decision, result.platformId, result.hostOsVersion);
}

void UpdateChecker::onDownloadRefused()
{
    showDownloadRefused();
}

void UpdateChecker::onProgressPosted (juce::int64 receivedSoFar)
{
    received = receivedSoFar;
    // 50 of 200 bytes gives 0.25; a size of zero gives 0.0 instead of a division by zero.
    progress = selected.size > 0 ? (double) receivedSoFar / (double) selected.size : 0.0;

    // Only the progress is refreshed. Going through showState would raise the overlay again with
    // every report.
    if (overlay != nullptr)
        overlay->updateProgress();
}

void UpdateChecker::onDownloadFailed (const juce::String& error)
{
    showMessage ("The download didn't finish",
                 asSentence (error) + " Nothing was installed. Try again, or get the installer from the download page.");
}

void UpdateChecker::onVerifying()
{
    state = State::verifying;
    showState();
}

void UpdateChecker::onInstallerReady (const juce::String& path)
{
    // Set before the state changes, because the button of installerReady reads it.
    installerPath = path;
    state = State::installerReady;
    showState();
}

void UpdateChecker::onVerifyFailed()
{
    showVerifyFailed();
}

void UpdateChecker::onReverified (bool ok, const juce::String& path)
{
    openInstaller (ok, path);
}

void UpdateChecker::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    juce::ignoreUnused (component, wasMoved);

    // A move needs nothing, as the overlay's bounds are relative to the parent.
    if (wasResized && overlay != nullptr)
        overlay->setBounds (parent->getLocalBounds());
}
} // namespace tessaly::update

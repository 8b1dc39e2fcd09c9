// The update checker's state machine against the local update service: every
// answer of a check, the download through verification to the started installer,
// each fault's message, cancelling in each working state and closing the window
// mid-download, with exactly the expected requests in the service's log.
#include "update/BuildPlatform.h"
#include "editor/VantelEditor.h"
#include "processor/MFRVProcessor.h"
#include "update/AddressPolicy.h"
#include "update/BuildSettings.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using namespace tessaly::update;
using State = UpdateChecker::State;

namespace
{
    const juce::String listAddress ("https://updates.halvorn.test");
    // Tests put a prefix before this path to choose another answer of the service, as in
    // "/lists/slow" + listPath, which gives "/lists/slow/updates/manifest.json".
    const juce::String listPath ("/updates/manifest.json");
    // Passed to the checker as its fallback page, while productPage is expected to come out of the
    // downloaded list. Keeping the two different shows which source was used.
    const juce::String homePage ("https://www.halvorn.test/");
    const juce::String productPage ("https://www.halvorn.test/halvorn");

    // What the checker asked to have opened, in order. It lives outside the launcher because the
    // checker owns the launcher, and a test still needs the record when the checker has been
    // replaced.
    struct LaunchRecord
    {
        juce::StringArray installers, pages;
    };

    // Stands in for the system: it notes the request, starts nothing and reports success. The
    // record it refers to has to outlive it.
    struct RecordingLauncher final : public Launcher
    {
        explicit RecordingLauncher (LaunchRecord& r) : record (r) {}

        bool startInstaller (const juce::File& f) override { record.installers.add (f.getFullPathName()); return true; }
        bool openPage (const juce::String& a) override { record.pages.add (a); return true; }

        LaunchRecord& record;
    };

    // Runs the message loop until the predicate holds and returns false on a timeout. Blocking in
    // any other way would not do, since the jobs' results arrive through that loop.
    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs = 30000)
    {
        return testsupport::pumpUntil (done, timeoutMs);
    }

    // Makes a failed comparison print a name instead of a number. The state is used as an index,
    // so the names must follow the order of the State enumerators, and a new state needs its entry
    // here.
    juce::String stateName (State s)
    {
        static const char* const names[] = { "hidden", "checking", "upToDate", "updateAvailable", "downloading",
                                             "verifying", "installerReady", "installerOpen", "message" };
        return names[(int) s];
    }

    class UpdateCheckerServiceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The script that starts the service passes its public key and log path through the
            // environment. Without the key there is no service to talk to, so the test is skipped
            // rather than failed.
            const auto keyText = juce::SystemStats::getEnvironmentVariable ("HALVORN_TEST_PUBLIC_KEY", {});

            if (keyText.isEmpty())
                GTEST_SKIP() << "needs the local update service (run through run-update-service-tests.sh)";

            ASSERT_TRUE (publicKeyFromHex (keyText, key));
            log = juce::File (juce::SystemStats::getEnvironmentVariable ("HALVORN_TEST_SERVICE_LOG", {}));
            // The log is shared by all tests of a run. Starting at its present end keeps the
            // requests of earlier tests out of this one's.
            logMark = logLines().size();
            // Downloads left by an earlier test would upset the folder counts.
            updatesFolder().deleteRecursively();
            window.setSize (960, 600);
        }

        // GoogleTest calls this after a skip or a failed assertion as well, when there may be no
        // checker; reset does nothing then.
        void TearDown() override
        {
            checker.reset();
        }

        /** The settings of a checker that reads the given list. */
        CheckerSettings settingsFor (const juce::String& path) const
        {
            CheckerSettings settings;
            settings.updateListUrl = listAddress + path;
            settings.publicKey = key;
            settings.homePage = homePage;
            settings.platformId = buildPlatformId();
            settings.osName = buildOsName();
            // A fixed system version gives the same answer on each machine. The case that needs
            // version 99 can then expect the text "this computer has 10".
            settings.hostOsVersion = [] { return VersionNumber (std::vector<int> { 10 }); };
            return settings;
        }

        /** A checker as the window makes it, reading the given list. */
        UpdateChecker& makeChecker (const juce::String& path = listPath, const juce::String& version = "1.0.1",
                                    const juce::String& productId = "MoonfoldSpace")
        {
            // The old checker has to go before the new one is built, or two of them would share
            // the window for a moment. A reference from an earlier call is dead from here on.
            checker.reset();
            checker = std::make_unique<UpdateChecker> (productId, version, window, settingsFor (path),
                                                       std::make_unique<RecordingLauncher> (launched));
            return *checker;
        }

        // Reads the whole log afresh, as the service keeps adding to it. A file that does not
        // exist yet reads as empty text and gives no lines.
        juce::StringArray logLines() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        /** "GET host path" of each request since the last call. */
        juce::StringArray takeRequests()
        {
            const auto lines = logLines();
            juce::StringArray requests;

            // Starts where the last call stopped: with a mark of 3 and five lines in the log,
            // entries 3 and 4 are returned and the mark becomes 5.
            for (int i = logMark; i < lines.size(); ++i)
            {
                const auto entry = juce::JSON::parse (lines[i]);
                auto text = entry["method"].toString() + " " + entry["host"].toString() + entry["path"].toString();

                // The suffix makes the cache header part of the compared text, so a list request
                // sent without it, or an installer request sent with it, fails the comparison.
                if (entry["cache_control"].toString() == "no-cache")
                    text << " no-cache";

                requests.add (text);
            }

            logMark = lines.size();
            return requests;
        }

        // The expected text of a list request. It has to carry no-cache, because a cached list
        // could hide a new release.
        static juce::String listRequest (const juce::String& path)
        {
            return "GET updates.halvorn.test" + path + " no-cache";
        }

        // Installers come from a different host than the list and are expected without the
        // no-cache suffix.
        static juce::String installerRequest (const juce::String& path)
        {
            return "GET downloads.halvorn.test" + path;
        }

        /** The path of this build's installer in the standard list. */
        static juce::String standardInstallerPath()
        {
            return buildPlatformId().startsWith ("win-") ? "/installers/MoonfoldSpaceDemo-1.0.2-Setup.exe"
                                                         : "/installers/MoonfoldSpaceDemo-1.0.2-Setup.run";
        }

        // Waits for one particular state and does not mind which others come before it. Use
        // waitWhile when the very next state matters.
        bool waitForState (State wanted, int timeoutMs = 30000)
        {
            return pumpUntil ([&] { return checker->getState() == wanted; }, timeoutMs);
        }

        /** Waits until the state leaves the given working state. */
        State waitWhile (State working)
        {
            // The result of the wait is not needed: on a timeout the working state itself is
            // returned, and the caller's comparison fails showing it.
            pumpUntil ([&] { return checker->getState() != working; });
            return checker->getState();
        }

        static juce::Array<juce::File> downloadFolders()
        {
            // Looks at direct subfolders only, as each download gets a folder of its own there.
            // The count thus tells how many downloads are on disk.
            return updatesFolder().findChildFiles (juce::File::findDirectories, false, "MoonfoldSpaceDemo-*");
        }

        // Gives null both when there is no overlay and when it has no such child. Callers may cast
        // the result directly, since dynamic_cast of null is null.
        juce::Component* overlayChild (const juce::String& id) const
        {
            auto* overlay = checker->getOverlay();
            return overlay != nullptr ? overlay->findChildWithID (id) : nullptr;
        }

        void pressEscape()
        {
            // The key goes straight to the overlay, so no keyboard focus or real window is needed.
            // The overlay must also report the key as used.
            ASSERT_NE (checker->getOverlay(), nullptr);
            EXPECT_TRUE (checker->getOverlay()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        }

        // Presses a button of the fixture's own checker. "primary" and "secondary" name places,
        // not actions: the first is download, open the installer, OK or open the page depending on
        // the state, the second is "Later" or "Cancel".
        void click (const juce::String& buttonId)
        {
            click (*checker, buttonId);
        }

        // Takes the checker as an argument for the test with two windows. It calls the button's
        // handler directly instead of sending a mouse event.
        static void click (UpdateChecker& updater, const juce::String& buttonId)
        {
            auto* overlay = updater.getOverlay();
            ASSERT_NE (overlay, nullptr);
            auto* button = dynamic_cast<juce::Button*> (overlay->findChildWithID (buttonId));
            ASSERT_NE (button, nullptr) << buttonId;
            // Calling the handler would work on a hidden button too, so this check keeps a test
            // from pressing something the user could not see.
            ASSERT_TRUE (button->isVisible()) << buttonId;
            ASSERT_TRUE (button->onClick != nullptr);
            button->onClick();

            // A page or installer it hands to the launcher is answered a moment later.
            ASSERT_TRUE (pumpUntil ([&updater] { return ! updater.isLaunching(); }));
        }

        PublicKey key {};
        juce::File log;
        int logMark = 0;
        juce::Component window;
        LaunchRecord launched;
        // Declared last, so it is destroyed first: it refers to the window, and its launcher
        // refers to the record above.
        std::unique_ptr<UpdateChecker> checker;
    };
} // namespace

TEST_F (UpdateCheckerServiceTest, NothingIsRequestedUntilTheUserAsks)
{
    makeChecker();
    // Long enough for a check started by a timer or a posted message to show itself in the state
    // or in the log.
    testsupport::pumpMessagesFor (1500);

    EXPECT_EQ (checker->getState(), State::hidden);
    // The overlay does not exist before the first check. Later on it stays and is merely hidden,
    // as the download test shows.
    EXPECT_EQ (checker->getOverlay(), nullptr);
    EXPECT_FALSE (checker->hasJob());
    EXPECT_TRUE (takeRequests().isEmpty());
}

TEST_F (UpdateCheckerServiceTest, EachAnswerOfACheckEndsInItsState)
{
    const auto os = buildOsName();

    // An empty text means that the message is not compared. The title is left empty for upToDate
    // too, because it is put together from the running version below.
    struct Case
    {
        const char* name;
        juce::String path, version, productId;
        State state;
        juce::String title, text;
    };

    // The list offers 1.0.2, so a running 1.0.1 is offered the update while 1.0.2 and 1.0.3 are up
    // to date. A product that the list does not name also counts as up to date. The other paths
    // make the service give an answer that ends in a message.
    const Case cases[] = {
        { "newer release", listPath, "1.0.1", "MoonfoldSpace", State::updateAvailable, "Version 1.0.2 is available", {} },
        { "same version", listPath, "1.0.2", "MoonfoldSpace", State::upToDate, {}, {} },
        { "running a newer build", listPath, "1.0.3", "MoonfoldSpace", State::upToDate, {}, {} },
        { "product not listed", listPath, "1.0.1", "Elsewhere", State::upToDate, {}, {} },
        { "needs a newer system", "/lists/needs-newer-os" + listPath, "1.0.1", "MoonfoldSpace", State::message,
          "Version 1.0.2 needs a newer " + os,
          "It needs " + os + " 99 or later, and this computer has 10. The version you have keeps working." },
        { "no installer for this platform", "/lists/no-installer" + listPath, "1.0.1", "MoonfoldSpace", State::message,
          "Version 1.0.2 is available",
          "There is no installer for " + os + " in this update yet. Please get it from the download page." },
        { "list fails verification", "/lists/bad-signature" + listPath, "1.0.1", "MoonfoldSpace", State::message,
          "Couldn't check for updates",
          "The update information could not be verified (the update list's signature does not verify), so nothing "
          "was downloaded. Please get the latest version from the download page." },
        { "installer on a host the list does not allow", "/lists/refused-host" + listPath, "1.0.1", "MoonfoldSpace",
          State::message, "Couldn't check for updates",
          "The update information could not be verified (MoonfoldSpaceDemo win-x64: the installer is not https on an "
          "allowed host), so nothing was downloaded. Please get the latest version from the download page." },
        { "no list at the address", "/faults/404" + listPath, "1.0.1", "MoonfoldSpace", State::message,
          "Couldn't check for updates",
          "The update server answered 404. Check your internet connection and try again, or get the latest version "
          "from the download page." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& updater = makeChecker (c.path, c.version, c.productId);
        updater.check();
        // The state changes within check() itself, before any message is handled, so the user sees
        // an answer at once.
        EXPECT_EQ (updater.getState(), State::checking);

        EXPECT_EQ (stateName (waitWhile (State::checking)), stateName (c.state));
        // Exactly one request, also for the answers that fail: a check neither tries again by
        // itself nor touches the installer.
        EXPECT_EQ (takeRequests(), juce::StringArray (listRequest (c.path)));

        const auto* title = dynamic_cast<juce::Label*> (overlayChild ("title"));
        ASSERT_NE (title, nullptr);

        // For a running 1.0.3 this gives "You're up to date (1.0.3)": the user's version, not the
        // list's 1.0.2.
        const auto expectedTitle = c.state == State::upToDate ? "You're up to date (" + c.version + ")" : c.title;
        EXPECT_EQ (title->getText(), expectedTitle);

        if (c.text.isNotEmpty())
        {
            EXPECT_EQ (updater.getErrorMessage(), c.text);
        }

        if (c.state == State::upToDate)
        {
            const auto* body = dynamic_cast<juce::Label*> (overlayChild ("body"));
            ASSERT_NE (body, nullptr);
            // A product missing from the list has no display name to show, so the text falls back
            // to "this plug-in".
            const juce::String named (c.productId == "Elsewhere" ? "this plug-in" : "Halvorn");
            EXPECT_EQ (body->getText(), "There is no newer version of " + named + ".");
        }
    }
}

TEST_F (UpdateCheckerServiceTest, TheVerifiedInstallerIsDownloadedCheckedAgainAndHandedToTheLauncher)
{
    auto& updater = makeChecker();
    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    EXPECT_EQ (updater.getLatest().notes, "A brighter shimmer.");

    click ("primary"); // "Download and install"
    EXPECT_EQ (updater.getState(), State::downloading);
    // The two waits pin the order: downloading must lead to verifying, and only that to
    // installerReady.
    ASSERT_EQ (waitWhile (State::downloading), State::verifying);
    ASSERT_EQ (waitWhile (State::verifying), State::installerReady);
    EXPECT_EQ (updater.getProgress(), 1.0);

    const auto installer = updater.getInstallerPath();
    // The installer sits in a folder of its own inside the updates folder, hence two steps up.
    EXPECT_EQ (juce::File (installer).getParentDirectory().getParentDirectory(), updatesFolder());
    EXPECT_EQ (juce::File (installer).getFileName(),
               buildPlatformId().startsWith ("win-") ? "MoonfoldSpaceDemo-1.0.2-Setup.exe" : "MoonfoldSpaceDemo-1.0.2-Setup.run");
    // A verified download must not start by itself; the launcher is called only after the user's
    // next click.
    EXPECT_TRUE (launched.installers.isEmpty());

    click ("primary"); // "Open the installer": checked once more, then started
    EXPECT_EQ (updater.getState(), State::verifying);
    ASSERT_EQ (waitWhile (State::verifying), State::installerOpen);
    EXPECT_EQ (launched.installers, juce::StringArray (installer));
    // The file has to stay after the launch, because the installer may be running from it.
    EXPECT_TRUE (juce::File (installer).existsAsFile());

    // The check before opening works on the file on disk, so it adds no request to the list and
    // the one download.
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest (listPath), installerRequest (standardInstallerPath())));

    click ("primary"); // "OK"
    EXPECT_EQ (updater.getState(), State::hidden);
    EXPECT_FALSE (updater.getOverlay()->isVisible());

    // The next download keeps the folder of the installer that was started (it
    // may still be running) ...
    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    // A new check forgets the path of the earlier installer, though its file stays on disk.
    EXPECT_TRUE (updater.getInstallerPath().isEmpty());
    click ("primary");
    ASSERT_EQ (waitWhile (State::downloading), State::verifying);
    ASSERT_EQ (waitWhile (State::verifying), State::installerReady);
    const auto second = updater.getInstallerPath();
    EXPECT_TRUE (juce::File (installer).existsAsFile());
    // One folder for the installer that was started and one for the new download.
    EXPECT_EQ (downloadFolders().size(), 2);

    // ... "Later" keeps the verified one on disk, and a download after that
    // removes it since it was never started.
    click ("secondary");
    EXPECT_EQ (updater.getState(), State::hidden);
    EXPECT_TRUE (juce::File (second).existsAsFile());

    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    click ("primary");
    ASSERT_EQ (waitWhile (State::downloading), State::verifying);
    ASSERT_EQ (waitWhile (State::verifying), State::installerReady);
    EXPECT_FALSE (juce::File (second).exists());
    EXPECT_TRUE (juce::File (installer).existsAsFile());
    // Still two: the started installer and the third download. The second was removed in between.
    EXPECT_EQ (downloadFolders().size(), 2);

    // Two full rounds since the log was last read. A verified installer kept after "Later" is not
    // reused; the next round downloads again.
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest (listPath), installerRequest (standardInstallerPath()),
                                                  listRequest (listPath), installerRequest (standardInstallerPath())));
    // The two later installers were never opened, so the launcher still has just the first.
    EXPECT_EQ (launched.installers.size(), 1);
}

TEST_F (UpdateCheckerServiceTest, DownloadFaultsEndInTheirMessageWithNothingOnDisk)
{
    // `requests` holds what is expected after the list request, which the loop adds itself.
    struct Case
    {
        juce::String list;
        juce::StringArray requests;
        juce::String title, text;
    };

    // In the first case the whole file arrives but does not match the signed information. In the
    // second the transfer ends after 1000000 of 3145745 bytes. They need different messages,
    // because only the first is a failed verification.
    const Case cases[] = {
        { "/lists/wrong-hash" + listPath, { installerRequest ("/faults/wrong-hash.exe") },
          "The download could not be verified",
          "It did not match the signed update information, so it was deleted and not opened. Try again, or get the "
          "installer from the download page." },
        { "/lists/short" + listPath, { installerRequest ("/faults/short.exe") }, "The download didn't finish",
          "The download stopped part way, after 1000000 of 3145745 bytes. Nothing was installed. Try again, or get the "
          "installer from the download page." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.list.toStdString());
        auto& updater = makeChecker (c.list);
        updater.check();
        ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
        click ("primary");
        EXPECT_EQ (updater.getState(), State::downloading);

        // Waits for the end state itself, so it does not matter whether a fault shows while
        // downloading or while verifying.
        ASSERT_TRUE (waitForState (State::message));
        EXPECT_EQ (updater.getErrorTitle(), c.title);
        EXPECT_EQ (updater.getErrorMessage(), c.text);
        // The download's folder has to go as well, not just the file in it.
        EXPECT_TRUE (downloadFolders().isEmpty());

        auto expected = juce::StringArray (listRequest (c.list));
        expected.addArray (c.requests);
        EXPECT_EQ (takeRequests(), expected);

        // "Open download page" opens the product's page from the list.
        launched.pages.clear();
        // In the message state the primary button opens the page and closes the dialog.
        click ("primary");
        EXPECT_EQ (launched.pages, juce::StringArray (productPage));
        EXPECT_EQ (updater.getState(), State::hidden);
    }

    EXPECT_TRUE (launched.installers.isEmpty());
}

TEST_F (UpdateCheckerServiceTest, OpenDownloadPageFallsBackToTheHomePage)
{
    // After a failed check nothing is known about the product.
    auto& updater = makeChecker ("/faults/500" + listPath);
    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::message);
    click ("primary");
    EXPECT_EQ (launched.pages, juce::StringArray (homePage));

    // A listed product without a page.
    launched.pages.clear();
    auto& other = makeChecker ("/lists/no-page" + listPath, "1.0.1");
    other.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    // Reports a failure directly instead of causing one over the network. That is the shortest way
    // to the message with its page button, and it leaves the log with list requests alone.
    other.onDownloadFailed ("test");
    click ("primary");
    EXPECT_EQ (launched.pages, juce::StringArray (homePage));
    // The log is read once for both checkers, so their two requests appear together in the order
    // they were made.
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest ("/faults/500" + listPath), listRequest ("/lists/no-page" + listPath)));
}

TEST_F (UpdateCheckerServiceTest, CancellingAWorkingStateEndsTheJobAndNothingFollows)
{
    // Checking: "Cancel" while the list trickles in.
    auto& updater = makeChecker ("/faults/slow-list" + listPath);
    updater.check();
    // Waits until the service has logged the request, so that the cancel hits a transfer under way
    // and not one that was never sent.
    ASSERT_TRUE (pumpUntil ([&] { return logLines().size() > logMark; }));

    updater.check(); // a second check while checking starts nothing new
    EXPECT_EQ (updater.getState(), State::checking);

    click ("secondary");
    EXPECT_EQ (updater.getState(), State::hidden);
    EXPECT_FALSE (updater.hasJob());
    // Gives a late result of the cancelled job time to arrive; it must not bring the dialog back.
    testsupport::pumpMessagesFor (500);
    EXPECT_EQ (updater.getState(), State::hidden);
    // A single request also proves that the second check() above started no job.
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest ("/faults/slow-list" + listPath)));

    // Downloading: Escape while the installer trickles in.
    auto& downloader = makeChecker ("/lists/slow" + listPath);
    downloader.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    click ("primary");
    // Progress above 0 means that part of the installer has arrived. Only then does the empty
    // folder list after the cancel show that something was removed.
    ASSERT_TRUE (pumpUntil ([&] { return downloader.getProgress() > 0.0; }));
    EXPECT_EQ (downloadFolders().size(), 1);

    downloader.check(); // again nothing new, the dialog comes back
    EXPECT_EQ (downloader.getState(), State::downloading);
    EXPECT_TRUE (downloader.getOverlay()->isVisible());

    pressEscape();
    EXPECT_EQ (downloader.getState(), State::hidden);
    EXPECT_FALSE (downloader.hasJob());
    testsupport::pumpMessagesFor (500);
    EXPECT_EQ (downloader.getState(), State::hidden);
    // Cancelling removes the partial file together with its folder.
    EXPECT_TRUE (downloadFolders().isEmpty());
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest ("/lists/slow" + listPath), installerRequest ("/faults/slow.exe")));
}

TEST_F (UpdateCheckerServiceTest, ClosingTheWindowMidDownloadLeavesNoPartialFile)
{
    auto& updater = makeChecker ("/lists/slow" + listPath);
    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    click ("primary");
    // As in the cancel test, data has to be on its way before the teardown can be said to clean it
    // up.
    ASSERT_TRUE (pumpUntil ([&] { return updater.getProgress() > 0.0; }));
    EXPECT_EQ (downloadFolders().size(), 1);

    checker.reset(); // the window's teardown
    // The checker takes its overlay out of the window when it goes; the window itself lives on.
    EXPECT_EQ (window.getNumChildComponents(), 0);
    // The folder has to be gone as soon as reset returns, and still be gone after the messages
    // below, so no late write may create it again.
    EXPECT_TRUE (downloadFolders().isEmpty());
    testsupport::pumpMessagesFor (300);
    EXPECT_TRUE (downloadFolders().isEmpty());
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest ("/lists/slow" + listPath), installerRequest ("/faults/slow.exe")));
}

TEST_F (UpdateCheckerServiceTest, WithTheBuildsSettingsACheckAsksTheBuildsAddressOnce)
{
    const auto address = updateListUrl();

    // A build set up for another address would send this test's request there, so the test runs
    // only with the development one.
    if (hostOfUrl (address) != "updates.tessaly.example")
        GTEST_SKIP() << "the build's update address is not the development one: " << address;

    // The checker as the window makes it: the build's address, key and platform.
    checker = std::make_unique<UpdateChecker> ("MoonfoldSpace", "1.0.1", window, CheckerSettings::fromBuild(),
                                               std::make_unique<RecordingLauncher> (launched));
    // Building the checker with the real settings must not start a request either.
    testsupport::pumpMessagesFor (500);
    EXPECT_TRUE (takeRequests().isEmpty());

    checker->check();
    ASSERT_EQ (waitWhile (State::checking), State::message);
    EXPECT_EQ (takeRequests(), juce::StringArray ("GET updates.tessaly.example" + listPath + " no-cache"));

    // The service signs with the test key, not the build's.
    EXPECT_EQ (checker->getErrorMessage(),
               "The update information could not be verified (the update list's signature does not verify), so "
               "nothing was downloaded. Please get the latest version from the download page.");

    click ("primary");
    // The list was refused, so no product page is known and the build's own home page is used.
    EXPECT_EQ (launched.pages, juce::StringArray (homePageUrl()));
}

TEST_F (UpdateCheckerServiceTest, TheWindowAsksNothingWhenItOpensAndChecksFromItsMenu)
{
    if (hostOfUrl (updateListUrl()) != "updates.tessaly.example")
        GTEST_SKIP() << "the build's update address is not the development one";

    // The window as a host opens it.
    MFRVProcessor processor;
    // The editor must go before the processor it was made from; being declared later, it does so
    // even when an assertion ends the test early.
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditor());
    auto* editor = dynamic_cast<VantelEditor*> (opened.get());
    ASSERT_NE (editor, nullptr);

    testsupport::pumpMessagesFor (1500);
    EXPECT_TRUE (takeRequests().isEmpty());
    EXPECT_EQ (editor->getUpdateChecker().getState(), State::hidden);

    // "Check for updates…" in the preset menu.
    editor->handlePresetMenuResult (VantelEditor::checkForUpdatesId);
    // This refers to a checker inside the editor, so it must not be used once `opened` has been
    // reset. After that point the test reads only the log.
    auto& updater = editor->getUpdateChecker();
    EXPECT_EQ (updater.getState(), State::checking);
    ASSERT_NE (updater.getOverlay(), nullptr);
    // The overlay is a child of the editor and covers it completely, so it lies over the controls
    // while it is shown.
    EXPECT_EQ (updater.getOverlay()->getParentComponent(), editor);
    EXPECT_EQ (updater.getOverlay()->getBounds(), editor->getLocalBounds());

    ASSERT_TRUE (pumpUntil ([&] { return updater.getState() != State::checking; }));
    EXPECT_EQ (updater.getState(), State::message);
    EXPECT_EQ (takeRequests(), juce::StringArray ("GET updates.tessaly.example" + listPath + " no-cache"));

    // Closing the window mid-check cancels the job and leaves nothing behind.
    editor->handlePresetMenuResult (VantelEditor::checkForUpdatesId);
    EXPECT_EQ (updater.getState(), State::checking);
    opened.reset();
    testsupport::pumpMessagesFor (300);
    // Either 0 or 1 is right: it depends on whether the request had left before the window closed.
    EXPECT_LE (takeRequests().size(), 1);
}

TEST_F (UpdateCheckerServiceTest, TwoWindowsDownloadingAtOnceBothOpenTheirVerifiedInstaller)
{
    // Two plug-in windows in one session, each with its checker, download the
    // same release at once: the second starts while the first is still writing.
    const auto pacedList = "/lists/paced" + listPath;
    // The second window and its record are declared before the second checker, which refers to
    // both and is therefore destroyed first.
    juce::Component otherWindow;
    otherWindow.setSize (960, 600);
    LaunchRecord otherLaunched;

    auto& first = makeChecker (pacedList);
    UpdateChecker second ("MoonfoldSpace", "1.0.1", otherWindow, settingsFor (pacedList),
                          std::make_unique<RecordingLauncher> (otherLaunched));

    // Both checks finish before any download starts, which gives the log a fixed order: two list
    // requests, then two installer requests.
    for (auto* updater : { &first, &second })
    {
        updater->check();
        ASSERT_TRUE (pumpUntil ([&] { return updater->getState() != State::checking; }));
        ASSERT_EQ (stateName (updater->getState()), stateName (State::updateAvailable));
    }

    click (first, "primary"); // "Download and install"
    // Progress between 0 and 1 proves that the first download is still being written when the
    // second begins. Without that overlap the test would not cover the case it is for.
    ASSERT_TRUE (pumpUntil ([&] { return first.getProgress() > 0.0; }));
    ASSERT_LT (first.getProgress(), 1.0);
    click (second, "primary");

    // True once a checker has left both working states, whichever way it ended. A failure thus
    // ends the wait at once, and its message is printed below instead of a timeout.
    const auto settled = [] (const UpdateChecker& u)
    {
        return u.getState() != State::downloading && u.getState() != State::verifying;
    };
    ASSERT_TRUE (pumpUntil ([&] { return settled (first) && settled (second); }));

    for (auto* updater : { &first, &second })
        EXPECT_EQ (stateName (updater->getState()), stateName (State::installerReady)) << updater->getErrorMessage();

    // A new download removes an earlier installer that was never started, as the test of the full
    // path shows. Here the first one is still in use by another window, so the second needs its
    // own place and must leave the first alone.
    ASSERT_NE (first.getInstallerPath(), second.getInstallerPath());

    // Each one's installer passes its second check and starts.
    for (auto* updater : { &first, &second })
    {
        click (*updater, "primary"); // "Open the installer"
        ASSERT_TRUE (pumpUntil ([&] { return updater->getState() != State::verifying; }));
        EXPECT_EQ (stateName (updater->getState()), stateName (State::installerOpen)) << updater->getErrorMessage();
    }

    // Each checker uses its own launcher, so each record must hold that window's installer,
    // exactly once.
    EXPECT_EQ (launched.installers, juce::StringArray (first.getInstallerPath()));
    EXPECT_EQ (otherLaunched.installers, juce::StringArray (second.getInstallerPath()));
    EXPECT_EQ (takeRequests(), juce::StringArray (listRequest (pacedList), listRequest (pacedList),
                                                  installerRequest ("/faults/paced.exe"),
                                                  installerRequest ("/faults/paced.exe")));
}

TEST_F (UpdateCheckerServiceTest, AnInstallerThatWentMissingIsReportedSo)
{
    auto& updater = makeChecker();
    updater.check();
    ASSERT_EQ (waitWhile (State::checking), State::updateAvailable);
    click ("primary");
    ASSERT_EQ (waitWhile (State::downloading), State::verifying);
    ASSERT_EQ (waitWhile (State::verifying), State::installerReady);

    // Removed from the disk (by a clean-up tool, say) before the user opens it.
    const juce::File installer (updater.getInstallerPath());
    ASSERT_TRUE (installer.deleteFile());

    click ("primary"); // "Open the installer"
    // Opening goes through verifying again, and that second look at the file is what finds it
    // gone.
    ASSERT_EQ (waitWhile (State::verifying), State::message);
    EXPECT_EQ (updater.getErrorTitle(), "The installer went missing");
    EXPECT_TRUE (updater.getErrorMessage().contains (installer.getFullPathName())) << updater.getErrorMessage();
    // Those words belong to the message for a file that does not match. A missing file must not be
    // reported as a failed verification.
    EXPECT_FALSE (updater.getErrorMessage().contains ("signed update information"));
    EXPECT_TRUE (launched.installers.isEmpty());
    // The folder left empty by the deletion is cleared away too.
    EXPECT_FALSE (installer.getParentDirectory().exists());
}

// The update checker's state machine and its dialog without a network: the
// jobs' results are fed in as the message thread would deliver them, and the
// dialog is read back (texts, buttons, visibility, layout, keys) and rendered
// headless into pictures under the build folder.
#include "support/KitTestSupport.h"
#include "support/MessagePump.h"
#include "support/TemporaryTmpdir.h"

#include "kit/LookAndFeel.h"
#include "update/DownloadFiles.h"
#include "update/UpdateChecker.h"
#include "update/UpdateOverlay.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <filesystem>

using namespace tessaly::update;
using State = UpdateChecker::State;

namespace
{
    // The bytes are UTF-8 and are marked as such, because a String made from a plain char pointer
    // expects ASCII.
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // The home page and the product page differ, so a test can tell from the opened address which
    // of the two the checker chose.
    const juce::String homePage ("https://www.tessaly.example/");
    const juce::String productPage ("https://www.tessaly.example/halvorn");

    // Belongs to the fixture, not to the launcher, because the checker owns its launcher and
    // destroys it. The record therefore outlives several checkers, and tests that count launches
    // have to clear it between rows.
    struct LaunchRecord
    {
        juce::StringArray installers, pages;
        bool answer = true;
    };

    // Stands in for the system: it starts no program and opens no browser, but notes what it was
    // asked for and returns the answer set in the record.
    struct RecordingLauncher final : public Launcher
    {
        explicit RecordingLauncher (LaunchRecord& r) : record (r) {}

        bool startInstaller (const juce::File& f) override { record.installers.add (f.getFullPathName()); return record.answer; }
        bool openPage (const juce::String& a) override { record.pages.add (a); return record.answer; }

        // A reference, so the record has to outlive the checker that owns this launcher.
        LaunchRecord& record;
    };

    // Adds a default limit of 20 seconds. Results that come through the message loop cannot arrive
    // unless the test runs that loop.
    template <typename Predicate>
    bool pumpUntil (Predicate done, int timeoutMs = 20000)
    {
        return testsupport::pumpUntil (done, timeoutMs);
    }

    // Builds the result a finished check would deliver, going from 1.0.1 to 1.0.2. The product's
    // id and its name differ, so a text that showed the id by mistake would fail the comparison.
    UpdateDecision decisionFor (DecisionResult result, const juce::String& notes = "A brighter shimmer.")
    {
        UpdateDecision decision;
        decision.result = result;
        decision.currentVersion = { 1, 0, 1 };
        decision.product.id = "MoonfoldSpaceDemo";
        decision.product.name = "Halvorn";
        decision.product.notes = notes;
        decision.product.page = productPage;
        decision.product.version = { 1, 0, 2 };

        // These two results have found an entry for the platform, so they carry its download data.
        // The others leave the fields at their defaults.
        if (result == DecisionResult::updateAvailable || result == DecisionResult::needsNewerOs)
        {
            decision.url = "https://downloads.tessaly.example/MoonfoldSpaceDemo-1.0.2-Setup.exe";
            // Shown as 45.6 MB, counting a million bytes to the megabyte.
            decision.size = 45600000;
            // 64 hex digits, the length of a SHA-256 digest.
            decision.sha256 = juce::String::repeatedString ("ab", 32);
            decision.minOs = "11";
        }

        return decision;
    }

    /** A window with the checker as the editor makes it; the temporary folder
        (and with it the updates folder) points at a fresh folder. */
    class UpdateCheckerFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The window gets its look and size before the checker is made, so the dialog is laid
            // out at 960 by 600 from its first appearance.
            window.setLookAndFeel (&lookAndFeel);
            window.setSize (960, 600);
            makeChecker();
        }

        void TearDown() override
        {
            // The checker goes first because it works on the window. Then the window lets go of
            // the look-and-feel, which JUCE requires before a look-and-feel is destroyed.
            checker.reset();
            window.setLookAndFeel (nullptr);
        }

        // Tests call this again to start from a hidden checker. The record of launches and the
        // temporary folder stay as they are.
        void makeChecker (const juce::String& version = "1.0.1", VersionNumber hostVersion = std::vector<int> { 10 })
        {
            CheckerSettings settings;
            // Port 1 is refused by the address policy before anything is sent.
            settings.updateListUrl = "https://127.0.0.1:1/updates/manifest.json";
            settings.homePage = homePage;
            settings.platformId = "win-x64";
            settings.osName = "Windows";
            // The callback keeps its own copy of the version, so it stays valid after this
            // function returns.
            settings.hostOsVersion = [hostVersion] { return hostVersion; };

            // The old checker is destroyed before the new one is built. Otherwise two of them
            // would share the window for a moment, each with its own dialog.
            checker.reset();
            checker = std::make_unique<UpdateChecker> ("MoonfoldSpace", version, window, settings,
                                                       std::make_unique<RecordingLauncher> (launched));
        }

        // Call this once the checker has made its dialog: a missing one is reported and then
        // dereferenced.
        UpdateChecker::Overlay& overlay()
        {
            auto* o = checker->getOverlay();
            EXPECT_NE (o, nullptr);
            return *o;
        }

        // Searches the dialog's direct children by component ID. A part of the wrong type fails
        // the same way as a missing one, since the cast gives null for both. The returned
        // reference is valid until makeChecker replaces the checker.
        template <typename ComponentType = juce::Component>
        ComponentType& part (const juce::String& id)
        {
            auto* found = dynamic_cast<ComponentType*> (overlay().findChildWithID (id));
            EXPECT_NE (found, nullptr) << id;
            return *found;
        }

        juce::String text (const juce::String& id) { return part<juce::Label> (id).getText(); }
        juce::String buttonText (const juce::String& id) { return part<juce::Button> (id).getButtonText(); }
        // Reads the part's own visibility flag, which does not depend on whether its parents are
        // visible.
        bool visible (const juce::String& id) { return part (id).isVisible(); }

        /** A file with random bytes and the platform entry that matches it. */
        UpdatePlatform writeInstaller (const juce::File& file, size_t bytes)
        {
            file.getParentDirectory().createDirectory();
            juce::MemoryBlock data (bytes);
            // A fixed seed, so each run writes the same bytes. Two files of equal size also get
            // equal content and digest.
            juce::Random random (7);
            random.fillBitsRandomly (data.getData(), data.getSize());
            file.replaceWithData (data.getData(), data.getSize());

            // The digest is taken from the file on disk, so the entry describes what was really
            // written.
            juce::FileInputStream in (file);
            return { "https://downloads.tessaly.example/i.exe", (juce::int64) bytes, juce::SHA256 (in).toHexString(), {} };
        }

        /** A checker in state installerReady for the given installer. */
        void readyWith (const juce::File& installer, const UpdatePlatform& platform)
        {
            // Opening the installer checks the file again, so the decision has to carry this
            // file's own address, size and digest instead of the made-up ones.
            auto decision = decisionFor (DecisionResult::updateAvailable);
            decision.url = platform.url;
            decision.size = platform.size;
            decision.sha256 = platform.sha256;
            checker->handleCheckResult (decision, "win-x64", {});
            checker->onInstallerReady (installer.getFullPathName());
            // A failed assertion returns from this helper alone. The calling test goes on and
            // reports its own failures.
            ASSERT_EQ (checker->getState(), State::installerReady);
        }

        // The return value says whether the dialog consumed the key, which is a separate matter
        // from whether it did anything.
        bool press (const juce::KeyPress& key) { return overlay().keyPressed (key); }

        // Next to the test program and outside the temporary folder, so the pictures are still
        // there after the run.
        static juce::File snapshotFolder()
        {
            return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                .getParentDirectory().getChildFile ("update-dialog");
        }

        void writeSnapshot (const juce::String& name)
        {
            const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            auto file = snapshotFolder().getChildFile (name + ".png");
            file.getParentDirectory().createDirectory();
            // A FileOutputStream appends to a file that exists, so without this a second run would
            // add its picture to the end of the old one.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        // Declared first, so the temporary folder is redirected before the other members are built
        // and is restored after they are gone.
        testsupport::TemporaryTmpdir tmpdir { "halvorn-checker" };
        const juce::File tmp = tmpdir.folder;
        // The window's own look-and-feel, which the dialog draws with.
        vantel::LookAndFeel lookAndFeel { vantel::FontPair (kittest::kitFonts()) };
        juce::Component window;
        LaunchRecord launched;
        // Declared last, so it is destroyed first, while the window and the launch record it
        // refers to still exist.
        std::unique_ptr<UpdateChecker> checker;
    };

    /** Delivers the launcher's answers to what the checker handed it. */
    void settle (UpdateChecker& checker)
    {
        // With nothing handed to the launcher there is nothing to wait for, so this may follow any
        // event.
        EXPECT_TRUE (pumpUntil ([&] { return ! checker.isLaunching(); }));
    }

    /** Puts the checker into a state the way its callbacks would. */
    void driveTo (UpdateChecker& checker, State state, const juce::File& existingFile)
    {
        switch (state)
        {
            case State::checking:
                // Starts a real job. The state lasts until the job's result is delivered through
                // the message loop, so tests look at it before they run the loop.
                checker.check();
                break;
            case State::upToDate:
                checker.handleCheckResult (decisionFor (DecisionResult::upToDate), "win-x64", {});
                break;
            case State::updateAvailable:
                checker.handleCheckResult (decisionFor (DecisionResult::updateAvailable), "win-x64", {});
                break;
            case State::downloading:
                checker.handleCheckResult (decisionFor (DecisionResult::updateAvailable), "win-x64", {});
                // The download is refused, since no check has supplied the list's hosts, but the
                // refusal arrives through the message loop. Until then the state stays at
                // downloading, and the progress posted below is shown as if bytes had come in.
                checker.startDownload();
                checker.onProgressPosted (12345678);
                break;
            case State::verifying:
                checker.handleCheckResult (decisionFor (DecisionResult::updateAvailable), "win-x64", {});
                // Announced without starting a download, so this state is reached without real
                // work behind it. Tests that need a running check of the file use readyWith and
                // the primary button instead.
                checker.onVerifying();
                break;
            case State::installerReady:
                checker.handleCheckResult (decisionFor (DecisionResult::updateAvailable), "win-x64", {});
                checker.onInstallerReady (existingFile.getFullPathName());
                break;
            case State::installerOpen:
                checker.handleCheckResult (decisionFor (DecisionResult::updateAvailable), "win-x64", {});
                // Ends in installerOpen when the launcher answers yes. With an answer of no, the
                // same call leads to the message state. The answer comes back later, so it has to
                // be settled before the state is read.
                checker.openInstaller (true, existingFile.getFullPathName());
                settle (checker);
                break;
            case State::message:
                checker.onCheckFailed ("the update server answered 500");
                break;
            case State::hidden:
                // A new checker is hidden already.
                break;
        }
    }
} // namespace

TEST_F (UpdateCheckerFixture, EachStateShowsItsTextsButtonsAndParts)
{
    // The picture name also labels the row in failures. An empty button text means that the button
    // is expected to be hidden.
    struct Case
    {
        State state;
        const char* picture;
        juce::String title, body, primary, secondary;
        bool notes, bar;
    };

    // The bar goes with downloading and verifying, the notes with an available update. Verifying
    // is the one state here with neither button. The message row also shows that the reason passed
    // in without a capital starts its sentence with one.
    const Case cases[] = {
        { State::checking, "1-checking", "Checking for updates" + ellipsis,
          "Asking the Tessaly update server for the latest version.", {}, "Cancel", false, false },
        { State::upToDate, "2-up-to-date", "You're up to date (1.0.1)", "There is no newer version of Halvorn.", "OK", {},
          false, false },
        { State::updateAvailable, "3-update-available", "Version 1.0.2 is available", "You have 1.0.1. What's new:",
          "Download and install", "Later", true, false },
        { State::downloading, "4-downloading", "Downloading Halvorn 1.0.2" + ellipsis,
          "You can keep working while it downloads.", {}, "Cancel", false, true },
        { State::verifying, "5-verifying", "Checking the download" + ellipsis,
          "Making sure it is exactly the signed release.", {}, {}, false, true },
        { State::installerReady, "6-installer-ready", "Close your DAW to finish",
          "The installer opens next. Save your session and quit your DAW (and any other app using Halvorn) before you "
          "click Install -- a plug-in that is in use cannot be replaced.",
          "Open the installer", "Later", false, false },
        { State::installerOpen, "7-installer-open", "The installer is open",
          "Save your work, close your DAW, then follow the installer's steps. Halvorn 1.0.2 is ready the next time "
          "you open your DAW.",
          "OK", {}, false, false },
        { State::message, "8-message", "Couldn't check for updates",
          "The update server answered 500. Check your internet connection and try again, or get the latest version "
          "from the download page.",
          "Open download page", "Close", false, false },
    };

    const auto installer = tmp.getChildFile ("Halvorn Setup.exe");
    installer.replaceWithText ("installer");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        // A fresh checker for each state, so a text left over from the previous row cannot satisfy
        // this one.
        makeChecker();
        driveTo (*checker, c.state, installer);
        // Compared as int so that a failure prints readable numbers. Later expectations would mean
        // little in the wrong state, so the test stops here.
        ASSERT_EQ ((int) checker->getState(), (int) c.state);

        EXPECT_TRUE (overlay().isVisible());
        EXPECT_EQ (overlay().getParentComponent(), &window);
        // The dialog covers the whole window. The visible panel is the card, a smaller area within
        // it.
        EXPECT_EQ (overlay().getBounds(), window.getLocalBounds());

        EXPECT_EQ (text ("title"), c.title);
        EXPECT_EQ (text ("body"), c.body);
        EXPECT_EQ (buttonText ("primary"), c.primary);
        EXPECT_EQ (buttonText ("secondary"), c.secondary);
        // A button is visible exactly when it has a text.
        EXPECT_EQ (visible ("primary"), c.primary.isNotEmpty());
        EXPECT_EQ (visible ("secondary"), c.secondary.isNotEmpty());
        EXPECT_TRUE (visible ("title"));
        EXPECT_TRUE (visible ("body"));
        EXPECT_EQ (visible ("notes"), c.notes);
        EXPECT_EQ (visible ("bar"), c.bar);
        EXPECT_EQ (visible ("progressText"), c.bar);

        // Every visible part lies inside the card.
        for (auto* child : overlay().getChildren())
        {
            if (child->isVisible())
            {
                EXPECT_TRUE (overlay().getCardBounds().contains (child->getBounds())) << child->getComponentID();
            }
        }

        writeSnapshot (c.picture);
    }

    // The record spans all the checkers made above. Just the row with the open installer reaches
    // the launcher, so a second entry would mean that another state started something on its own.
    EXPECT_EQ (launched.installers, juce::StringArray (installer.getFullPathName()));
}

TEST_F (UpdateCheckerFixture, MessagesOfEachFailure)
{
    const auto installer = tmp.getChildFile ("Saved Setup.exe");
    installer.replaceWithText ("installer");

    struct Case
    {
        const char* name;
        // Delivers one failure to a new checker, as a job's callback would.
        std::function<void (UpdateChecker&)> event;
        juce::String title, text;
    };

    // The reason is either the start of a sentence, with its first letter raised, or stands in
    // parentheses as it came. The system's version is part of the text when it is known: with 10
    // the text says what this computer has, and with an empty version that clause is left out.
    const Case cases[] = {
        { "list not fetched", [] (UpdateChecker& c) { c.onCheckFailed ("the reply was too large"); },
          "Couldn't check for updates",
          "The reply was too large. Check your internet connection and try again, or get the latest version from the "
          "download page." },
        { "list rejected", [] (UpdateChecker& c) { c.onManifestRejected ("the update list's signature does not verify"); },
          "Couldn't check for updates",
          "The update information could not be verified (the update list's signature does not verify), so nothing was "
          "downloaded. Please get the latest version from the download page." },
        { "no installer for the platform",
          [] (UpdateChecker& c) { c.handleCheckResult (decisionFor (DecisionResult::noInstallerForPlatform), "win-x64", {}); },
          "Version 1.0.2 is available",
          "There is no installer for Windows in this update yet. Please get it from the download page." },
        { "needs a newer system",
          [] (UpdateChecker& c) { c.handleCheckResult (decisionFor (DecisionResult::needsNewerOs), "win-x64", std::vector<int> { 10 }); },
          "Version 1.0.2 needs a newer Windows",
          "It needs Windows 11 or later, and this computer has 10. The version you have keeps working." },
        { "needs a newer system, host version unknown",
          [] (UpdateChecker& c) { c.handleCheckResult (decisionFor (DecisionResult::needsNewerOs), "win-x64", {}); },
          "Version 1.0.2 needs a newer Windows", "It needs Windows 11 or later. The version you have keeps working." },
        { "download failed", [] (UpdateChecker& c) { c.onDownloadFailed ("the download is larger than the update list says"); },
          "The download didn't finish",
          "The download is larger than the update list says. Nothing was installed. Try again, or get the installer "
          "from the download page." },
        { "download refused", [] (UpdateChecker& c) { c.onDownloadRefused(); },
          "Download refused", "The installer's address is not one we trust." },
        { "download does not verify", [] (UpdateChecker& c) { c.onVerifyFailed(); },
          "The download could not be verified",
          "It did not match the signed update information, so it was deleted and not opened. Try again, or get the "
          "installer from the download page." },
        { "installer does not start", [installer] (UpdateChecker& c) { c.openInstaller (true, installer.getFullPathName()); },
          "The installer didn't open",
          "Windows would not start the installer. It is saved at " + installer.getFullPathName()
              + " -- you can open it from there, or get it from the download page." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeChecker();
        // Makes the launcher refuse, which the last row needs. With the default answer that row
        // would end with the installer open instead of a message.
        launched.answer = false;
        c.event (*checker);
        // Matters for the row that calls the launcher, whose refusal comes back through the
        // message loop.
        settle (*checker);
        EXPECT_EQ (checker->getState(), State::message);
        EXPECT_EQ (text ("title"), c.title);
        EXPECT_EQ (text ("body"), c.text);
        EXPECT_EQ (buttonText ("primary"), "Open download page");
        EXPECT_EQ (buttonText ("secondary"), "Close");
    }

    // The installer that would not start stays where it is.
    EXPECT_TRUE (installer.existsAsFile());

    // A build version that does not parse ends the check before it starts.
    makeChecker ("one");
    // The version is read before any job is made, so the message is there at once and there is
    // nothing to wait for.
    checker->check();
    EXPECT_EQ (checker->getState(), State::message);
    EXPECT_FALSE (checker->hasJob());
    EXPECT_EQ (checker->getErrorTitle(), "Couldn't check for updates");
    EXPECT_EQ (checker->getErrorMessage(), "This build's version (one) is not a version number.");
}

TEST_F (UpdateCheckerFixture, ACheckRunsItsJobAndForgetsTheLastResult)
{
    // The file is never created. The checker just stores the path at this point, which is enough
    // to see whether it is forgotten later.
    driveTo (*checker, State::installerReady, tmp.getChildFile ("x"));
    checker->dismiss();
    EXPECT_EQ (checker->getState(), State::hidden);
    EXPECT_FALSE (overlay().isVisible());
    // The hidden state keeps what the last check found.
    EXPECT_EQ (checker->getLatest().name, "Halvorn");
    EXPECT_TRUE (checker->getInstallerPath().isNotEmpty());

    checker->check();
    EXPECT_EQ (checker->getState(), State::checking);
    EXPECT_TRUE (checker->hasJob());
    // Starting a check clears the product and the installer path, so an old installer cannot be
    // offered beside a new result.
    EXPECT_TRUE (checker->getLatest().name.isEmpty());
    EXPECT_TRUE (checker->getInstallerPath().isEmpty());

    // The list's address on port 1 is refused before anything is sent.
    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() != State::checking; }));
    // The job's failure replaces the checking state once the loop has delivered it.
    EXPECT_EQ (checker->getState(), State::message);
    EXPECT_EQ (checker->getErrorMessage(),
               "The update address is not https. Check your internet connection and try again, or get the latest "
               "version from the download page.");

    // "Open download page" with nothing known about the product opens the home page.
    checker->primaryAction();
    // The page goes through the launcher like an installer does, so its answer has to arrive
    // before the state is read.
    settle (*checker);
    EXPECT_EQ (launched.pages, juce::StringArray (homePage));
    EXPECT_EQ (checker->getState(), State::hidden);
}

TEST_F (UpdateCheckerFixture, DownloadPageIsTheListedPageWhenItIsASafeHttpsAddress)
{
    struct Case
    {
        juce::String page, opened;
    };

    // An empty page, or one the address policy refuses, is replaced by the home page, so the
    // button has somewhere to lead in each row.
    const Case cases[] = {
        { productPage, productPage },
        { {}, homePage },
        { "https://www.tessaly.example/$(touch x)", homePage },
        { "https://www.tessaly.example/a b", homePage },
    };

    for (const auto& c : cases)
    {
        makeChecker();
        // The record is shared by the rows, so the previous row's page has to go before this one
        // is compared.
        launched.pages.clear();
        auto decision = decisionFor (DecisionResult::noInstallerForPlatform);
        decision.product.page = c.page;
        checker->handleCheckResult (decision, "win-x64", {});
        ASSERT_EQ (checker->getState(), State::message);

        // Calls the button's handler directly, which needs neither a mouse event nor the message
        // loop. The cast is to a reference and throws if the part is not a button.
        dynamic_cast<juce::Button&> (part ("primary")).onClick();
        settle (*checker);
        EXPECT_EQ (launched.pages, juce::StringArray (c.opened)) << c.page;
        EXPECT_EQ (checker->getState(), State::hidden);
    }
}

TEST_F (UpdateCheckerFixture, ARefusedInstallerAddressShowsDownloadingUntilTheRefusalArrives)
{
    // The list's hosts are unknown here (no check ran), so the address is refused.
    driveTo (*checker, State::updateAvailable, {});
    dynamic_cast<juce::Button&> (part ("primary")).onClick();
    // The click itself changes the state. The refusal comes later as a message, so the user sees
    // downloading for a moment.
    EXPECT_EQ (checker->getState(), State::downloading);

    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() != State::downloading; }));
    EXPECT_EQ (checker->getState(), State::message);
    EXPECT_EQ (checker->getErrorTitle(), "Download refused");
    // The updates folder may exist, but no download folder may have been made in it for a refused
    // address.
    EXPECT_FALSE (updatesFolder().exists() && ! updatesFolder().findChildFiles (juce::File::findDirectories, false).isEmpty());
}

TEST_F (UpdateCheckerFixture, ProgressTextAndBar)
{
    driveTo (*checker, State::downloading, {});
    // 12345678 bytes are 12.345678 million, cut to one decimal, and the size of 45600000 gives the
    // other figure.
    EXPECT_EQ (text ("progressText"), "12.3 of 45.6 MB");

    auto& bar = part<UpdateChecker::Overlay::Bar> ("bar");
    // 12345678 / 45600000 is about 0.2707. The bar holds the exact fraction and the rounding to
    // 27% happens in its text.
    EXPECT_NEAR (bar.getValue(), 12345678.0 / 45600000.0, 1e-12);
    EXPECT_EQ (bar.getText(), "27%");

    checker->onProgressPosted (45600000);
    EXPECT_EQ (text ("progressText"), "45.6 of 45.6 MB");
    EXPECT_EQ (bar.getText(), "100%");

    // Verifying: indeterminate, no percentage, no buttons, no way out by key.
    checker->onVerifying();
    // A ProgressBar given a value outside 0 to 1 shows activity without an amount. The bar is
    // still the object fetched above, so the change of state updates the parts in place.
    EXPECT_EQ (bar.getValue(), -1.0);
    EXPECT_EQ (bar.getText(), "");
    EXPECT_EQ (text ("progressText"), "Checking size and checksum" + ellipsis);
    EXPECT_FALSE (visible ("primary"));
    EXPECT_FALSE (visible ("secondary"));
    // The key is consumed although it does nothing, so it does not travel on to the window behind
    // the dialog.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (checker->getState(), State::verifying);
}

TEST_F (UpdateCheckerFixture, EmptyReleaseNotesAndAnUnnamedProduct)
{
    // Empty notes are replaced by a placeholder, so the box is never blank, and an empty product
    // name becomes "this plug-in" in the texts.
    auto decision = decisionFor (DecisionResult::updateAvailable, {});
    decision.product.name = {};
    checker->handleCheckResult (decision, "win-x64", {});
    EXPECT_EQ (part<juce::TextEditor> ("notes").getText(), "(No release notes.)");
    EXPECT_TRUE (part<juce::TextEditor> ("notes").isReadOnly());

    checker->startDownload();
    EXPECT_EQ (text ("title"), "Downloading this plug-in 1.0.2" + ellipsis);

    checker->dismiss();
    checker->handleCheckResult (decisionFor (DecisionResult::productNotListed), "win-x64", {});
    // A product that is not listed comes without a product at all.
    UpdateDecision notListed;
    // A decision left at its defaults counts as up to date, not as an error, and its missing name
    // gives the general wording.
    checker->handleCheckResult (notListed, "win-x64", {});
    EXPECT_EQ (checker->getState(), State::upToDate);
    EXPECT_EQ (text ("body"), "There is no newer version of this plug-in.");
}

TEST_F (UpdateCheckerFixture, EscapeClosesEveryStateButVerifyingAndEveryKeyIsTaken)
{
    const auto installer = tmp.getChildFile ("Setup.exe");
    installer.replaceWithText ("installer");

    // Verifying is left out because it refuses Escape, and hidden because there is nothing to
    // close.
    for (auto state : { State::checking, State::upToDate, State::updateAvailable, State::downloading,
                        State::installerReady, State::installerOpen, State::message })
    {
        makeChecker();
        driveTo (*checker, state, installer);
        SCOPED_TRACE ((int) state);

        // Other keys and Escape with a modifier do nothing, but are consumed.
        EXPECT_TRUE (press (juce::KeyPress ('a')));
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        // Escape counts on its own only. With Shift, Ctrl or Alt it is swallowed like any other
        // key.
        for (auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
            EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys (modifier), 0)));
        // The messages of running jobs have not been delivered yet, so checking and downloading
        // still stand and a change here could come from the keys alone.
        EXPECT_EQ ((int) checker->getState(), (int) state);

        // Escape typed into the notes box is passed on to the dialog.
        if (state == State::updateAvailable)
        {
            // JUCE offers a key that a component did not take to its parent. False from the text
            // box is therefore what lets the dialog see Escape while the notes have the focus.
            EXPECT_FALSE (part<juce::TextEditor> ("notes").keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        }

        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (checker->getState(), State::hidden);
        EXPECT_FALSE (overlay().isVisible());
        EXPECT_FALSE (checker->hasJob()); // checking and downloading cancel their job
    }
}

TEST_F (UpdateCheckerFixture, TheDialogTakesClicksOverTheWholeWindow)
{
    juce::TextButton underneath ("Underneath");
    // getComponentAt finds nothing in an invisible component, and a new component starts out
    // invisible.
    window.setVisible (true);
    window.addAndMakeVisible (underneath);
    underneath.setBounds (window.getLocalBounds());

    driveTo (*checker, State::upToDate, {});
    // The last child is drawn on top and is hit first, so this index puts the dialog in front of
    // the button.
    EXPECT_EQ (window.getIndexOfChildComponent (&overlay()), window.getNumChildComponents() - 1);

    // The first and last points lie near the window's corners, outside the card, and the middle
    // one lies on it. All must hit the dialog or one of its parts, never the button underneath.
    for (auto point : { juce::Point<int> (2, 2), juce::Point<int> (480, 300), juce::Point<int> (950, 590) })
    {
        auto* hit = window.getComponentAt (point);
        EXPECT_TRUE (hit == &overlay() || overlay().isParentOf (hit)) << point.toString();
    }

    checker->dismiss();
    // Once dismissed, the dialog no longer catches clicks and the button can be reached again.
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (480, 300)), &underneath);
    window.removeChildComponent (&underneath);
}

TEST_F (UpdateCheckerFixture, TheCardFollowsTheWindowsSize)
{
    driveTo (*checker, State::updateAvailable, {});
    auto card = overlay().getCardBounds();
    EXPECT_EQ (card.getWidth(), 460);
    // Half of the window's width of 960.
    EXPECT_EQ (card.getCentre().x, 480);
    // The card's height follows its content, so halving it may round by one.
    EXPECT_NEAR (card.getCentre().y, 300, 1);

    const auto& notes = part ("notes");
    // The notes box takes its height from its text, between 48 and 140.
    EXPECT_GE (notes.getHeight(), 48);
    EXPECT_LE (notes.getHeight(), 140);

    // The window resized while the dialog shows: it still covers the window and the card is centred again.
    window.setSize (400, 300);
    EXPECT_EQ (overlay().getBounds(), window.getLocalBounds());
    card = overlay().getCardBounds();
    // The card keeps 16 free on either side, which leaves 368 of 400, less than its usual 460.
    EXPECT_EQ (card.getWidth(), 400 - 32);
    EXPECT_EQ (card.getCentre().x, 200);
    writeSnapshot ("3-update-available-400x300");

    // So low that the content does not fit: the card is clipped to H - 32, the notes keep 48.
    window.setSize (400, 200);
    card = overlay().getCardBounds();
    // The content would need more than the 168 that remain, so the card stops there and starts at
    // the margin of 16.
    EXPECT_EQ (card.getHeight(), 200 - 32);
    EXPECT_EQ (card.getY(), 16);
    EXPECT_EQ (notes.getHeight(), 48);

    // A window smaller than the margins leaves an empty card and nothing out of place.
    window.setSize (20, 20);
    card = overlay().getCardBounds();
    // 20 minus 32 would be negative. The sizes have to stop at 0, since a negative width or height
    // would upset the layout of the parts.
    EXPECT_TRUE (card.isEmpty());
    EXPECT_GE (card.getWidth(), 0);
    EXPECT_GE (card.getHeight(), 0);
    writeSnapshot ("3-update-available-20x20");

    // Only the secondary button: it stands 10 in from the card's inner right edge.
    window.setSize (960, 600);
    // Destroys the dialog that the notes reference above belongs to, so that reference may not be
    // used from here on.
    makeChecker();
    driveTo (*checker, State::checking, {});
    card = overlay().getCardBounds();
    const auto& cancel = part ("secondary");
    // The card's padding is 22, and the 10 is the gap that otherwise separates this button from
    // the primary one.
    EXPECT_EQ (cancel.getRight(), card.getRight() - 22 - 10);
    EXPECT_EQ (cancel.getBottom(), card.getBottom() - 22);
    EXPECT_EQ (cancel.getHeight(), 34);
    EXPECT_GE (cancel.getWidth(), 96);

    // Both buttons: the primary at the right end, the secondary 10 to its left.
    makeChecker();
    driveTo (*checker, State::updateAvailable, {});
    card = overlay().getCardBounds();
    const auto& primary = part ("primary");
    const auto& later = part ("secondary");
    EXPECT_EQ (primary.getRight(), card.getRight() - 22);
    // Measured from the primary button's left edge, so the secondary one moves along when the
    // primary's text makes it wider.
    EXPECT_EQ (later.getRight(), primary.getX() - 10);
}

TEST_F (UpdateCheckerFixture, TheInstallerIsCheckedAgainThenHandedToTheLauncher)
{
    // Each call makes a folder of its own, which is why the second half of this test can lose its
    // folder without touching this one.
    const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
    const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe");
    const auto platform = writeInstaller (installer, 200000);
    readyWith (installer, platform);

    dynamic_cast<juce::Button&> (part ("primary")).onClick(); // "Open the installer"
    // The button does not start the file directly. It first runs a job that compares the file with
    // the size and digest from the decision.
    EXPECT_EQ (checker->getState(), State::verifying);
    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() != State::verifying; }));
    EXPECT_EQ (checker->getState(), State::installerOpen);
    EXPECT_EQ (launched.installers, juce::StringArray (installer.getFullPathName()));
    // Starting the installer leaves a trace in the folder that can be asked for later, together
    // with the time.
    EXPECT_TRUE (holdsRecentlyStartedInstaller (folder, juce::Time::getCurrentTime()));

    // A file changed since its download is deleted with its folder and not started.
    makeChecker();
    launched.installers.clear();
    const auto otherFolder = makeDownloadFolder ("MoonfoldSpaceDemo");
    const auto tampered = otherFolder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe");
    const auto tamperedPlatform = writeInstaller (tampered, 200000);
    readyWith (tampered, tamperedPlatform);
    // One byte more than the entry says: 200001 instead of 200000, and a different digest as well.
    // It has to be added after readyWith, so that the change falls between the download and the
    // opening.
    tampered.appendText ("!");

    checker->primaryAction();
    ASSERT_TRUE (pumpUntil ([&] { return checker->getState() != State::verifying; }));
    EXPECT_EQ (checker->getState(), State::message);
    EXPECT_EQ (checker->getErrorTitle(), "The download could not be verified");
    // With the path cleared, the deleted file cannot be offered for opening again.
    EXPECT_TRUE (checker->getInstallerPath().isEmpty());
    EXPECT_FALSE (otherFolder.exists());
    EXPECT_TRUE (launched.installers.isEmpty());
}

TEST_F (UpdateCheckerFixture, VerifyingEndsOnlyWithItsJobOrTheWindow)
{
    // A large installer, so that checking it takes a while.
    const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
    const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe");
    installer.create();
    // Stretches the file to 1.5 GB without writing its content here, so the test prepares it
    // quickly while the check still has to read it. The file must exist first, which is why it is
    // created above.
    std::filesystem::resize_file (installer.getFullPathName().toStdString(), 1500000000);
    UpdatePlatform platform { "https://downloads.tessaly.example/i.exe", installer.getSize(),
                              juce::String::repeatedString ("0", 64), {} };

    // The first round cancels by dismissing the dialog, the second by destroying the checker while
    // its job runs.
    for (int round = 0; round < 2; ++round)
    {
        makeChecker();
        readyWith (installer, platform);
        checker->primaryAction();
        ASSERT_EQ (checker->getState(), State::verifying);
        EXPECT_TRUE (checker->hasJob());

        if (round == 0)
        {
            // The dialog offers no way out, but dismissing (as the window does) cancels the check.
            checker->dismiss();
            EXPECT_EQ (checker->getState(), State::hidden);
            EXPECT_FALSE (checker->hasJob());
            // Runs the loop after the cancel, so that a result the job had posted late would be
            // delivered now and change the state.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            EXPECT_EQ (checker->getState(), State::hidden);
        }
        else
        {
            // Closing the window.
            checker.reset();
            // The checker has taken its dialog out of the window.
            EXPECT_EQ (window.getNumChildComponents(), 0);
            // The checker is gone by now, so a late message that still reached for it would show
            // up during this time.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        }

        // A cancelled check neither deletes nor starts the installer.
        EXPECT_TRUE (installer.existsAsFile());
        EXPECT_TRUE (launched.installers.isEmpty());
    }
}

TEST_F (UpdateCheckerFixture, ButtonsOfEachStateLeadWhereTheyShould)
{
    const auto installer = tmp.getChildFile ("Setup.exe");
    installer.replaceWithText ("installer");

    // The button is the component ID of the part to press, and jobRunning is expected after the
    // press has settled.
    struct Case
    {
        State from;
        const char* button;
        State to;
        bool jobRunning;
    };

    // Two presses start work: downloading from an available update and verifying from a ready
    // installer. The others close the dialog, and where a job was running it is cancelled.
    const Case cases[] = {
        { State::checking, "secondary", State::hidden, false },
        { State::upToDate, "primary", State::hidden, false },
        { State::updateAvailable, "primary", State::downloading, true },
        { State::updateAvailable, "secondary", State::hidden, false },
        { State::downloading, "secondary", State::hidden, false },
        { State::installerReady, "primary", State::verifying, true },
        { State::installerReady, "secondary", State::hidden, false },
        { State::installerOpen, "primary", State::hidden, false },
        { State::message, "primary", State::hidden, false },
        { State::message, "secondary", State::hidden, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.from) + " " + c.button);
        makeChecker();
        driveTo (*checker, c.from, installer);
        launched.pages.clear();

        auto& button = part<juce::Button> (c.button);
        // The handler could be called on a hidden button too, so the row first makes sure that a
        // user could press it.
        ASSERT_TRUE (button.isVisible());
        button.onClick();
        settle (*checker);
        EXPECT_EQ ((int) checker->getState(), (int) c.to);
        EXPECT_EQ (checker->hasJob(), c.jobRunning);
        EXPECT_EQ (overlay().isVisible(), c.to != State::hidden);
        // One page for the message's primary button and none for the rest. An installer that is
        // opened is recorded elsewhere and does not count.
        EXPECT_EQ (launched.pages.size(), c.from == State::message && juce::String (c.button) == "primary" ? 1 : 0);
    }
}

TEST_F (UpdateCheckerFixture, CheckStartsFromEveryRestingStateAndNeverRestartsWork)
{
    const auto installer = tmp.getChildFile ("Setup.exe");
    installer.replaceWithText ("installer");

    // In these states no job is at work, so asking again starts a new check and drops what was
    // shown.
    for (auto from : { State::hidden, State::upToDate, State::updateAvailable, State::installerReady,
                       State::installerOpen, State::message })
    {
        SCOPED_TRACE ((int) from);
        makeChecker();
        driveTo (*checker, from, installer);
        checker->check();
        EXPECT_EQ (checker->getState(), State::checking);
        EXPECT_TRUE (checker->hasJob());
        EXPECT_TRUE (overlay().isVisible());
    }

    // While checking, downloading or verifying, check only brings the dialog back.
    for (auto working : { State::checking, State::downloading, State::verifying })
    {
        SCOPED_TRACE ((int) working);
        makeChecker();
        driveTo (*checker, working, installer);
        // Remembered instead of assumed, because driveTo reaches verifying without a job while
        // checking has one. What counts is that the second call neither adds nor removes one.
        const auto hadJob = checker->hasJob();
        // Hidden by hand, so that its return below can be put down to the call of check.
        overlay().setVisible (false);

        checker->check();
        EXPECT_EQ ((int) checker->getState(), (int) working);
        EXPECT_EQ (checker->hasJob(), hadJob);
        EXPECT_TRUE (overlay().isVisible());
    }
}

namespace
{
    /** Whether a text nests parentheses, or says a run of three words twice. */
    juce::String faultsOf (const juce::String& text)
    {
        // Counts the parentheses that are open. In "(a (b))" the second one raises it to 2, which
        // is the fault, while "(a) (b)" never gets past 1.
        int depth = 0;

        for (auto c : text)
        {
            depth += c == '(' ? 1 : (c == ')' ? -1 : 0);

            if (depth > 1)
                return "nested parentheses";
        }

        juce::StringArray words;

        for (auto word : juce::StringArray::fromTokens (text.toLowerCase(), " ", {}))
        {
            // Drops punctuation, so that "page." and "page" count as the same word. A path shrinks
            // to a single long word and cannot form runs by itself.
            word = word.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789'");

            // A token such as "--" is empty by now. Leaving it out makes the words on its two
            // sides neighbours.
            if (word.isNotEmpty())
                words.add (word);
        }

        juce::StringArray runs;

        // Overlapping runs: four words give two. A text of fewer than three words gives none and
        // passes.
        for (int i = 0; i + 2 < words.size(); ++i)
        {
            const auto run = words[i] + " " + words[i + 1] + " " + words[i + 2];

            // Looked up before it is added, or each run would find itself. In "try again or try
            // again or" the fourth run equals the first.
            if (runs.contains (run))
                return "says \"" + run + "\" twice";

            runs.add (run);
        }

        return {};
    }
} // namespace

TEST_F (UpdateCheckerFixture, EachFailureTextSaysItsThingsOnce)
{
    // Every error text the jobs and the list's reader can give, each shown in
    // every message that embeds one.
    const juce::String jobErrors[] = {
        "no answer from the update server",
        "the update server answered 404",
        "the update server answered 302",
        "the reply was too large",
        "the update address is not https",
        "could not write to " + tmp.getChildFile ("Tessaly Updates/MoonfoldSpaceDemo-1f").getFullPathName(),
        "could not write the download: the disk may be full",
        "the download is larger than the update list says",
        "the download stopped part way, after 1000000 of 3145745 bytes",
        "the download went missing from " + tmp.getChildFile ("Tessaly Updates/MoonfoldSpaceDemo-1f").getFullPathName()
            + " before it was checked",
        "the folder " + tmp.getChildFile ("Tessaly Updates").getFullPathName() + " belongs to another user",
        "something other than a folder is at " + tmp.getChildFile ("Tessaly Updates").getFullPathName(),
    };

    // These are put in parentheses within the message, so one that brought its own would be
    // reported as nested.
    const juce::String listErrors[] = {
        "not a Tessaly update manifest",
        "the update list is not signed",
        "the update list's payload is not base64",
        "the update list's signature is malformed",
        "the update list's signature does not verify",
        "unknown update list schema",
        "the update list names no download hosts",
        "the update list has no products",
        "MoonfoldSpaceDemo win-x64: the installer is not https on an allowed host",
        "MoonfoldSpaceDemo win-x64: no size",
        "MoonfoldSpaceDemo win-x64: min_os is not a version",
    };

    struct Message
    {
        juce::String name, text;
    };

    std::vector<Message> messages;

    // Both events go to the same checker, and the text is read after each because the second
    // replaces the first. The 12 errors give 24 messages, the list's 11 and the two fixed ones
    // bring the total to 37.
    for (const auto& e : jobErrors)
    {
        makeChecker();
        checker->onCheckFailed (e);
        messages.push_back ({ "check failed: " + e, checker->getErrorMessage() });
        checker->onDownloadFailed (e);
        messages.push_back ({ "download failed: " + e, checker->getErrorMessage() });
    }

    for (const auto& e : listErrors)
    {
        checker->onManifestRejected (e);
        messages.push_back ({ "list rejected: " + e, checker->getErrorMessage() });
    }

    checker->onVerifyFailed();
    messages.push_back ({ "verify failed", checker->getErrorMessage() });
    checker->onDownloadRefused();
    messages.push_back ({ "refused", checker->getErrorMessage() });

    for (const auto& m : messages)
    {
        // Compared with an empty text instead of a flag, so a failure prints which fault was
        // found.
        EXPECT_EQ (faultsOf (m.text), "") << m.name << ": " << m.text;
        EXPECT_TRUE (m.text.endsWithChar ('.')) << m.name << ": " << m.text;
        // Index 0 of an empty String reads as the terminator, so an empty message fails here
        // instead of reading past its end.
        EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (m.text[0])) << m.name << ": " << m.text;
    }

    // The first error fills places 0 and 1, as a failed check and as a failed download. The same
    // reason gets different advice in the two.
    EXPECT_EQ (messages[0].text, "No answer from the update server. Check your internet connection and try again, or "
                                 "get the latest version from the download page.");
    EXPECT_EQ (messages[1].text, "No answer from the update server. Nothing was installed. Try again, or get the "
                                 "installer from the download page.");
}

namespace
{
    /** A desktop window without a display: its peer says it is on screen and
        focused, so that the keyboard focus can move between its components. */
    class ScreenlessPeer final : public juce::ComponentPeer
    {
    public:
        ScreenlessPeer (juce::Component& c, int styleWanted) : juce::ComponentPeer (c, styleWanted) {}

        using juce::ComponentPeer::localToGlobal;
        using juce::ComponentPeer::globalToLocal;

        // There is no native window behind this peer.
        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        // The two conversions add and subtract the stored position, so one undoes the other.
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        // The point is relative to the window, so the bounds are moved to the origin before the
        // test.
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return true; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        // JUCE gives a component the keyboard focus only within a window that has it itself, so
        // this answer is what makes the focus tests possible.
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        // Nothing is painted, as there is no display to paint on.
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    private:
        juce::Rectangle<int> bounds;
    };

    class ScreenlessWindow final : public juce::Component
    {
    public:
        ScreenlessWindow()
        {
            setSize (960, 600);
            setVisible (true);
            // Calls createNewPeer. Although this is a constructor, the override below is used,
            // because the object is already a ScreenlessWindow at this point and the class is
            // final.
            addToDesktop (0);
            host.setWantsKeyboardFocus (true);
            addAndMakeVisible (host);
            host.setBounds (0, 0, 100, 30);
        }

        // Takes the window off the desktop, and its peer with it, while the class's own members
        // still exist.
        ~ScreenlessWindow() override { removeFromDesktop(); }

        // JUCE takes ownership of the returned peer and deletes it when the window leaves the
        // desktop.
        juce::ComponentPeer* createNewPeer (int style, void*) override { return new ScreenlessPeer (*this, style); }

        juce::TextButton host { "The host's own control" };
    };

    /** A key as it reaches the component that has the keyboard focus and then
        its parents, as the window's peer delivers it. */
    bool deliverKey (const juce::KeyPress& key)
    {
        // Stops at the first component that takes the key. False means that none did or that
        // nothing has the focus.
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            if (c->keyPressed (key))
                return true;

        return false;
    }
} // namespace

TEST_F (UpdateCheckerFixture, OnlyAStateTheUserAskedForTakesTheKeyboardFocus)
{
    ScreenlessWindow screen;
    vantel::LookAndFeel windowLook { vantel::FontPair (kittest::kitFonts()) };
    screen.setLookAndFeel (&windowLook);
    // The fixture's own checker is not needed here. This test makes one that works on a window
    // with a peer, since focus cannot move without one.
    checker.reset();

    CheckerSettings settings;
    settings.updateListUrl = "https://127.0.0.1:1/updates/manifest.json";
    settings.homePage = homePage;
    settings.platformId = "win-x64";
    settings.osName = "Windows";
    UpdateChecker updater ("MoonfoldSpace", "1.0.1", screen, settings, std::make_unique<RecordingLauncher> (launched));

    const auto folder = makeDownloadFolder ("MoonfoldSpaceDemo");
    const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.exe");
    // A real file with a matching entry, because the last part of the test opens it and that
    // checks it again.
    const auto platform = writeInstaller (installer, 1000);
    auto decision = decisionFor (DecisionResult::updateAvailable);
    decision.url = platform.url;
    decision.size = platform.size;
    decision.sha256 = platform.sha256;

    // Functions instead of stored pointers, because the focus moves during the test and has to be
    // read anew each time.
    const auto focused = [] { return juce::Component::getCurrentlyFocusedComponent(); };
    const auto primary = [&] { return updater.getOverlay()->findChildWithID ("primary"); };

    // The host's control has the focus; results that arrive by themselves leave it there.
    screen.host.grabKeyboardFocus();
    // Without this starting point the expectations that follow would prove nothing, so the test
    // stops if the focus is elsewhere.
    ASSERT_EQ (focused(), &screen.host);
    // No check was asked for before this, so the result counts as one that arrived by itself.
    updater.handleCheckResult (decision, "win-x64", {});
    ASSERT_EQ (updater.getState(), State::updateAvailable);
    EXPECT_EQ (focused(), &screen.host);

    updater.onInstallerReady (installer.getFullPathName());
    ASSERT_EQ (updater.getState(), State::installerReady);
    EXPECT_EQ (focused(), &screen.host);

    // A Return meant for the host does not open the installer.
    deliverKey (juce::KeyPress (juce::KeyPress::returnKey));
    // A JUCE button answers Return with a click that is posted, not made at once. The loop has to
    // run before the state can show that nothing was pressed.
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (updater.getState(), State::installerReady);
    updater.dismiss();

    // The menu's check is asked for: the dialog takes the focus.
    updater.check();
    ASSERT_EQ (updater.getState(), State::checking);
    // The argument true includes the dialog's children, so it does not matter which part holds the
    // focus.
    EXPECT_TRUE (updater.getOverlay()->hasKeyboardFocus (true));

    // "Download and install" clicked; the download's end and the installer's
    // readiness arrive by themselves and keep the focus off "Open the installer".
    updater.handleCheckResult (decision, "win-x64", {});
    EXPECT_TRUE (updater.getOverlay()->hasKeyboardFocus (true));
    dynamic_cast<juce::Button*> (updater.getOverlay()->findChildWithID ("primary"))->onClick();
    ASSERT_EQ (updater.getState(), State::downloading);
    // Drops the real job, whose refusal would otherwise arrive while messages are pumped. The
    // steps of a good download are then fed in by hand.
    updater.cancelJob();
    updater.onVerifying();
    updater.onInstallerReady (installer.getFullPathName());
    ASSERT_EQ (updater.getState(), State::installerReady);
    EXPECT_TRUE (updater.getOverlay()->hasKeyboardFocus (true));
    // The focus stays within the dialog but not on the button, which has just changed from
    // starting a download to opening the installer. A Return pressed late would otherwise press
    // it.
    EXPECT_NE (focused(), primary());

    deliverKey (juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::pumpMessagesFor (50);
    EXPECT_EQ (updater.getState(), State::installerReady);
    EXPECT_TRUE (launched.installers.isEmpty());

    // A button the user gave the focus to, by a click, presses by key.
    updater.getOverlay()->findChildWithID ("primary")->grabKeyboardFocus();
    deliverKey (juce::KeyPress (juce::KeyPress::returnKey));
    // The click is posted, the file is checked by a job and the launcher's answer comes back
    // later, so the test waits for the final state.
    EXPECT_TRUE (pumpUntil ([&] { return updater.getState() == State::installerOpen; }));
    EXPECT_EQ (launched.installers, juce::StringArray (installer.getFullPathName()));

    // The look-and-feel was declared after the window and so is destroyed before it. The window
    // has to let go of it first.
    screen.setLookAndFeel (nullptr);
}

TEST_F (UpdateCheckerFixture, TheBodyWrapsAtTheCardsWidthAndALongPathAfterItsSeparators)
{
    const auto folder = tmp.getChildFile ("Tessaly Updates").getChildFile ("MoonfoldSpaceDemo-3f9c2a7e41b05d86");
    const auto installer = folder.getChildFile ("MoonfoldSpaceDemo-1.0.2-Setup.run");
    installer.getParentDirectory().createDirectory();
    installer.replaceWithText ("installer");

    // A refusal puts the whole path into the message, which gives the label a stretch without
    // blanks that is too long for a line.
    launched.answer = false;
    checker->openInstaller (true, installer.getFullPathName());
    settle (*checker);
    ASSERT_EQ (checker->getState(), State::message);

    auto& body = part<UpdateChecker::Overlay::WrappedLabel> ("body");
    const auto width = (float) body.getWidth();
    // The card's padding of 22 on both sides. At its usual width of 460 the body gets 416.
    EXPECT_EQ (body.getWidth(), overlay().getCardBounds().getWidth() - 44);

    // The label's own font, so that the widths measured here are the ones it is drawn with.
    const auto font = body.getLookAndFeel().getLabelFont (body);
    const auto lines = body.lines (width);
    const auto text = body.getText();
    // With fewer lines the loop would hardly meet both kinds of break.
    ASSERT_GT (lines.size(), 2);
    // How much of the text the lines so far account for. Each line has to continue exactly there,
    // so a lost, doubled or changed character is noticed at once.
    int position = 0;

    for (int i = 0; i < lines.size(); ++i)
    {
        ASSERT_TRUE (text.substring (position).startsWith (lines[i])) << lines[i];
        position += lines[i].length();
        EXPECT_LE (font.getStringWidthFloat (lines[i]), width) << lines[i];

        // After the last line there is no break to judge.
        if (i + 1 == lines.size())
            break;

        // The blank at a break belongs to neither line, so it is stepped over here. Were it not,
        // the next line would seem to start one character late.
        if (text[position] == ' ')
        {
            // Broken between words, and only when the next word did not fit
            // (one wider than a whole line starts a line of its own).
            ++position;
            const auto next = text.substring (position).upToFirstOccurrenceOf (" ", false, false);
            // Adding the next word would have gone over the width, which shows that the line was
            // filled as far as it could be.
            EXPECT_GT (font.getStringWidthFloat (lines[i] + " " + next), width) << lines[i];
        }
        else
        {
            // Inside the path: after one of its separators.
            EXPECT_TRUE (juce::String ("/\\-_.").containsChar (lines[i].getLastCharacter())) << lines[i];
        }
    }

    // The lines together give the full text, with nothing missing at its end.
    EXPECT_EQ (position, text.length());

    writeSnapshot ("8-installer-did-not-open");
    // The same layout drawn at twice the scale, 1920 by 1200 pixels.
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f);
    auto file = snapshotFolder().getChildFile ("8-installer-did-not-open@2x.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

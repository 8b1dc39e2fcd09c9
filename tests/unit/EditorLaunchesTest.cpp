// The window's launches on the real platform, with a desktop opener on PATH that
// stays busy for longer than it is waited for: the window closes, and then the
// host exits, while a launch is still waiting, also after an earlier opener
// outlived its wait. Each case runs in a process of its own that plays the host;
// its exit status is the verdict (a thread left running would crash it among
// the exit handlers), and it must have no child left.
#include "editor/VantelEditor.h"
#include "processor/PresetFiles.h"
#include "update/Launcher.h"

#include "support/ChildProcess.h"
#include "support/MessagePump.h"
#include "support/TemporaryTmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    constexpr int openPresetsFolderId = 20004;

    class EditorLaunches : public ::testing::Test
    {
    protected:
        /** In the host's process: opens the presets folder through the window's
            real platform (once more after the first opener outlived its wait,
            when earlierOneOutlived), closes the window half a second later,
            while the opener is still busy, and unloads the plug-in. Empty when
            all went as it should. */
        juce::String closeTheWindowDuringALaunch (bool earlierOneOutlived)
        {
            const auto bin = tmpdir.folder.getChildFile ("bin");
            const auto opener = bin.getChildFile ("xdg-open");
            bin.createDirectory();
            opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + record().getFullPathName() + "\"\n"
                                    "sleep " + juce::String (tessaly::update::openerWaitMs / 1000 + 3) + "\n",
                                    false, false, "\n");
            ::chmod (opener.getFullPathName().toRawUTF8(), 0755);
            setenv ("PATH", (bin.getFullPathName() + ":/usr/bin:/bin").toRawUTF8(), 1);

            {
                MFRVProcessor processor;
                auto window = std::make_unique<VantelEditor> (processor);

                if (earlierOneOutlived)
                {
                    window->handlePresetMenuResult (openPresetsFolderId);
                    testsupport::pumpMessagesFor (tessaly::update::openerWaitMs + 500);
                }

                window->handlePresetMenuResult (openPresetsFolderId);
                testsupport::pumpMessagesFor (500);
                window.reset();
            }

            // The plug-in is unloaded: JUCE shuts down, as the host's last
            // instance takes it along, and then the host exits.
            juce::shutdownJuce_GUI();

            juce::StringArray opened;
            opened.addLines (record().loadFileAsString().trim());
            const auto folder = mfrv::getPresetsFolder().getFullPathName();

            if (opened != juce::StringArray (earlierOneOutlived ? juce::StringArray (folder, folder) : juce::StringArray (folder)))
                return "the opener was given " + opened.joinIntoString (", ") + ", not the presets folder";

            if (testsupport::hasChildren())
                return "an opener (or its go-between) is still a child of the host";

            return {};
        }

        juce::File record() const { return tmpdir.folder.getChildFile ("opened.txt"); }

        testsupport::TemporaryTmpdir tmpdir { "halvorn-editor-launches" };
    };
} // namespace

TEST_F (EditorLaunches, AWindowClosedWhileItsOpenerIsBusyLetsTheHostExitCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    for (const auto earlierOneOutlived : { false, true })
    {
        SCOPED_TRACE (earlierOneOutlived ? "after an earlier opener outlived its wait" : "the first launch");
        EXPECT_EXIT (testsupport::exitChild (closeTheWindowDuringALaunch (earlierOneOutlived)),
                     ::testing::ExitedWithCode (0), "");
    }
}

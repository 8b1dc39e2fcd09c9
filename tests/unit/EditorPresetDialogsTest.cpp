// Saving and loading preset files through the window's dialogs (the test answers
// them), including the question before another existing file is replaced.
#include "editor/VantelEditor.h"
#include "processor/PresetFiles.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // Runs each test against a presets folder that is deleted before and after it, so a file left
    // by one test cannot satisfy the next. No real dialog opens: f.platform records file choosers
    // and alerts, and the test answers by calling onChosen or onResult. No test clears these
    // lists, so a second dialog is found at index 1, not 0.
    class EditorPresetDialogs : public ::testing::Test
    {
    protected:
        void SetUp() override     { mfrv::getPresetsFolder().deleteRecursively(); }
        void TearDown() override  { mfrv::getPresetsFolder().deleteRecursively(); }

        // Creates the folder as a side effect, even when only a path is wanted. A test that checks
        // whether the window made the folder must use mfrv::getPresetsFolder() instead.
        juce::File presetFile (const juce::String& name) const
        {
            return mfrv::getOrCreatePresetsFolder().getChildFile (name);
        }

        // Takes the value in the host's 0 to 1 range and brackets it with a gesture, as a user's
        // drag would.
        void setSize (float normalised)
        {
            auto* size = f.processor.valueTreeState.getParameter ("size");
            size->beginChangeGesture();
            size->setValueNotifyingHost (normalised);
            size->endChangeGesture();
        }

        float size() const  { return f.processor.valueTreeState.getParameter ("size")->getValue(); }

        /** Opens the save dialog and answers it with the file. */
        void saveAs (const juce::File& file)
        {
            f.editor->showSavePresetDialog();
            // A failed ASSERT leaves only this helper, not the calling test, but it keeps back()
            // from being called on an empty list.
            ASSERT_FALSE (f.platform.choosers.empty());
            f.platform.choosers.back().onChosen (file);
        }

        EditorFixture f;
    };
} // namespace

TEST_F (EditorPresetDialogs, SaveDialogProposesThePresetsNameInThePresetsFolder)
{
    // The program name has a category before the slash; the proposed file name below keeps only
    // "Short Bloom".
    f.processor.setCurrentProgram (2);   // "Space / Short Bloom"
    f.editor->showSavePresetDialog();

    ASSERT_EQ (f.platform.choosers.size(), 1u);
    const auto& request = f.platform.choosers[0].request;
    EXPECT_EQ (request.title, "Save preset");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_EQ (request.filters, "*.halvornpreset;*.mfrvpreset");
    EXPECT_EQ (request.initialFile, mfrv::getPresetsFolder().getChildFile ("Short Bloom.halvornpreset"));
    // SetUp deleted the folder and this test never calls presetFile(), so it exists here only
    // because the calls above created it.
    EXPECT_TRUE (mfrv::getPresetsFolder().isDirectory());
}

TEST_F (EditorPresetDialogs, SaveThenLoadThroughTheDialogs)
{
    setSize (0.8f);
    saveAs (presetFile ("Wide Room"));

    // The chosen name had no extension; saving adds ".halvornpreset".
    const auto written = presetFile ("Wide Room.halvornpreset");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_TRUE (f.platform.alerts.empty());
    EXPECT_EQ (f.editor->getPresetField().kind, "USER");
    EXPECT_EQ (f.editor->getPresetField().name, "Wide Room");

    f.processor.resetToDefault();
    // The reset acts on the processor, so the header is refreshed before its preset field is read.
    f.editor->refreshHeader();
    EXPECT_EQ (f.editor->getPresetField().kind, "FACTORY");

    f.editor->handlePresetMenuResult (VantelEditor::loadPresetId);
    // The save dialog is still recorded at index 0, so the load dialog is the second entry.
    ASSERT_EQ (f.platform.choosers.size(), 2u);
    f.platform.choosers[1].onChosen (written);

    EXPECT_NEAR (size(), 0.8f, 1.0e-6);
    EXPECT_EQ (f.editor->getPresetField().name, "Wide Room");
    EXPECT_TRUE (f.platform.alerts.empty());
}

TEST_F (EditorPresetDialogs, ReplacingAnotherExistingFileIsAskedFirst)
{
    // The dialog confirmed "Pad.mfrvpreset"; the extension rule writes "Pad.halvornpreset",
    // which exists. The window asks before replacing it.
    setSize (0.2f);
    ASSERT_TRUE (mfrv::writePresetFile (f.processor, presetFile ("Pad.halvornpreset")).ok);
    // This text holds size 0.2. The parameter then moves to 0.7, so an overwritten file is bound
    // to differ from it.
    const auto original = presetFile ("Pad.halvornpreset").loadFileAsString();

    setSize (0.7f);
    saveAs (presetFile ("Pad.mfrvpreset"));

    ASSERT_EQ (f.platform.alerts.size(), 1u);
    const auto& question = f.platform.alerts[0].request;
    EXPECT_EQ (question.title, "Replace the existing preset?");
    EXPECT_TRUE (question.message.startsWith ("\"Pad.halvornpreset\" already exists"));
    ASSERT_EQ (question.buttons.size(), 2u);
    EXPECT_EQ (question.buttons[0].text, "OK");
    EXPECT_EQ (question.buttons[0].returnValue, 1);
    EXPECT_EQ (question.buttons[1].text, "Cancel");
    EXPECT_EQ (question.buttons[1].returnValue, 0);
    // While the question is open nothing has been written; the write waits for onResult.
    EXPECT_EQ (presetFile ("Pad.halvornpreset").loadFileAsString(), original);

    // Cancel: the file stays as it was, nothing else is said.
    f.platform.alerts[0].onResult (0);
    EXPECT_EQ (presetFile ("Pad.halvornpreset").loadFileAsString(), original);
    EXPECT_EQ (f.platform.alerts.size(), 1u);

    // Asked again and confirmed: replaced.
    saveAs (presetFile ("Pad.mfrvpreset"));
    ASSERT_EQ (f.platform.alerts.size(), 2u);
    f.platform.alerts[1].onResult (1);
    EXPECT_NE (presetFile ("Pad.halvornpreset").loadFileAsString(), original);
    EXPECT_EQ (f.platform.alerts.size(), 2u);
    // The name picked in the dialog is never created, only the one with the replaced extension.
    EXPECT_FALSE (presetFile ("Pad.mfrvpreset").exists());

    f.processor.resetToDefault();
    ASSERT_TRUE (f.editor->loadPresetFromFile (presetFile ("Pad.halvornpreset")));
    EXPECT_NEAR (size(), 0.7f, 1.0e-6);

    // A name the rule keeps (the dialog itself asked about it) is replaced without a second question.
    saveAs (presetFile ("Pad.halvornpreset"));
    EXPECT_EQ (f.platform.alerts.size(), 2u);

    // The answer after the window closed does nothing.
    saveAs (presetFile ("Pad.mfrvpreset"));
    ASSERT_EQ (f.platform.alerts.size(), 3u);
    // The callback is copied out and called after the editor is gone. The file holds 0.7 by now,
    // so moving size to 0.1 first makes a late write show up as changed text.
    auto late = f.platform.alerts[2].onResult;
    const auto before = presetFile ("Pad.halvornpreset").loadFileAsString();
    setSize (0.1f);
    f.editor.reset();
    late (1);
    EXPECT_EQ (presetFile ("Pad.halvornpreset").loadFileAsString(), before);
}

TEST_F (EditorPresetDialogs, FailuresAreShownWithTheFilesMessage)
{
    // A folder that cannot be made (its parent is a file; root ignores read-only folders).
    auto blocker = presetFile ("blocker");
    // "blocker" is a plain file, so the parent folder of "blocker/Pad" cannot be created.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    saveAs (blocker.getChildFile ("Pad"));

    ASSERT_EQ (f.platform.alerts.size(), 1u);
    EXPECT_EQ (f.platform.alerts[0].request.title, "The preset was not saved");
    EXPECT_EQ (f.platform.alerts[0].request.message,
               "The folder " + blocker.getFullPathName() + " could not be created.");
    ASSERT_EQ (f.platform.alerts[0].request.buttons.size(), 1u);
    EXPECT_EQ (f.platform.alerts[0].request.buttons[0].text, "OK");

    // A damaged file.
    auto broken = presetFile ("Broken.halvornpreset");
    // The closing tag of the root element is left out, so the text is cut short even though its
    // one PARAM is readable.
    ASSERT_TRUE (broken.replaceWithText ("<MoonfoldSpace><PARAM id=\"size\" value=\"0.5\"/>"));
    EXPECT_FALSE (f.editor->loadPresetFromFile (broken));
    ASSERT_EQ (f.platform.alerts.size(), 2u);
    EXPECT_EQ (f.platform.alerts[1].request.title, "The preset was not loaded");
    EXPECT_EQ (f.platform.alerts[1].request.message,
               "\"Broken.halvornpreset\" is damaged or incomplete, so it was not loaded.");
}

TEST_F (EditorPresetDialogs, ACancelledOrLateDialogDoesNothing)
{
    // An empty File is the chooser's answer for a cancelled dialog.
    saveAs (juce::File());
    EXPECT_TRUE (f.platform.alerts.empty());
    EXPECT_EQ (mfrv::getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    f.editor->showSavePresetDialog();
    auto late = f.platform.choosers.back().onChosen;
    f.editor.reset();
    // presetFile() creates the folder here, so a missing folder cannot be the reason that no file
    // appears.
    late (presetFile ("Late"));
    EXPECT_FALSE (presetFile ("Late.halvornpreset").exists());
}

// The settings file: where it lives, what construction reads from it, what resizing
// stores, and stored values that are damaged or out of range.
#include "editor/VantelEditor.h"
#include "editor/WindowSettings.h"
#include "support/EditorTestPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using editortest::EditorFixture;
using editortest::RecordingPlatform;

namespace
{
    /** Where the settings file lives (asked once, while nothing stands in its way:
        a folder in its place leaves no settings to ask). */
    juce::File settingsFile()
    {
        static const auto file = openSettingsFile ("MoonfoldSpace")->getFile();
        return file;
    }

    void writeSettingsText (const juce::String& text)
    {
        auto file = settingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::String settingsXml (const juce::String& scaleText)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowScale\" val=\""
               + scaleText + "\"/>\n</PROPERTIES>\n";
    }

    /** Removes the settings file before and after each test. */
    class EditorSettings : public ::testing::Test
    {
    protected:
        void SetUp() override     { settingsFile().deleteFile(); }
        void TearDown() override  { settingsFile().deleteFile(); }
    };
} // namespace

TEST_F (EditorSettings, LivesInTheMakersFolderUnderTheApplicationData)
{
    const auto file = settingsFile();
    EXPECT_EQ (file.getFileName(), "MoonfoldSpace.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Tessaly");
    EXPECT_TRUE (file.isAChildOf (testsupport::temporaryHome()));
}

TEST_F (EditorSettings, TheStoredScaleIsClampedAndFittedToTheDisplay)
{
    static const std::string longDigits = "1" + std::string (400, '0');
    static const std::string longExponent = "1e" + std::string (400, '9');

    struct Case { const char* stored; juce::Rectangle<int> userArea; int width, height; };
    const Case cases[] {
        { nullptr, { 0, 0, 1920, 1040 }, 960, 600 },    // no file
        { "3",     { 0, 0, 1920, 1248 }, 1920, 1200 },  // clamped to 2, which fits
        { "0.5",   { 0, 0, 1920, 1040 }, 720, 450 },    // clamped to 0.75
        { "2",     { 0, 0, 1920, 1040 }, 1440, 900 },   // 2 needs 1248 high: the largest step that fits
        { "1.1",   { 0, 0, 1920, 1040 }, 1056, 660 },   // fits, kept although not a step
        { "1.25",  { 0, 0, 1366, 728 },  960, 600 },    // 125 % needs 798 high
        { "1",     { 0, 0, 800, 500 },   720, 450 },    // nothing fits: 0.75
        // Damaged values count as missing (1).
        { "nan",   { 0, 0, 1920, 1040 }, 960, 600 },
        { "inf",   { 0, 0, 1920, 1040 }, 960, 600 },
        { "-inf",  { 0, 0, 1920, 1040 }, 960, 600 },
        { "1e999", { 0, 0, 1920, 1040 }, 960, 600 },
        { "abc",   { 0, 0, 1920, 1040 }, 960, 600 },
        { "1.5x",  { 0, 0, 1920, 1040 }, 960, 600 },
        { "",      { 0, 0, 1920, 1040 }, 960, 600 },
        { longDigits.c_str(),   { 0, 0, 1920, 1040 }, 960, 600 },
        { longExponent.c_str(), { 0, 0, 1920, 1040 }, 960, 600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored != nullptr ? c.stored : "(no file)");
        settingsFile().deleteFile();

        if (c.stored != nullptr)
            writeSettingsText (settingsXml (c.stored));

        RecordingPlatform platform;
        platform.userArea = c.userArea;
        MFRVProcessor processor;
        VantelEditor editor (processor, platform);

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
    }
}

TEST_F (EditorSettings, ConstructionStoresNothingEvenWhenTheScaleWasLowered)
{
    writeSettingsText (settingsXml ("2"));
    const auto before = settingsFile().loadFileAsString();

    {
        EditorFixture f (EditorFixture::Settings::keep);
        EXPECT_EQ (f.editor->getWidth(), 1440);
    }

    EXPECT_EQ (settingsFile().loadFileAsString(), before);
}

TEST_F (EditorSettings, ResizingStoresTheScaleToAThousandthAndSavesOnClose)
{
    EditorFixture f;
    f.editor->setSize (1000, 625);

    auto* settings = f.editor->getSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getValue ("windowScale"), "1.042");   // the double 1.042, not the float's digits
    EXPECT_TRUE (settings->needsToBeSaved());                   // saved by its own timer, 400 ms later

    // Within 0.004 of the stored value: nothing changes.
    f.editor->setSize (1002, 626);
    EXPECT_EQ (settings->getValue ("windowScale"), "1.042");

    f.editor.reset();

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    const auto* value = xml->getChildByAttribute ("name", "windowScale");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "1.042");

    // The next window opens at the stored scale.
    f.reopen();
    EXPECT_EQ (f.editor->getWidth(), 1000);
}

TEST_F (EditorSettings, ADamagedStoredValueIsReplacedByTheNextResize)
{
    // A stored NaN compares unequal to everything; it must not block storing.
    writeSettingsText (settingsXml ("nan"));

    EditorFixture f (EditorFixture::Settings::keep);
    EXPECT_EQ (f.editor->getWidth(), 960);

    f.editor->setSize (1200, 750);
    EXPECT_EQ (f.editor->getSettings()->getValue ("windowScale"), "1.25");
}

TEST_F (EditorSettings, StoreWindowScaleRules)
{
    auto settings = openSettingsFile ("MoonfoldSpace");

    storeWindowScale (nullptr, 1.5f);   // no file: nothing, no crash

    storeWindowScale (settings.get(), 1.0f);
    EXPECT_EQ (settings->getValue ("windowScale"), "1.0");

    storeWindowScale (settings.get(), 1.0035f);   // within 0.004
    EXPECT_EQ (settings->getValue ("windowScale"), "1.0");

    storeWindowScale (settings.get(), 1.0416667f);
    EXPECT_EQ (settings->getValue ("windowScale"), "1.042");

    storeWindowScale (settings.get(), 1.4995f);   // half a thousandth rounds away from zero
    EXPECT_EQ (settings->getValue ("windowScale"), "1.5");

    storeWindowScale (settings.get(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (settings->getValue ("windowScale"), "1.5");
}

TEST_F (EditorSettings, AFileThatFailsTheXmlGuardIsNeverParsed)
{
    // A DOCTYPE would let JUCE's parser read other files; deep nesting would
    // overflow its stack. Either way the file is removed and the settings start empty.
    const juce::String doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES [<!ENTITY s \"2\">]>\n"
                                 "<PROPERTIES><VALUE name=\"windowScale\" val=\"&s;\"/></PROPERTIES>\n";
    const auto deep = juce::String ("<PROPERTIES>") + juce::String::repeatedString ("<A>", 100000);

    for (const auto& text : { doctype, deep, juce::String ("not xml at all") })
    {
        writeSettingsText (text);

        EditorFixture f (EditorFixture::Settings::keep);
        EXPECT_EQ (f.editor->getWidth(), 960);
        ASSERT_NE (f.editor->getSettings(), nullptr);
        EXPECT_FALSE (f.editor->getSettings()->containsKey ("windowScale"));
        EXPECT_FALSE (settingsFile().existsAsFile());
    }
}

TEST_F (EditorSettings, OnlyAReadableScaleIsKeptSoSavingNeverParsesTheFilesText)
{
    // JUCE's saving runs every value through its own parser to see whether it is
    // XML. Values from the file, escaped so that the guard sees plain text, would
    // then hang it (an instruction followed by text) or overflow its stack.
    const auto deepMarkup = juce::String::repeatedString ("&lt;a&gt;", 100000);

    struct Case { const char* what; juce::String values; bool scaleKept; };
    const Case cases[] {
        { "instruction in another key", "<VALUE name=\"theme\" val=\"&lt;a&gt;&lt;?x?&gt;text&lt;/a&gt;\"/>"
                                        "<VALUE name=\"windowScale\" val=\"1.25\"/>", true },
        { "instruction as the scale",   "<VALUE name=\"windowScale\" val=\"&lt;a&gt;&lt;?x?&gt;text&lt;/a&gt;\"/>", false },
        { "deep markup as the scale",   "<VALUE name=\"windowScale\" val=\"" + deepMarkup + "\"/>", false },
        { "element as the scale",       "<VALUE name=\"windowScale\"><a/></VALUE>", false },
        { "other key, readable scale",  "<VALUE name=\"other\" val=\"1\"/><VALUE name=\"windowScale\" val=\" 1.25 \"/>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeSettingsText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + c.values + "</PROPERTIES>\n");

        {
            auto settings = openSettingsFile ("MoonfoldSpace");
            ASSERT_NE (settings, nullptr);
            EXPECT_EQ (settings->getAllProperties().getAllKeys().joinIntoString (","), c.scaleKept ? "windowScale" : "");
            EXPECT_FLOAT_EQ (readWindowScale (settings.get()), c.scaleKept ? 1.25f : 1.0f);
            EXPECT_TRUE (settings->save());
        }

        const auto reopened = openSettingsFile ("MoonfoldSpace");
        ASSERT_NE (reopened, nullptr);
        EXPECT_FLOAT_EQ (readWindowScale (reopened.get()), c.scaleKept ? 1.25f : 1.0f);
    }
}

TEST_F (EditorSettings, AFileThatCannotBeReadIsLeftAloneWithItsScale)
{
    // Another program may hold the file for a moment (on Windows a read then
    // fails); only a file that was read and refused by the guard is removed.
    writeSettingsText (settingsXml ("1.25"));
    const auto before = settingsFile().loadFileAsString();

    const auto failingRead = [] (const juce::File&, juce::MemoryBlock&) { return false; };
    EXPECT_EQ (openSettingsFile ("MoonfoldSpace", failingRead), nullptr);

    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (settingsFile().loadFileAsString(), before);

    // Readable again: the next window opens at the stored scale.
    const auto reopened = openSettingsFile ("MoonfoldSpace");
    ASSERT_NE (reopened, nullptr);
    EXPECT_FLOAT_EQ (readWindowScale (reopened.get()), 1.25f);
}

TEST_F (EditorSettings, AFolderInTheFilesPlaceIsLeftAloneAndNothingIsStored)
{
    // A folder cannot be read as the file, whoever runs the tests (root reads
    // files whatever their permissions).
    const auto folder = settingsFile();
    ASSERT_TRUE (folder.createDirectory());

    {
        EditorFixture f (EditorFixture::Settings::keep);
        EXPECT_EQ (f.editor->getSettings(), nullptr);
        EXPECT_EQ (f.editor->getWidth(), 960);
        f.editor->setSize (1200, 750);   // no settings: nothing stored, no crash
    }

    EXPECT_TRUE (folder.isDirectory());
    folder.deleteRecursively();
}

TEST_F (EditorSettings, AFileThatIsNotUtf8IsRemovedAndNotReadAsAnotherEncoding)
{
    // Read as text, the byte 0xC7 would be the Latin letter; JUCE's parser reads it
    // as UTF-8, gets a control character and writes it back as "&#7;", which makes
    // the saved file unreadable, so the next window lost the stored scale.
    const char bytes[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                         "<VALUE name=\"note\" val=\"0.\xc7" "5\"/><VALUE name=\"windowScale\" val=\"1.25\"/>"
                         "</PROPERTIES>\n";
    auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    {
        auto settings = openSettingsFile ("MoonfoldSpace");
        ASSERT_NE (settings, nullptr);
        EXPECT_FALSE (file.existsAsFile());
        EXPECT_FLOAT_EQ (readWindowScale (settings.get()), 1.0f);
        storeWindowScale (settings.get(), 1.5f);
        EXPECT_TRUE (settings->save());
    }

    const auto reopened = openSettingsFile ("MoonfoldSpace");
    ASSERT_NE (reopened, nullptr);
    EXPECT_FLOAT_EQ (readWindowScale (reopened.get()), 1.5f);
}

TEST (EditorWindowSize, FitRules)
{
    EXPECT_TRUE (scaleFitsDisplay (1.0f, { 0, 0, 960, 648 }));
    EXPECT_FALSE (scaleFitsDisplay (1.0f, { 0, 0, 960, 647 }));
    EXPECT_FALSE (scaleFitsDisplay (1.0f, { 0, 0, 959, 1000 }));

    EXPECT_FLOAT_EQ (fitScaleToArea (1.1f, { 0, 0, 1920, 1040 }), 1.1f);
    EXPECT_FLOAT_EQ (fitScaleToArea (2.0f, { 0, 0, 1920, 1040 }), 1.5f);
    EXPECT_FLOAT_EQ (fitScaleToArea (1.3f, { 0, 0, 1366, 728 }), 1.0f);
    EXPECT_FLOAT_EQ (fitScaleToArea (1.0f, { 0, 0, 100, 100 }), 0.75f);

    // Without a display the work area is taken as 1920 x 1040.
    const auto area = displayUserArea ({});
    EXPECT_GT (area.getWidth(), 0);
}

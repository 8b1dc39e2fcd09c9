// A picture of the whole window, drawn without a display and written under the
// build folder, checked at a few points.
#include "editor/VantelEditor.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

namespace
{
    juce::File screenshotFolder()
    {
        // The test binary lives in <build>/tests.
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
            .getParentDirectory().getParentDirectory().getChildFile ("screenshots");
    }

    void writePng (const juce::Image& image, const juce::String& name)
    {
        auto folder = screenshotFolder();
        folder.createDirectory();
        auto file = folder.getChildFile (name);
        file.deleteFile();

        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
} // namespace

TEST (EditorSnapshot, WholeWindowAtOneAndTwoTimes)
{
    editortest::EditorFixture f;

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, scale);
        writePng (image, "editor-window-" + juce::String (juce::roundToInt (scale)) + "x.png");

        ASSERT_EQ (image.getWidth(), juce::roundToInt (960 * scale));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (600 * scale));
    }
}

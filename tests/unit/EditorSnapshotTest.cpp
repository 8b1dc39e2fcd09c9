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

    int brightness (juce::Colour c)
    {
        return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    }

    ::testing::AssertionResult isNear (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto off = juce::jmax (std::abs (actual.getRed() - expected.getRed()),
                                     std::abs (actual.getGreen() - expected.getGreen()),
                                     std::abs (actual.getBlue() - expected.getBlue()));

        if (off <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "got " << actual.toDisplayString (false)
                                             << ", expected " << expected.toDisplayString (false);
    }
} // namespace

TEST (EditorSnapshot, WholeWindowAtOneAndTwoTimes)
{
    editortest::EditorFixture f;

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, scale);
        writePng (image, "editor-window-" + juce::String (juce::roundToInt (scale)) + "x.png");

        ASSERT_EQ (image.getWidth(), juce::roundToInt (960 * scale));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (600 * scale));

        const auto at = [&] (int x, int y)
        {
            return image.getPixelAt (juce::roundToInt (static_cast<float> (x) * scale),
                                     juce::roundToInt (static_cast<float> (y) * scale));
        };

        // Header and footer bands between their controls are black.
        EXPECT_TRUE (isNear (at (620, 20), juce::Colours::black));
        EXPECT_TRUE (isNear (at (700, 575), juce::Colours::black));

        // Slot A is live: its key is lit, B's is dark.
        EXPECT_GT (brightness (at (697, 12)), 200);
        EXPECT_LT (brightness (at (727, 12)), 80);

        // The Engage key shows the effect engaged: a light disc.
        EXPECT_GT (brightness (at (919, 572)), 180);

        // Sync is on by default, Freeze off: the Sync pill is tinted, Freeze's dark.
        EXPECT_GT (at (500, 572).getBlue(), at (420, 572).getBlue() + 20);
    }
}

TEST (EditorSnapshot, NoticesOverTheWindow)
{
    editortest::EditorFixture f;
    f.editor->getNoticesOverlay().show();

    const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f);
    writePng (image, "editor-notices-1x.png");

    // The card in the panel colour; the window around it dimmed.
    EXPECT_TRUE (isNear (image.getPixelAt (130, 570), vantel::palette().panel));
    EXPECT_LT (brightness (image.getPixelAt (919, 572)), 120);
}

TEST (EditorSnapshot, PlayingWhileLearning)
{
    editortest::EditorFixture f;
    auto& editor = *f.editor;
    const auto idle = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    // Sound at the input and output, and MIDI learn waiting for the decay knob.
    editor.onMidiLearnMenuResult (VantelEditor::learnId, "decay");

    for (int i = 0; i < 4; ++i)
    {
        auto& meters = f.processor.engine.meters;
        meters.inputPeak[0] = 0.7f;
        meters.inputPeak[1] = 0.5f;
        meters.outputPeak[0] = 0.4f;
        meters.outputPeak[1] = 0.3f;
        meters.wetRms = 0.2f;
        f.platform.nowMs += 33.0;
        editor.timerCallback();
    }

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    writePng (image, "editor-playing-learning-1x.png");

    // The meters light up; the decay knob wears its learning ring.
    const auto sumOf = [] (const juce::Image& picture, juce::Rectangle<int> area)
    {
        juce::int64 sum = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += brightness (picture.getPixelAt (x, y));

        return sum;
    };

    const juce::Rectangle<int> inputLeds { 30, 562, 74, 14 }, decayKnob { 702, 210, 180, 180 };
    EXPECT_GT (sumOf (image, inputLeds), sumOf (idle, inputLeds) + 1000);
    EXPECT_NE (sumOf (image, decayKnob), sumOf (idle, decayKnob));
    EXPECT_TRUE (editor.getKnobs()[1]->learning);
}

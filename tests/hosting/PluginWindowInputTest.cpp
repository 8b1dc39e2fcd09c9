// The plug-in's window under real pointer and key events from the X server: where
// the keyboard focus goes after a click, and that the window's shortcuts reach it.
// Skipped when Xvfb is not installed.
#include "HostFixture.h"
#include "PluginWindow.h"
#include "WindowInput.h"
#include "XvfbServer.h"

#include <array>
#include <map>
#include <memory>

using halvornhost::PluginWindow;
using halvornhost::WindowInput;

namespace
{
constexpr std::array<const char*, 7> knobParameters { "Size", "Decay", "Drift", "Shimmer", "Tone", "Mix", "Duck" };

class PluginWindowInput : public hostingtest::WindowFixture
{
protected:
    void SetUp() override
    {
        hostingtest::WindowFixture::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        window = std::make_unique<PluginWindow> (*host.getInstance());
        const auto opened = window->open();
        ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();

        input = std::make_unique<WindowInput> (*window);
        ASSERT_TRUE (input->getStatus().wasOk()) << input->getStatus().getErrorMessage();
    }

    void TearDown() override
    {
        input.reset();
        window.reset();
    }

    /** The editor point of a point in design units (the window is 960 units wide). */
    juce::Point<float> at (float x, float y) const
    {
        const auto scale = (float) window->getBounds().getWidth() / 960.0f;
        return { x * scale, y * scale };
    }

    std::map<juce::String, float> knobValues()
    {
        std::map<juce::String, float> values;

        for (const auto* name : knobParameters)
            values[name] = parameter (name).getValue();

        return values;
    }

    void click (juce::Point<float> point)
    {
        const auto result = input->click (point);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Past the double-click time, so the next click is a click of its own.
        WindowInput::pumpMessages (500);
    }

    void press (const juce::KeyPress& key)
    {
        const auto result = input->pressKey (key);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    std::unique_ptr<PluginWindow> window;
    std::unique_ptr<WindowInput> input;
};
} // namespace

TEST_F (PluginWindowInput, AClickOnAnythingButAKnobLeavesTheArrowKeysToNoKnob)
{
    struct Spot { const char* what; float x, y; };
    const Spot spots[] {
        { "the Freeze switch", 392.0f, 572.0f },
        { "the A key", 705.0f, 20.0f },
        { "the scene's background", 480.0f, 300.0f },
        { "the input meter", 64.0f, 572.0f },
        { "the footer's background", 620.0f, 572.0f },
    };

    // First with no knob chosen yet, then with the Drift knob clicked before: JUCE
    // handed the refused focus to the first knob, or kept it on the last one.
    for (const bool knobFirst : { false, true })
    for (const auto& spot : spots)
    {
        SCOPED_TRACE (juce::String (spot.what) + (knobFirst ? ", after a click on Drift" : ""));

        if (knobFirst)
            click (at (168.0f, 478.0f));

        click (at (spot.x, spot.y));
        const auto before = knobValues();

        press (juce::KeyPress (juce::KeyPress::rightKey));
        press (juce::KeyPress (juce::KeyPress::rightKey));
        press (juce::KeyPress (juce::KeyPress::upKey));
        WindowInput::pumpMessages (100);

        EXPECT_EQ (knobValues(), before) << "an arrow key moved a knob nobody chose";
    }

    // A knob that is clicked does take the arrow keys (so the keys above did reach
    // the window).
    click (at (168.0f, 478.0f));
    const auto drift = parameter ("Drift").getValue();
    press (juce::KeyPress (juce::KeyPress::rightKey));
    press (juce::KeyPress (juce::KeyPress::rightKey));
    WindowInput::pumpMessages (100);
    EXPECT_GT (parameter ("Drift").getValue(), drift);

    // Tab still leads from the window to a knob.
    click (at (480.0f, 300.0f));
    const auto beforeTab = knobValues();
    press (juce::KeyPress (juce::KeyPress::tabKey));
    press (juce::KeyPress (juce::KeyPress::rightKey));
    WindowInput::pumpMessages (100);

    int moved = 0;

    for (const auto& [name, value] : knobValues())
        moved += value != beforeTab.at (name) ? 1 : 0;

    EXPECT_EQ (moved, 1) << "Tab and Right should move the knob that Tab reached";
}

TEST_F (PluginWindowInput, TheShortcutsStillReachTheWindowAfterAClickOnASwitch)
{
    auto& freeze = parameter ("Freeze");
    ASSERT_LT (freeze.getValue(), 0.5f);

    click (at (392.0f, 572.0f));
    EXPECT_GT (freeze.getValue(), 0.5f) << "the click did not reach the Freeze switch";

    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_LT (freeze.getValue(), 0.5f) << "Ctrl+Z did not undo";

    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_GT (freeze.getValue(), 0.5f) << "Ctrl+Shift+Z did not redo";

    // With the focus in another program the keys are not the window's; a click on
    // the background brings them back.
    ASSERT_TRUE (input->takeFocusAway().wasOk());
    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_GT (freeze.getValue(), 0.5f) << "a key reached a window without the focus";

    click (at (480.0f, 300.0f));
    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_LT (freeze.getValue(), 0.5f) << "Ctrl+Z did not undo after a click on the background";
}


// The fixture of the window input tests: the built VST3's window opened in a
// top-level window under Xvfb, real pointer and key events through XTest, and a
// recorder of the change gestures the host sees on a parameter.
#pragma once

#include "HostFixture.h"
#include "PluginWindow.h"
#include "WindowInput.h"
#include "XvfbServer.h"

#include <array>
#include <map>
#include <memory>

namespace hostingtest
{
using halvornhost::PluginWindow;
using halvornhost::WindowInput;

constexpr std::array<const char*, 7> knobParameters { "Size", "Decay", "Drift", "Shimmer", "Tone", "Mix", "Duck" };

class PluginWindowInput : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();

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

/** Watches the change gestures the host sees on one parameter: how many began,
    how many ended, and how deep they ever nested. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessorParameter& parameterToWatch)
        : watched (parameterToWatch)
    {
        watched.addListener (this);
    }

    ~GestureRecorder() override
    {
        watched.removeListener (this);
    }

    int begins = 0, ends = 0, deepest = 0;

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            ++begins;
        else
            ++ends;

        deepest = juce::jmax (deepest, begins - ends);
    }

    juce::AudioProcessorParameter& watched;
};

/** Types a text into whatever has the keyboard focus, a key at a time. */
inline void typeText (WindowInput& input, const juce::String& text)
{
    for (auto character : text)
        ASSERT_TRUE (input.pressKey (juce::KeyPress ((int) character)).wasOk());
}
} // namespace hostingtest

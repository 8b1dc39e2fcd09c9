// The fixture of the window input tests: the built VST3's window opened in a
// top-level window under Xvfb, real pointer and key events through XTest, and
// recorders of the change gestures the host sees on one parameter or on all.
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

/** Watches the change gestures the host sees on every parameter of the instance,
    as a log such as "+Drift -Drift +Tone -Tone", and counts every begin that came
    while any gesture (on any parameter) was still open. Make it before the window
    closes and read it after, to see that nothing was left open. */
class WindowGestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit WindowGestureRecorder (juce::AudioProcessor& instance)
        : parameters (instance.getParameters())
    {
        for (auto* watched : parameters)
            watched->addListener (this);
    }

    ~WindowGestureRecorder() override
    {
        for (auto* watched : parameters)
            watched->removeListener (this);
    }

    /** The gestures begun and not yet ended. */
    int open() const noexcept  { return begins - ends; }

    juce::String log() const  { return events.joinIntoString (" "); }

    int begins = 0, ends = 0, nested = 0;

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        if (starting && open() > 0)
            ++nested;

        ++(starting ? begins : ends);
        const auto* changed = juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
        events.add ((starting ? "+" : "-") + (changed != nullptr ? changed->getName (32) : juce::String (index)));
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::StringArray events;
};

/** Types a text into whatever has the keyboard focus, a key at a time. */
inline void typeText (WindowInput& input, const juce::String& text)
{
    for (auto character : text)
        ASSERT_TRUE (input.pressKey (juce::KeyPress ((int) character)).wasOk());
}
} // namespace hostingtest

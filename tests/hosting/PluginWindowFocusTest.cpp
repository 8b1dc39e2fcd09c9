// Where the keys go when the plug-in's window has the X focus: the keys it does not
// use go on to the host's window, those it uses (shortcuts, a knob's keys, a value
// field's typing) stay, and keys handed in by someone else never go back; the
// click that brings the window back decides which knob has the arrow keys; and Tab
// visits only stops that show the focus. Real input through XTest; skipped when
// Xvfb is not installed.
#include "PluginWindowInputFixture.h"

#include <vector>

namespace
{
using hostingtest::PluginWindowInput;
using hostingtest::WindowInput;

class PluginWindowFocus : public PluginWindowInput
{
protected:
    /** The knobs whose values differ from those of `before`. */
    std::vector<juce::String> movedKnobs (const std::map<juce::String, float>& before)
    {
        std::vector<juce::String> moved;

        for (const auto& [name, value] : knobValues())
            if (value != before.at (name))
                moved.push_back (name);

        return moved;
    }

    juce::String describe (const juce::Array<juce::KeyPress>& keys) const
    {
        juce::StringArray texts;

        for (const auto& key : keys)
            texts.add (key.getTextDescription());

        return "[" + texts.joinIntoString (", ") + "]";
    }
};

const juce::KeyPress space { ' ' };
const juce::KeyPress right { juce::KeyPress::rightKey };
const juce::KeyPress ctrlZ { 'z', juce::ModifierKeys::commandModifier, 0 };
} // namespace

TEST_F (PluginWindowFocus, KeysTheWindowDoesNotUseGoOnToTheHostsWindow)
{
    struct Case
    {
        const char* what;
        float x, y;                // where the click goes first
        juce::KeyPress key;
        bool passedOn;
    };

    const Case cases[] {
        { "Space after a click on the background", 480.0f, 300.0f, space, true },
        { "Return after a click on the background", 480.0f, 300.0f, juce::KeyPress (juce::KeyPress::returnKey), true },
        { "Ctrl+S after a click on the background", 480.0f, 300.0f, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0), true },
        { "Escape with no MIDI learn", 480.0f, 300.0f, juce::KeyPress (juce::KeyPress::escapeKey), true },
        { "Space after a click on the Freeze switch", 392.0f, 572.0f, space, true },
        { "Space on a knob", 168.0f, 478.0f, space, true },
        { "Ctrl+Z (undo)", 480.0f, 300.0f, ctrlZ, false },
        { "Ctrl+Y (redo)", 480.0f, 300.0f, juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0), false },
        { "Right on a knob", 168.0f, 478.0f, right, false },
        { "Tab (to the next knob)", 480.0f, 300.0f, juce::KeyPress (juce::KeyPress::tabKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        click (at (c.x, c.y));
        window->clearReceivedKeys();

        press (c.key);
        WindowInput::pumpMessages (100);

        EXPECT_TRUE (input->isFocusInPluginView()) << "the X focus left the plug-in's window";
        const auto received = window->getReceivedKeys();

        if (c.passedOn)
        {
            ASSERT_EQ (received.presses.size(), 1) << describe (received.presses);
            EXPECT_EQ (received.presses[0].getKeyCode(), c.key.getKeyCode()) << describe (received.presses);
            EXPECT_EQ (received.presses[0].getModifiers().isCtrlDown(), c.key.getModifiers().isCtrlDown());
            EXPECT_EQ (received.releases, 1) << "the key's release did not follow it";
        }
        else
        {
            EXPECT_TRUE (received.presses.isEmpty()) << "a key the window used reached the host: " << describe (received.presses);
            EXPECT_EQ (received.releases, 0) << "the release of a key the window used reached the host";
        }
    }

    // The typing in a knob's value field, a space and Return among it, stays there.
    SCOPED_TRACE ("typing into Tone's value field");
    click (at (480.0f, 300.0f));
    ASSERT_TRUE (input->click (at (480.0f, 478.0f), juce::ModifierKeys::leftButtonModifier
                                                         | juce::ModifierKeys::commandModifier).wasOk());
    WindowInput::pumpMessages (200);
    window->clearReceivedKeys();

    hostingtest::typeText (*input, "25 ");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    WindowInput::pumpMessages (100);

    EXPECT_NEAR (parameter ("Tone").getValue(), 0.25f, 1.0e-6f) << "the text did not reach the field";
    EXPECT_TRUE (window->getReceivedKeys().presses.isEmpty()) << describe (window->getReceivedKeys().presses);
    EXPECT_EQ (window->getReceivedKeys().releases, 0);
}

TEST_F (PluginWindowFocus, AKeyHandedInToThePluginIsNeverSentBack)
{
    // A host may pass keys on to the plug-in's window as synthetic events; one the
    // window leaves unused must not go back, or the two would send it round and round.
    click (at (168.0f, 478.0f));
    const auto drift = parameter ("Drift").getValue();
    window->clearReceivedKeys();

    ASSERT_TRUE (input->sendKeyIntoFocus (right).wasOk());
    ASSERT_TRUE (input->sendKeyIntoFocus (space).wasOk());
    WindowInput::pumpMessages (200);

    EXPECT_GT (parameter ("Drift").getValue(), drift) << "the handed-in keys did not reach the plug-in";
    EXPECT_TRUE (window->getReceivedKeys().presses.isEmpty()) << describe (window->getReceivedKeys().presses);
    EXPECT_EQ (window->getReceivedKeys().releases, 0);
}

TEST_F (PluginWindowFocus, TheClickThatBringsTheWindowBackDecidesWhichKnobHasTheKeys)
{
    struct Case { const char* what; float x, y; const char* knob; };
    const Case cases[] {
        { "the background", 480.0f, 300.0f, nullptr },
        { "the Freeze switch", 392.0f, 572.0f, nullptr },
        { "the A key", 705.0f, 20.0f, nullptr },
        { "the Shimmer knob", 792.0f, 478.0f, "Shimmer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("coming back by a click on ") + c.what);

        // Drift has the keys; then the user works in another program.
        click (at (168.0f, 478.0f));
        ASSERT_TRUE (input->takeFocusAway().wasOk());
        WindowInput::pumpMessages (100);

        click (at (c.x, c.y));
        const auto before = knobValues();
        press (right);
        press (right);
        WindowInput::pumpMessages (100);

        const auto moved = movedKnobs (before);

        if (c.knob == nullptr)
            EXPECT_TRUE (moved.empty()) << "moved: " << juce::StringArray (moved.data(), (int) moved.size()).joinIntoString (", ");
        else
            EXPECT_EQ (moved, std::vector<juce::String> { c.knob });
    }
}

TEST_F (PluginWindowFocus, TabGoesRoundTheKnobsWithNoStopThatShowsNoFocus)
{
    click (at (480.0f, 300.0f));

    // Each stop takes a Right, so the knob that moves is the stop.
    std::vector<juce::String> stops;

    for (int i = 0; i < 8; ++i)
    {
        const auto before = knobValues();
        press (juce::KeyPress (juce::KeyPress::tabKey));
        press (right);
        WindowInput::pumpMessages (50);

        const auto moved = movedKnobs (before);
        stops.push_back (moved.size() == 1 ? moved.front() : juce::String ("(no knob)"));
    }

    const std::vector<juce::String> expected { "Size", "Decay", "Drift", "Tone", "Shimmer", "Mix", "Duck", "Size" };
    EXPECT_EQ (stops, expected);

    // And backwards from the first knob to the last.
    const auto before = knobValues();
    press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    press (right);
    WindowInput::pumpMessages (50);
    EXPECT_EQ (movedKnobs (before), std::vector<juce::String> { "Duck" });
}

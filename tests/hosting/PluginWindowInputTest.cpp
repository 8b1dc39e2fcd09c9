// The plug-in's window under real pointer and key events from the X server: where
// the keyboard focus goes after a click, that the window's shortcuts reach it, the
// knobs' value fields (opened into a window without the focus, confirmed unchanged,
// left open while the knob is dragged, closed by the wheel or a key), runs of arrow
// keys as undo steps (a held key's repeats among them), one change gesture open at
// a time across the window, and a drag cut short by the window closing.
// Skipped when Xvfb is not installed.
#include "PluginWindowInputFixture.h"

using hostingtest::GestureRecorder;
using hostingtest::PluginWindowInput;
using hostingtest::WindowGestureRecorder;
using hostingtest::WindowInput;
using hostingtest::knobParameters;
using hostingtest::typeText;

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



TEST_F (PluginWindowInput, AValueFieldOpenedIntoAWindowWithoutTheFocusWaitsForItsText)
{
    // The window's focus-in arrives after the Ctrl-click that opens the field; the
    // field must stay open for typing and commit nothing by itself. Tone shows a
    // frequency, so a commit of its own text would also show as a jump.
    auto& tone = parameter ("Tone");
    const auto before = tone.getValue();

    // The focus was in the window before, on a knob or on the window itself, and
    // then the user worked in another program.
    click (at (480.0f, 478.0f));
    click (at (480.0f, 300.0f));
    const GestureRecorder gestures (tone);
    ASSERT_TRUE (input->takeFocusAway().wasOk());
    ASSERT_TRUE (input->click (at (480.0f, 478.0f), juce::ModifierKeys::leftButtonModifier
                                                         | juce::ModifierKeys::commandModifier).wasOk());
    WindowInput::pumpMessages (400);

    EXPECT_EQ (tone.getValue(), before) << "opening the field set a value";
    EXPECT_EQ (gestures.begins, 0) << "opening the field made a change gesture";

    typeText (*input, "25");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    WindowInput::pumpMessages (100);

    EXPECT_NEAR (tone.getValue(), 0.25f, 1.0e-6f) << "the typed text did not reach the open field";
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (PluginWindowInput, AValueFieldConfirmedUnchangedLeavesTheValueAndTheUndoHistory)
{
    // Decay's text is rounded for display, so committing it would move the value.
    struct Case { const char* name; float x, y; };
    const Case knobs[] { { "Decay", 792.0f, 300.0f }, { "Tone", 480.0f, 478.0f } };

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.name);
        auto& watched = parameter (knob.name);
        setText (knob.name, juce::String (knob.name) == "Decay" ? "11.37 s" : "6.23 kHz");
        const auto before = watched.getValue();
        const GestureRecorder gestures (watched);

        click (at (480.0f, 300.0f));
        ASSERT_TRUE (input->click (at (knob.x, knob.y), juce::ModifierKeys::leftButtonModifier
                                                             | juce::ModifierKeys::commandModifier).wasOk());
        WindowInput::pumpMessages (200);
        press (juce::KeyPress (juce::KeyPress::returnKey));
        WindowInput::pumpMessages (100);

        EXPECT_EQ (watched.getValue(), before);
        EXPECT_EQ (gestures.begins, 0) << "an unchanged text made a change gesture";
    }
}

TEST_F (PluginWindowInput, DraggingAKnobWhoseFieldIsOpenMakesOneGestureAtATime)
{
    // A value between two of its texts, so that the field's text is not the value.
    setText ("Size", "42.37");
    auto& size = parameter ("Size");
    const auto before = size.getValue();
    const GestureRecorder gestures (size);

    click (at (480.0f, 300.0f));
    ASSERT_TRUE (input->click (at (168.0f, 300.0f), juce::ModifierKeys::leftButtonModifier
                                                         | juce::ModifierKeys::commandModifier).wasOk());
    WindowInput::pumpMessages (200);

    // Press on the knob below its field and drag upwards.
    ASSERT_TRUE (input->drag (at (168.0f, 340.0f), at (168.0f, 280.0f), 12).wasOk());
    WindowInput::pumpMessages (200);

    EXPECT_GT (size.getValue(), before) << "the drag did not move the knob";
    EXPECT_EQ (gestures.deepest, 1) << "a change gesture began inside another";
    EXPECT_EQ (gestures.begins, gestures.ends);
}

TEST_F (PluginWindowInput, ARunOfArrowKeysIsOneUndoStep)
{
    auto& drift = parameter ("Drift");
    const auto original = drift.getValue();
    const GestureRecorder gestures (drift);

    ASSERT_TRUE (input->drag (at (168.0f, 478.0f), at (168.0f, 448.0f), 6).wasOk());
    WindowInput::pumpMessages (200);
    const auto dragged = drift.getValue();
    ASSERT_GT (dragged, original) << "the drag did not move Drift";

    for (int i = 0; i < 3; ++i)
        press (juce::KeyPress (juce::KeyPress::upKey));

    WindowInput::pumpMessages (900);   // past the run's end
    EXPECT_GT (drift.getValue(), dragged);
    EXPECT_EQ (gestures.begins, 2) << "the drag and the run of keys are a gesture each";
    EXPECT_EQ (gestures.ends, 2);

    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_EQ (drift.getValue(), dragged) << "Ctrl+Z did not undo just the arrow keys";

    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_EQ (drift.getValue(), original);
}

namespace
{
const juce::KeyPress rightKey (juce::KeyPress::rightKey);
const juce::KeyPress upKey (juce::KeyPress::upKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST_F (PluginWindowInput, OneChangeGestureIsOpenAtATime)
{
    // Each way in which the host saw a gesture begin inside another one: a run of
    // arrow keys stays open 650 ms after its last key, a drag until the button is up.
    const struct { const char* name; std::function<void()> act; } cases[] {
        { "an arrow key during a drag", [&]
          {
              ASSERT_TRUE (input->moveTo (at (168.0f, 478.0f)).wasOk());
              ASSERT_TRUE (input->pressButtons (leftButton).wasOk());
              ASSERT_TRUE (input->moveTo (at (168.0f, 468.0f)).wasOk());
              press (rightKey);
              ASSERT_TRUE (input->moveTo (at (168.0f, 458.0f)).wasOk());
              ASSERT_TRUE (input->releaseButtons (leftButton).wasOk());
          } },
        { "a held arrow key, then a press on the knob", [&]
          {
              click (at (168.0f, 478.0f));
              ASSERT_TRUE (input->holdKey (rightKey).wasOk());
              WindowInput::pumpMessages (800);   // the server's repeats have begun
              ASSERT_TRUE (input->pressButtons (leftButton).wasOk());
              ASSERT_TRUE (input->moveTo (at (168.0f, 468.0f)).wasOk());
              WindowInput::pumpMessages (200);   // repeats while the button is held
              ASSERT_TRUE (input->releaseKey (rightKey).wasOk());
              ASSERT_TRUE (input->releaseButtons (leftButton).wasOk());
          } },
        { "the wheel on another knob just after an arrow key", [&]
          {
              click (at (168.0f, 478.0f));
              press (rightKey);
              ASSERT_TRUE (input->turnWheel (at (480.0f, 478.0f), 1).wasOk());
          } },
        { "Return during a drag, and Return again", [&]
          {
              ASSERT_TRUE (input->moveTo (at (168.0f, 300.0f)).wasOk());
              ASSERT_TRUE (input->pressButtons (leftButton).wasOk());
              ASSERT_TRUE (input->moveTo (at (168.0f, 290.0f)).wasOk());
              press (returnKey);
              typeText (*input, "25");
              press (returnKey);
              ASSERT_TRUE (input->moveTo (at (168.0f, 280.0f)).wasOk());
              ASSERT_TRUE (input->releaseButtons (leftButton).wasOk());
          } },
        { "Ctrl+Z and Ctrl+Y during a drag", [&]
          {
              ASSERT_TRUE (input->moveTo (at (168.0f, 478.0f)).wasOk());
              ASSERT_TRUE (input->pressButtons (leftButton).wasOk());
              ASSERT_TRUE (input->moveTo (at (168.0f, 468.0f)).wasOk());
              press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
              press (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0));
              ASSERT_TRUE (input->moveTo (at (168.0f, 458.0f)).wasOk());
              ASSERT_TRUE (input->releaseButtons (leftButton).wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const WindowGestureRecorder gestures (*host.getInstance());

        c.act();
        WindowInput::pumpMessages (900);   // past the end of any run of keys

        EXPECT_GT (gestures.begins, 0) << "the input made no change";
        EXPECT_EQ (gestures.nested, 0) << "a gesture began inside another: " << gestures.log();
        EXPECT_EQ (gestures.open(), 0) << gestures.log();
    }
}

TEST_F (PluginWindowInput, AHeldArrowKeyIsOneUndoStep)
{
    auto& drift = parameter ("Drift");
    click (at (168.0f, 478.0f));
    const auto before = drift.getValue();
    const GestureRecorder gestures (drift);

    // Past the server's first repeat (660 ms after the press), then let go.
    ASSERT_TRUE (input->holdKey (upKey).wasOk());
    WindowInput::pumpMessages (1200);
    ASSERT_TRUE (input->releaseKey (upKey).wasOk());
    WindowInput::pumpMessages (900);

    ASSERT_GT (drift.getValue(), before + 0.05f) << "the key did not repeat";
    EXPECT_EQ (gestures.begins, 1) << "the hold is one gesture";
    EXPECT_EQ (gestures.ends, 1);

    press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    WindowInput::pumpMessages (100);
    EXPECT_EQ (drift.getValue(), before) << "Ctrl+Z did not undo the whole hold";
}

TEST_F (PluginWindowInput, ClosingTheWindowDuringADragEndsItsGesture)
{
    const WindowGestureRecorder gestures (*host.getInstance());

    ASSERT_TRUE (input->moveTo (at (168.0f, 478.0f)).wasOk());
    ASSERT_TRUE (input->pressButtons (leftButton).wasOk());
    ASSERT_TRUE (input->moveTo (at (168.0f, 458.0f)).wasOk());
    ASSERT_EQ (gestures.open(), 1) << "the drag did not begin: " << gestures.log();

    // The host closes the window (and deletes the editor) with the button held.
    window->close();
    WindowInput::pumpMessages (100);
    EXPECT_EQ (gestures.open(), 0) << "the host was left inside a gesture: " << gestures.log();
    EXPECT_EQ (gestures.nested, 0) << gestures.log();

    // Let go of the button in a window of its own again, for what comes after.
    ASSERT_TRUE (window->open().wasOk());
    ASSERT_TRUE (input->releaseButtons (leftButton).wasOk());
}

TEST_F (PluginWindowInput, TheWheelOnAKnobClosesItsOpenValueField)
{
    auto& tone = parameter ("Tone");
    setText ("Tone", "6.23 kHz");
    const auto before = tone.getValue();

    click (at (480.0f, 300.0f));
    ASSERT_TRUE (input->click (at (480.0f, 478.0f), juce::ModifierKeys::leftButtonModifier
                                                         | juce::ModifierKeys::commandModifier).wasOk());
    WindowInput::pumpMessages (200);

    ASSERT_TRUE (input->turnWheel (at (480.0f, 478.0f), 1).wasOk());
    WindowInput::pumpMessages (200);
    const auto stepped = tone.getValue();
    EXPECT_GT (stepped, before) << "the wheel did not reach the knob";

    // A field still open (with the old text) would take this text and set it.
    typeText (*input, "25");
    press (returnKey);
    WindowInput::pumpMessages (100);
    press (juce::KeyPress (juce::KeyPress::escapeKey));
    WindowInput::pumpMessages (100);
    EXPECT_EQ (tone.getValue(), stepped) << "the field stayed open under the wheel";
}

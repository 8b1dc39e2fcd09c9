// Real pointer and key input for the plug-in's window in a PluginWindow: the events
// are made by the X server itself (its XTest extension), so they take the road a
// user's do, through the server, the plug-in's own X window and its JUCE peer,
// with the server's focus and pointer state.
#pragma once

#include "PluginWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace halvornhost
{
/** Sends pointer and key events to an open PluginWindow.

    Positions are points in the editor's logical coordinates: (0, 0) is the
    editor's top-left corner and (getWidth(), getHeight()) its far corner, so at a
    window scale s the point of a control at design units (x, y) is (x s, y s).

    Buttons and modifiers are juce::ModifierKeys flags: leftButtonModifier,
    rightButtonModifier, middleButtonModifier for the buttons, and shiftModifier,
    ctrlModifier (commandModifier on Linux), altModifier for the keys held around
    the press. Keys are juce::KeyPress values as the host side names them:
    KeyPress::rightKey, KeyPress::returnKey, KeyPress ('z', ModifierKeys::commandModifier, 0).

    Every call waits until the server has taken the event and then runs the
    message loop for `settleMilliseconds`, so the plug-in has handled it before
    the call returns. Two presses at one spot within the double-click time make
    a double click, as they would for a hand.

    A call fails (with a message) when the window is not open or the X server has
    no XTest extension. Use it on the message thread, as the window itself. */
class WindowInput
{
public:
    explicit WindowInput (PluginWindow& windowToDrive);
    ~WindowInput();

    /** Ok when events can be sent: an X display with XTest, and an open window. */
    juce::Result getStatus() const;

    /** Moves the pointer to a point of the editor; with a button held this drags. */
    juce::Result moveTo (juce::Point<float> editorPoint);

    /** Holds the modifier keys of `mods`, then presses its buttons, where the
        pointer is. */
    juce::Result pressButtons (juce::ModifierKeys mods);

    /** Releases the buttons of `mods`, then its modifier keys. */
    juce::Result releaseButtons (juce::ModifierKeys mods);

    /** Moves to the point, presses and releases there (left button by default). */
    juce::Result click (juce::Point<float> editorPoint,
                        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

    /** Presses at `from`, moves to `to` in `steps` equal moves and releases there. */
    juce::Result drag (juce::Point<float> from, juce::Point<float> to, int steps = 8,
                       juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

    /** Presses and releases the key with the key press's modifiers held. */
    juce::Result pressKey (const juce::KeyPress& key);

    /** Holds the key press's modifiers, then holds the key down. Held long enough,
        the server repeats it as a held key repeats (Xvfb: first after 660 ms, then
        every 40 ms). */
    juce::Result holdKey (const juce::KeyPress& key);

    /** Releases a key that holdKey holds, then its modifiers. */
    juce::Result releaseKey (const juce::KeyPress& key);

    /** Moves to the point and turns the wheel there by `notches` (positive: away
        from the user, up), a press and release of the wheel's button each. */
    juce::Result turnWheel (juce::Point<float> editorPoint, int notches);

    /** Gives the server's keyboard focus to nothing, as when the user works in
        another program: keys reach no window until a click focuses one again. */
    juce::Result takeFocusAway();

    /** True when the server's keyboard focus is on the plug-in's own view: a
        window inside the one that the host's window embeds it in, not the host's
        window or one of its own children. */
    bool isFocusInPluginView() const;

    /** Sends a press and a release of the key, with its modifiers, straight into
        the window that has the focus as synthetic events (XSendEvent), as a host
        that hands keys on to a plug-in does. The focus stays where it is. */
    juce::Result sendKeyIntoFocus (const juce::KeyPress& key);

    /** Runs the message loop, so the plug-in can handle and draw. */
    static void pumpMessages (int milliseconds);

    /** How long each call runs the message loop after its event. */
    int settleMilliseconds = 40;

private:
    struct Connection;

    juce::Result send (const std::function<bool()>& makeEvents);

    PluginWindow& window;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (WindowInput)
};
} // namespace halvornhost

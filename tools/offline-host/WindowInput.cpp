/*
 * Turns editor points, JUCE modifier flags and key codes into screen pixels, X button numbers and
 * keysyms, and has the X server act on them. The calls that make events go through send(), which
 * checks the status, runs the requests and then pumps the message loop. Larger gestures such as
 * click() and drag() chain the smaller calls and stop at the first failure. The server remembers
 * the pointer position and what is held down between calls, so a press lasts until its matching
 * release.
 */
#include "WindowInput.h"

#include <cstdlib>
#include <vector>

namespace halvornhost
{
/** Our own connection to the X server, through which XTest makes the events.
    Defined at the end of this file, after Xlib, whose macros (KeyPress, None,
    Bool, ...) would clash with JUCE's names above. */
struct WindowInput::Connection
{
    Connection();
    ~Connection();

    bool canSend() const noexcept;
    bool motion (int x, int y);
    bool button (unsigned int number, bool down);
    bool key (unsigned long keysym, bool down);
    bool focusNothing();
    // Counts the steps from the focused window up to ancestor: 0 when ancestor itself has the
    // focus, -1 when the focus is not at or below it.
    int focusDepthBelow (unsigned long ancestor) const;
    bool sendKeyToFocus (unsigned long keysym, unsigned int state);

    // An untyped pointer, as Xlib's Display is not declared at this point; asDisplay() casts it
    // back.
    void* display = nullptr;
    bool hasXTest = false;
};

namespace
{
    // X keysyms of the modifier keys held around a press.
    constexpr unsigned long shiftKeysym = 0xffe1, controlKeysym = 0xffe3, altKeysym = 0xffe9;

    // The order is fixed, Shift then Control then Alt, so callers can press going forwards and
    // release going backwards.
    std::vector<unsigned long> modifierKeysyms (juce::ModifierKeys mods)
    {
        std::vector<unsigned long> keysyms;

        if (mods.isShiftDown())    keysyms.push_back (shiftKeysym);
        if (mods.isCtrlDown())     keysyms.push_back (controlKeysym);
        if (mods.isAltDown())      keysyms.push_back (altKeysym);

        return keysyms;
    }

    // X numbers the buttons 1 left, 2 middle, 3 right.
    std::vector<unsigned int> buttonNumbers (juce::ModifierKeys mods)
    {
        std::vector<unsigned int> buttons;

        if (mods.isLeftButtonDown())    buttons.push_back (1);
        if (mods.isMiddleButtonDown())  buttons.push_back (2);
        if (mods.isRightButtonDown())   buttons.push_back (3);

        return buttons;
    }

    /** The X keysym of a JUCE key code, 0 when there is none. On Linux JUCE's key
        codes are X keysyms: the character itself for printable keys, and the low
        byte of the keysym plus a flag for the function-key page 0xff00 (arrows,
        Home, F1, ...); Return, Escape, Backspace and Tab keep only the low byte. */
    unsigned long keysymFor (int keyCode)
    {
        // Whatever leftKey carries above its low byte is the flag that marks function-page keys.
        // Left, with low byte 0x51, thus becomes keysym 0xff51.
        const int extendedFlag = juce::KeyPress::leftKey & ~0xff;

        if (keyCode == juce::KeyPress::returnKey || keyCode == juce::KeyPress::escapeKey
            || keyCode == juce::KeyPress::backspaceKey || keyCode == juce::KeyPress::tabKey)
            return 0xff00ul | (unsigned long) (keyCode & 0xff);

        // Were the flag zero, plain characters would match this test too, so it has to be ruled
        // out first.
        if (extendedFlag != 0 && (keyCode & ~0xff) == extendedFlag)
            return 0xff00ul | (unsigned long) (keyCode & 0xff);

        if (keyCode >= 'A' && keyCode <= 'Z')
            return (unsigned long) (keyCode - 'A' + 'a');   // the key's own symbol; Shift is a modifier

        // In this range a Latin-1 character's code is also its keysym.
        if (keyCode >= 0x20 && keyCode <= 0xff)
            return (unsigned long) keyCode;

        return 0;
    }
} // namespace

// Keeps a reference to the window, which must outlive this object. A failed connection does not
// throw; getStatus() reports it.
WindowInput::WindowInput (PluginWindow& windowToDrive)
    : window (windowToDrive),
      connection (std::make_unique<Connection>())
{
}

// Defined here because the unique_ptr can only delete a Connection whose full type is known, and
// the header merely declares it.
WindowInput::~WindowInput() = default;

// Tests in order of dependence: without a display hasXTest stays false, so asking about XTest
// first would give the wrong reason.
juce::Result WindowInput::getStatus() const
{
    if (connection->display == nullptr)
        return juce::Result::fail ("No X display could be opened for the window's input.");

    if (! connection->hasXTest)
        return juce::Result::fail ("The X server has no XTest extension, so no input can be sent to the window.");

    if (window.getEditor() == nullptr)
        return juce::Result::fail ("The plug-in's window is not open.");

    return juce::Result::ok();
}

void WindowInput::pumpMessages (int milliseconds)
{
    PluginWindow::pumpMessages (milliseconds);
}

// makeEvents runs before this returns, so the callers' lambdas may capture locals by reference.
// When it reports failure the message loop is not run, though requests made before the failing one
// may already have reached the server.
juce::Result WindowInput::send (const std::function<bool()>& makeEvents)
{
    const auto status = getStatus();

    if (status.failed())
        return status;

    if (! makeEvents())
        return juce::Result::fail ("The X server did not take the input events.");

    pumpMessages (settleMilliseconds);
    return juce::Result::ok();
}

juce::Result WindowInput::moveTo (juce::Point<float> editorPoint)
{
    auto* editor = window.getEditor();

    // The conversion below needs the editor before send() can check for it. With no editor
    // getStatus() always fails, and names the first cause.
    if (editor == nullptr)
        return getStatus();

    // The server works in physical pixels of the whole screen.
    const auto global = editor->localPointToGlobal (editorPoint);
    // Rounding comes after scaling, so on a display at scale 2 with its origin at 0 a logical
    // 100.4 becomes pixel 201, not 200.
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (global).roundToInt();

    return send ([&] { return connection->motion (physical.x, physical.y); });
}

// The keys go down before the buttons, so the button event already carries the modifiers. They
// stay held until releaseButtons() gets the same mods.
juce::Result WindowInput::pressButtons (juce::ModifierKeys mods)
{
    return send ([&]
    {
        bool ok = true;

        for (auto keysym : modifierKeysyms (mods))
            ok = connection->key (keysym, true) && ok;

        for (auto number : buttonNumbers (mods))
            ok = connection->button (number, true) && ok;

        return ok;
    });
}

// Undoes pressButtons() in exactly reversed order, so the modifiers are still held when the
// buttons come up.
juce::Result WindowInput::releaseButtons (juce::ModifierKeys mods)
{
    return send ([&]
    {
        bool ok = true;
        const auto buttons = buttonNumbers (mods);
        const auto keysyms = modifierKeysyms (mods);

        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
            ok = connection->button (*it, false) && ok;

        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            ok = connection->key (*it, false) && ok;

        return ok;
    });
}

juce::Result WindowInput::click (juce::Point<float> editorPoint, juce::ModifierKeys mods)
{
    if (auto result = moveTo (editorPoint); result.failed())
        return result;

    if (auto result = pressButtons (mods); result.failed())
        return result;

    return releaseButtons (mods);
}

// Each move goes through send() and so gets its own run of the message loop, letting the plug-in
// see a path rather than a jump. With 8 steps and 40 ms of settling that makes 11 sends, at least
// 440 ms.
juce::Result WindowInput::drag (juce::Point<float> from, juce::Point<float> to, int steps, juce::ModifierKeys mods)
{
    if (auto result = moveTo (from); result.failed())
        return result;

    if (auto result = pressButtons (mods); result.failed())
        return result;

    // Zero or negative steps become a single move, which also avoids dividing by zero.
    steps = juce::jmax (1, steps);

    // Starts at 1 because the pointer is already at `from`. From (0, 0) to (80, 40) in 8 steps,
    // the first move goes to (10, 5) and the last to `to`.
    for (int i = 1; i <= steps; ++i)
        if (auto result = moveTo (from + (to - from) * ((float) i / (float) steps)); result.failed())
            return result;

    return releaseButtons (mods);
}

// Modifiers, press and release are made in one batch, with the message loop run once at the end.
juce::Result WindowInput::pressKey (const juce::KeyPress& key)
{
    const auto keysym = keysymFor (key.getKeyCode());

    if (keysym == 0)
        return juce::Result::fail ("The key " + key.getTextDescription() + " has no X key symbol.");

    const auto mods = key.getModifiers();

    return send ([&]
    {
        const auto keysyms = modifierKeysyms (mods);
        bool ok = true;

        for (auto held : keysyms)
            ok = connection->key (held, true) && ok;

        ok = connection->key (keysym, true) && ok;
        ok = connection->key (keysym, false) && ok;

        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            ok = connection->key (*it, false) && ok;

        return ok;
    });
}

juce::Result WindowInput::holdKey (const juce::KeyPress& key)
{
    const auto keysym = keysymFor (key.getKeyCode());

    if (keysym == 0)
        return juce::Result::fail ("The key " + key.getTextDescription() + " has no X key symbol.");

    return send ([&]
    {
        bool ok = true;

        for (auto held : modifierKeysyms (key.getModifiers()))
            ok = connection->key (held, true) && ok;

        // The key is sent first and ok tested after it, so a modifier that failed does not hold it
        // back. Nothing is released here.
        return connection->key (keysym, true) && ok;
    });
}

// Pass the same key press as to holdKey(), since the modifiers to release are taken from it.
juce::Result WindowInput::releaseKey (const juce::KeyPress& key)
{
    const auto keysym = keysymFor (key.getKeyCode());

    if (keysym == 0)
        return juce::Result::fail ("The key " + key.getTextDescription() + " has no X key symbol.");

    return send ([&]
    {
        bool ok = connection->key (keysym, false);
        const auto keysyms = modifierKeysyms (key.getModifiers());

        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            ok = connection->key (*it, false) && ok;

        return ok;
    });
}

// Each notch is a send of its own: -3 makes three clicks of button 5, each followed by a settling
// time. Zero notches only move the pointer.
juce::Result WindowInput::turnWheel (juce::Point<float> editorPoint, int notches)
{
    if (auto result = moveTo (editorPoint); result.failed())
        return result;

    // X reports the wheel as buttons: 4 turns up, 5 down.
    const unsigned int wheelButton = notches > 0 ? 4u : 5u;

    for (int i = 0; i < std::abs (notches); ++i)
        if (auto result = send ([&] { return connection->button (wheelButton, true) && connection->button (wheelButton, false); });
            result.failed())
            return result;

    return juce::Result::ok();
}

juce::Result WindowInput::takeFocusAway()
{
    return send ([&] { return connection->focusNothing(); });
}

// focusDepthBelow() does not check the display itself, so canSend() has to come before it. Focus
// on the host's window counts 0, on the embedding window 1, on the view 2 or more.
bool WindowInput::isFocusInPluginView() const
{
    const auto hostWindow = window.getNativeWindow();
    // The host's window holds the window it embeds the view in, which holds the view.
    return hostWindow != 0 && connection->canSend() && connection->focusDepthBelow (hostWindow) >= 2;
}

juce::Result WindowInput::sendKeyIntoFocus (const juce::KeyPress& key)
{
    const auto keysym = keysymFor (key.getKeyCode());

    if (keysym == 0)
        return juce::Result::fail ("The key " + key.getTextDescription() + " has no X key symbol.");

    // X's modifier masks: Shift, Control, Mod1 (Alt).
    const auto mods = key.getModifiers();
    // The modifiers travel only in this mask, as no modifier key is really pressed: Ctrl+Shift
    // gives 4 | 1 = 5.
    const auto state = (mods.isShiftDown() ? 1u : 0u) | (mods.isCtrlDown() ? 4u : 0u) | (mods.isAltDown() ? 8u : 0u);

    return send ([&] { return connection->sendKeyToFocus (keysym, state); });
}
} // namespace halvornhost

//==============================================================================
// Xlib last: its macros (KeyPress, None, Bool, ...) clash with JUCE's names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace halvornhost
{
namespace
{
    Display* asDisplay (void* display)
    {
        return static_cast<Display*> (display);
    }
} // namespace

WindowInput::Connection::Connection()
{
    // A null name makes Xlib use the DISPLAY environment variable.
    auto* opened = XOpenDisplay (nullptr);
    display = opened;

    if (opened != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Only the presence of the extension matters; the version and base numbers are required
        // outputs that go unused.
        hasXTest = XTestQueryExtension (opened, &eventBase, &errorBase, &major, &minor) != 0;
    }
}

WindowInput::Connection::~Connection()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool WindowInput::Connection::canSend() const noexcept
{
    return display != nullptr && hasXTest;
}

// Each request is synchronised, so the server has made the event before the
// message loop runs.
bool WindowInput::Connection::motion (int x, int y)
{
    // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay
    // in milliseconds, and CurrentTime is 0, so the event is made at once. XSync with False keeps
    // events already queued on this connection.
    return canSend() && XTestFakeMotionEvent (asDisplay (display), -1, x, y, CurrentTime) != 0
        && XSync (asDisplay (display), False) != 0;
}

bool WindowInput::Connection::button (unsigned int number, bool down)
{
    return canSend() && XTestFakeButtonEvent (asDisplay (display), number, down ? True : False, CurrentTime) != 0
        && XSync (asDisplay (display), False) != 0;
}

bool WindowInput::Connection::key (unsigned long keysym, bool down)
{
    if (! canSend())
        return false;

    // XTest takes physical key codes, so the keysym is looked up in the current keyboard mapping;
    // 0 means that no key carries it.
    const auto keycode = XKeysymToKeycode (asDisplay (display), (KeySym) keysym);

    return keycode != 0
        && XTestFakeKeyEvent (asDisplay (display), keycode, down ? True : False, CurrentTime) != 0
        && XSync (asDisplay (display), False) != 0;
}

int WindowInput::Connection::focusDepthBelow (unsigned long ancestor) const
{
    auto* d = asDisplay (display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);

    int depth = 0;

    // Climbs from the focused window towards the root. None and PointerRoot are special focus
    // values rather than windows, so the loop is skipped for them and the result is -1.
    for (auto current = focus; current != None && current != PointerRoot; ++depth)
    {
        if (current == (Window) ancestor)
            return depth;

        Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        // Zero means the query failed, for instance because the window was destroyed after the
        // focus was read.
        if (XQueryTree (d, current, &root, &parent, &children, &numChildren) == 0)
            return -1;

        // Xlib allocates the child list even though only the parent is wanted here, and the caller
        // has to free it.
        if (children != nullptr)
            XFree (children);

        // Tested after the comparison with ancestor, so the root itself could still be found as
        // the ancestor.
        if (current == root)
            return -1;

        current = parent;
    }

    return -1;
}

bool WindowInput::Connection::sendKeyToFocus (unsigned long keysym, unsigned int state)
{
    if (! canSend())
        return false;

    auto* d = asDisplay (display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (d, &focus, &revert);
    const auto keycode = XKeysymToKeycode (d, (KeySym) keysym);

    // XSendEvent reads these two values as the window under the pointer and the focus window, so
    // they must not be passed on as a destination.
    if (focus == None || focus == PointerRoot || keycode == 0)
        return false;

    // With Xlib's macros in force these are its event type numbers, not juce::KeyPress.
    for (const auto type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = d;
        event.xkey.window = focus;
        event.xkey.root = DefaultRootWindow (d);
        event.xkey.time = CurrentTime;
        event.xkey.state = state;
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;

        // With propagation on, the event climbs to an ancestor when no client has asked for this
        // type on the focused window. A zero return means the event could not be encoded, and says
        // nothing about whether a window handled it.
        if (XSendEvent (d, focus, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event) == 0)
            return false;
    }

    return XSync (d, False) != 0;
}

// With the focus on None the server discards keyboard input until a new focus is set. The revert
// argument has no effect in that case.
bool WindowInput::Connection::focusNothing()
{
    return canSend() && XSetInputFocus (asDisplay (display), None, RevertToNone, CurrentTime) != 0
        && XSync (asDisplay (display), False) != 0;
}
} // namespace halvornhost

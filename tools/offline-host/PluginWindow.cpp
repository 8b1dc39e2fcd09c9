#include "PluginWindow.h"

#include <atomic>
#include <cstring>

// Xlib after JUCE: its macros (None, Bool, Status, ...) would clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>

// Xlib's event type of this name would hide JUCE's class, which the window uses.
#undef KeyPress
constexpr int keyPressEventType = 2;

namespace halvornhost
{
namespace
{
    /** JUCE's windows, the host's and the plug-in's, make requests that fail
        harmlessly without a window manager (atoms that no one defined, properties
        of an embedded window already gone). Xlib's default handler would end the
        process for each; this one lets them pass. */
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    /** One connection of our own to the X server, for reading pixels back. */
    struct DisplayConnection
    {
        DisplayConnection() : display (XOpenDisplay (nullptr)) {}
        ~DisplayConnection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Display* display;

        JUCE_DECLARE_NON_COPYABLE (DisplayConnection)
    };

    int shiftOf (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    juce::uint8 channel (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return 0;

        const auto shift = shiftOf (mask);
        const auto maximum = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
    }

    /** Reads a viewable window's pixels, its child windows included; a null image
        when the window is not viewable or the read fails. */
    juce::Image readWindowPixels (::Window windowId)
    {
        DisplayConnection connection;

        if (connection.display == nullptr)
            return {};

        XSetErrorHandler (ignoreXError);
        XSync (connection.display, False);

        XWindowAttributes attributes {};

        if (XGetWindowAttributes (connection.display, windowId, &attributes) == 0
            || attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
            return {};

        auto* ximage = XGetImage (connection.display, windowId, 0, 0, (unsigned int) attributes.width,
                                  (unsigned int) attributes.height, AllPlanes, ZPixmap);
        XSync (connection.display, False);

        if (ximage == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (ximage, x, y);
                    pixels.setPixelColour (x, y, juce::Colour (channel (pixel, ximage->red_mask),
                                                               channel (pixel, ximage->green_mask),
                                                               channel (pixel, ximage->blue_mask)));
                }
        }

        XDestroyImage (ximage);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < first.height; ++y)
            if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) (first.width * first.pixelStride)) != 0)
                return false;

        return true;
    }

    /** The JUCE key code of an X key symbol, as JUCE's own window makes it: the
        character for printable keys, the low byte plus JUCE's flag for the keys of
        the function-key page, and the low byte alone for Return, Escape,
        Backspace and Tab. */
    int keyCodeFor (KeySym keysym)
    {
        if ((keysym & 0xff00) != 0xff00)
            return (int) keysym;

        const auto low = (int) (keysym & 0xff);

        if (keysym == XK_Return || keysym == XK_Escape || keysym == XK_BackSpace || keysym == XK_Tab)
            return low;

        return low | (juce::KeyPress::leftKey & ~0xff);
    }
} // namespace

//==============================================================================
/** Listens, on a connection of its own, to the key events that reach the host's
    X window itself (a key pressed while the plug-in's view has the focus goes to
    the view's window, not to the host's). */
class PluginWindow::KeyRecorder
{
public:
    explicit KeyRecorder (::Window windowToWatch) : watched (windowToWatch)
    {
        if (connection.display != nullptr)
        {
            XSelectInput (connection.display, watched, KeyPressMask | KeyReleaseMask);
            XSync (connection.display, False);
        }
    }

    /** Takes in the events that have arrived since the last call. */
    void update (ReceivedKeys& keys)
    {
        auto* display = connection.display;

        if (display == nullptr)
            return;

        XSync (display, False);

        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.xany.window != watched)
                continue;

            if (event.type == keyPressEventType)
            {
                const auto state = event.xkey.state;
                const auto mods = ((state & ShiftMask) != 0 ? juce::ModifierKeys::shiftModifier : 0)
                                | ((state & ControlMask) != 0 ? juce::ModifierKeys::ctrlModifier : 0)
                                | ((state & Mod1Mask) != 0 ? juce::ModifierKeys::altModifier : 0);
                const auto keysym = XkbKeycodeToKeysym (display, (KeyCode) event.xkey.keycode, 0, 0);
                keys.presses.add (juce::KeyPress (keyCodeFor (keysym), juce::ModifierKeys (mods), 0));
            }
            else if (event.type == KeyRelease)
            {
                ++keys.releases;
            }
        }
    }

private:
    DisplayConnection connection;
    ::Window watched;
};

void initialiseX11ForWindows()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

bool isXDisplayAvailable()
{
    return DisplayConnection().display != nullptr;
}

//==============================================================================
/** The host's top-level window: it holds the editor and follows its size. */
class PluginWindow::HostWindow final : public juce::Component
{
public:
    explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
        : editor (std::move (editorToHold))
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
    }

    ~HostWindow() override
    {
        // The editor goes first, while the window it lives in still exists.
        editor.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == editor.get())
            setSize (editor->getWidth(), editor->getHeight());
    }

    juce::AudioProcessorEditor* getEditor() const noexcept  { return editor.get(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
PluginWindow::PluginWindow (juce::AudioPluginInstance& instanceToShow)
    : instance (instanceToShow)
{
}

PluginWindow::~PluginWindow()
{
    close();
}

juce::Result PluginWindow::open()
{
    close();

    if (! isXDisplayAvailable())
        return juce::Result::fail ("The plug-in's window needs an X display, and none could be opened (DISPLAY is \""
                                   + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) + "\"). "
                                   "Run under Xvfb, for example: xvfb-run -s \"-screen 0 1920x1248x24\" halvorn-host ...");

    if (! instance.hasEditor())
        return juce::Result::fail ("The plug-in has no window.");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
        return juce::Result::fail ("The plug-in did not create its window.");

    window = std::make_unique<HostWindow> (std::move (editor));
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);

    if (window->getPeer() == nullptr)
    {
        window.reset();
        return juce::Result::fail ("The host's window could not be put on the desktop.");
    }

    keyRecorder = std::make_unique<KeyRecorder> ((::Window) getNativeWindow());
    receivedKeys = {};
    pumpMessages (150);
    return juce::Result::ok();
}

void PluginWindow::close()
{
    if (window == nullptr)
        return;

    keyRecorder.reset();
    window->removeFromDesktop();
    window.reset();
    pumpMessages (10);
}

bool PluginWindow::isOpen() const noexcept
{
    return window != nullptr;
}

juce::AudioProcessorEditor* PluginWindow::getEditor() const noexcept
{
    return window != nullptr ? window->getEditor() : nullptr;
}

PluginWindow::ReceivedKeys PluginWindow::getReceivedKeys()
{
    if (keyRecorder != nullptr)
        keyRecorder->update (receivedKeys);

    return receivedKeys;
}

void PluginWindow::clearReceivedKeys()
{
    getReceivedKeys();
    receivedKeys = {};
}

juce::pointer_sized_uint PluginWindow::getNativeWindow() const
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    return peer != nullptr ? (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

juce::Rectangle<int> PluginWindow::getBounds() const
{
    return window != nullptr ? window->getLocalBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> PluginWindow::resize (int width, int height)
{
    if (auto* editor = getEditor())
    {
        editor->setSize (width, height);
        pumpMessages (100);
    }

    return getBounds();
}

void PluginWindow::moveTo (juce::Point<int> topLeft)
{
    if (window == nullptr)
        return;

    window->setTopLeftPosition (topLeft);
    pumpMessages (100);
}

void PluginWindow::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Result PluginWindow::capture (juce::Image& result)
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;

    if (peer == nullptr)
        return juce::Result::fail ("The plug-in's window is not open.");

    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    juce::Image previous;

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        pumpMessages (100);
        auto image = readWindowPixels (windowId);

        if (! image.isValid())
            return juce::Result::fail ("The window's pixels could not be read from the X server.");

        if (samePixels (image, previous))
        {
            result = image;
            return juce::Result::ok();
        }

        previous = image;
    }

    // Still changing (an animation): the last read will do.
    result = previous;
    return juce::Result::ok();
}
} // namespace halvornhost

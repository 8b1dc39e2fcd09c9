// The plug-in's window opened as a host opens it: the editor of a hosted instance
// in a top-level window of its own, resized as a host resizes it, and read back as
// a picture from the X server (a hosted VST3 view draws into a child X window of
// its own, which a snapshot of JUCE's components would not show).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace halvornhost
{
/** Makes Xlib safe for a program that opens windows and may touch them from more
    than one thread: XInitThreads, and an error handler in place of Xlib's default
    one, which ends the process on the first failed request. Call it first in
    main(), before JUCE or anything else opens a display. */
void initialiseX11ForWindows();

/** True when an X display can be opened (DISPLAY is set and reachable). */
bool isXDisplayAvailable();

class PluginWindow
{
public:
    explicit PluginWindow (juce::AudioPluginInstance& instanceToShow);
    ~PluginWindow();

    /** Creates the plug-in's editor, puts it on the desktop and waits until it has
        had time to draw. Fails with a message when there is no display or the
        plug-in has no editor. */
    juce::Result open();

    /** Deletes the editor and its window. */
    void close();

    bool isOpen() const noexcept;
    juce::AudioProcessorEditor* getEditor() const noexcept;

    /** The window's size in logical pixels. */
    juce::Rectangle<int> getBounds() const;

    /** Asks for a new size, as a host does when the user drags the window's edge;
        the plug-in may constrain it. Returns the size the window ended up with. */
    juce::Rectangle<int> resize (int width, int height);

    /** Moves the open window's top-left corner to a point of the screen (in logical
        pixels), e.g. to put two windows side by side. */
    void moveTo (juce::Point<int> topLeft);

    /** Runs the message loop for a while, so the plug-in can draw. */
    static void pumpMessages (int milliseconds);

    /** The key events that reached the host's own X window since the window
        opened (or since clearReceivedKeys): every key press, and how many key
        releases. On Linux a host hears of a key that the plug-in's view did not
        use only this way, as the view's window has the X focus. */
    struct ReceivedKeys
    {
        juce::Array<juce::KeyPress> presses;
        int releases = 0;
    };

    ReceivedKeys getReceivedKeys();
    void clearReceivedKeys();

    /** The native (X) window of the host's window, 0 when it is not open. */
    juce::pointer_sized_uint getNativeWindow() const;

    /** The window's pixels as the X server shows them, the plug-in's own child
        window included. Waits (up to about two seconds) until two reads agree, so
        a window still drawing is not caught halfway. */
    juce::Result capture (juce::Image& result);

private:
    class HostWindow;
    class KeyRecorder;

    juce::AudioPluginInstance& instance;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<KeyRecorder> keyRecorder;
    ReceivedKeys receivedKeys;

    JUCE_DECLARE_NON_COPYABLE (PluginWindow)
};
} // namespace halvornhost

// On Linux JUCE declares its X11 layer (its display connection and the Xlib
// functions it loads at run time) only when this is set before its module header
// comes in; other systems ignore it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "HostKeyForwarder.h"

#include <algorithm>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // X's event type of a key press: its macro "KeyPress" is taken away by JUCE,
    // whose class of that name it would hide.
    constexpr int keyPressType = 2;

    juce::X11Symbols& xlib()
    {
        return *juce::X11Symbols::getInstance();
    }

    /** The host's window that takes keys: from the window that the plug-in's X
        window is embedded in upwards, the first that a client listens to key
        presses on (the root excluded); 0 when there is none. */
    ::Window findHostKeyWindow (::Display* display, ::Window ownWindow)
    {
        auto current = ownWindow;

        for (int depth = 0; depth < 32; ++depth)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int numChildren = 0;

            if (xlib().xQueryTree (display, current, &root, &parent, &children, &numChildren) == 0)
                return 0;

            if (children != nullptr)
                xlib().xFree (children);

            if (parent == 0 || parent == root)
                return 0;

            XWindowAttributes attributes {};

            if (xlib().xGetWindowAttributes (display, parent, &attributes) != 0
                && (attributes.all_event_masks & KeyPressMask) != 0)
                return parent;

            current = parent;
        }

        return 0;
    }

    /** Sends a copy of a key event to another window, as that window's own. */
    void sendKeyEvent (::Display* display, const XKeyEvent& original, ::Window target)
    {
        XEvent copy {};
        copy.xkey = original;
        copy.xkey.window = target;
        copy.xkey.subwindow = 0;
        copy.xkey.send_event = True;

        const long mask = original.type == keyPressType ? KeyPressMask : KeyReleaseMask;
        xlib().xSendEvent (display, target, False, mask, &copy);
        xlib().xFlush (display);
    }

    //==============================================================================
    /*  JUCE reads its X events with X11Symbols' xNextEvent and hands each, one at a
        time, to its windows; it keeps nothing of the event that a component could
        ask for. The tap takes JUCE's place in that call for as long as a forwarder
        is attached, keeps the key event that is being handled, and sends on the
        release of every press that a forwarder sent to its host. Message thread only,
        like JUCE's own reading of events. */
    class KeyEventTap
    {
    public:
        struct Client
        {
            ::Window window = 0;
            ::Window hostWindow = 0;
            std::vector<unsigned int> forwardedKeys;   // X key codes sent on and not yet released
        };

        static KeyEventTap& get()
        {
            static KeyEventTap tap;
            return tap;
        }

        void attach (Client& client)
        {
            if (std::find (clients.begin(), clients.end(), &client) != clients.end())
                return;

            if (clients.empty())
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                juceNextEvent = xlib().xNextEvent;
                xlib().xNextEvent = &nextEvent;
            }

            clients.push_back (&client);
        }

        void detach (Client& client)
        {
            clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());

            if (clients.empty() && juceNextEvent != nullptr)
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;

                if (xlib().xNextEvent == &nextEvent)
                    xlib().xNextEvent = juceNextEvent;

                juceNextEvent = nullptr;
                handling = false;
            }
        }

        /** The key press being handled, when the X server delivered it to this
            window itself and it was not taken yet; null otherwise. */
        const XKeyEvent* takePressBeingHandled (::Window window)
        {
            if (! handling || current.type != keyPressType || current.send_event || current.window != window)
                return nullptr;

            handling = false;   // a press goes on once at most
            return &current;
        }

    private:
        static int nextEvent (::Display* display, XEvent* event)
        {
            auto& tap = get();
            const auto result = tap.juceNextEvent (display, event);
            tap.handling = event->type == keyPressType || event->type == KeyRelease;

            if (tap.handling)
            {
                tap.current = event->xkey;

                if (event->type == KeyRelease && ! event->xkey.send_event)
                    tap.releaseForwarded (display, event->xkey);
            }

            return result;
        }

        void releaseForwarded (::Display* display, const XKeyEvent& release)
        {
            for (auto* client : clients)
            {
                auto& keys = client->forwardedKeys;
                const auto found = std::find (keys.begin(), keys.end(), release.keycode);

                if (client->window != release.window || found == keys.end())
                    continue;

                keys.erase (found);

                if (client->hostWindow != 0)
                    sendKeyEvent (display, release, client->hostWindow);
            }
        }

        juce::X11Symbols::XNextEvent juceNextEvent = nullptr;
        std::vector<Client*> clients;
        XKeyEvent current {};
        bool handling = false;
    };
} // namespace

struct HostKeyForwarder::Native
{
    KeyEventTap::Client client;
};

HostKeyForwarder::HostKeyForwarder (juce::Component& windowToWatch)
    : juce::ComponentMovementWatcher (&windowToWatch),
      window (windowToWatch),
      native (std::make_unique<Native>())
{
    componentPeerChanged();
}

HostKeyForwarder::~HostKeyForwarder()
{
    KeyEventTap::get().detach (native->client);
}

void HostKeyForwarder::componentPeerChanged()
{
    auto& tap = KeyEventTap::get();
    auto& client = native->client;
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

    tap.detach (client);
    client = {};

    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;

    client.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    tap.attach (client);
}

bool HostKeyForwarder::passOnKeyBeingHandled()
{
    auto& client = native->client;
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();

    if (client.window == 0 || system == nullptr || system->getDisplay() == nullptr)
        return false;

    const auto* press = KeyEventTap::get().takePressBeingHandled (client.window);

    if (press == nullptr)
        return false;

    auto* display = system->getDisplay();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Looked up for each key: the host may move the view to another window.
    client.hostWindow = findHostKeyWindow (display, client.window);

    if (client.hostWindow == 0)
        return false;

    sendKeyEvent (display, *press, client.hostWindow);

    if (std::find (client.forwardedKeys.begin(), client.forwardedKeys.end(), press->keycode) == client.forwardedKeys.end())
        client.forwardedKeys.push_back (press->keycode);

    return true;
}

#else
//==============================================================================
struct HostKeyForwarder::Native {};

HostKeyForwarder::HostKeyForwarder (juce::Component& windowToWatch)
    : juce::ComponentMovementWatcher (&windowToWatch),
      window (windowToWatch)
{
}

HostKeyForwarder::~HostKeyForwarder() = default;

void HostKeyForwarder::componentPeerChanged() {}

bool HostKeyForwarder::passOnKeyBeingHandled()
{
    return false;
}
#endif

// Passes the keys that the window does not use on to the host. On Linux a key goes
// to the X window that has the focus, which is the plug-in's own once the user has
// clicked in it, and a host's view hands none of them back; so every key press the
// window leaves unused, and its release, is sent on unchanged to the host's window
// as a synthetic X event, while the X focus stays where it is. Elsewhere the host
// hears of unused keys through the plug-in format, as JUCE does it, and this does
// nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HostKeyForwarder final : private juce::ComponentMovementWatcher
{
public:
    /** Watches the keys that reach the window's own native window. */
    explicit HostKeyForwarder (juce::Component& windowToWatch);
    ~HostKeyForwarder() override;

    /** Sends the key press that is being handled on to the host; call it from
        keyPressed for a key the window leaves unused. Only a press that the
        system delivered to the window's own native window goes on, never one that
        someone else sent into it (a host that hands keys in would otherwise get
        them back, over and over). Returns true when the press went to the host;
        its release then follows it there. */
    bool passOnKeyBeingHandled();

private:
    void componentPeerChanged() override;
    void componentMovedOrResized (bool, bool) override  {}
    void componentVisibilityChanged() override          {}
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    struct Native;

    juce::Component& window;
    std::unique_ptr<Native> native;

    JUCE_DECLARE_NON_COPYABLE (HostKeyForwarder)
};

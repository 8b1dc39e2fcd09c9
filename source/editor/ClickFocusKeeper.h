// Lets the click that brings the window back decide where the keys go. Under X11
// the window's focus-in arrives after that click, and JUCE's window then gives the
// keyboard focus back to the component that had it when the window lost it,
// undoing what the click chose (a knob, or the window itself after a click on a
// switch, a key or the background). This puts the click's choice back, so that
// coming back works as a click in a window that has the focus does.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClickFocusKeeper final : private juce::MouseListener,
                               private juce::FocusChangeListener
{
public:
    /** Watches the presses in the window and all its children. */
    explicit ClickFocusKeeper (juce::Component& windowToWatch);
    ~ClickFocusKeeper() override;

    /** Call from the window's focusOfChildComponentChanged: the focus came into
        the window or left it. */
    void windowFocusChanged();

    /** Call when a key goes down or up in the window: the user has gone on, and a
        later change of focus is theirs. */
    void forgetClick();

private:
    void mouseDown (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& window;
    bool focusLeftWindow = false;
    juce::Component::SafePointer<juce::Component> clickChoice, focusBeforeLeaving;

    JUCE_DECLARE_NON_COPYABLE (ClickFocusKeeper)
};

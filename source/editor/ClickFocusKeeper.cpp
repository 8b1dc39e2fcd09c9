#include "ClickFocusKeeper.h"

ClickFocusKeeper::ClickFocusKeeper (juce::Component& windowToWatch)
    : window (windowToWatch)
{
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ClickFocusKeeper::~ClickFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
}

void ClickFocusKeeper::windowFocusChanged()
{
    if (! window.hasKeyboardFocus (true))
        focusLeftWindow = true;
    else if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        focusLeftWindow = false;   // back without a click: the window restores the focus, as it should
}

void ClickFocusKeeper::forgetClick()
{
    clickChoice = nullptr;
    focusBeforeLeaving = nullptr;
}

void ClickFocusKeeper::mouseDown (const juce::MouseEvent&)
{
    // The press has made its choice by now (its component took the focus or
    // handed it on). When it is the press that brings the window back, the
    // window's focus-in may still be on its way with the old focus.
    forgetClick();

    if (! focusLeftWindow)
        return;

    focusLeftWindow = false;
    auto* peer = window.getPeer();
    auto* chosen = juce::Component::getCurrentlyFocusedComponent();

    if (peer == nullptr || chosen == nullptr || ! window.hasKeyboardFocus (true))
        return;

    auto* restored = peer->getLastFocusedSubcomponent();

    if (restored == chosen || restored == &peer->getComponent() || ! window.isParentOf (restored))
        return;

    clickChoice = chosen;
    focusBeforeLeaving = restored;
}

void ClickFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (clickChoice == nullptr || focused == clickChoice.getComponent())
        return;

    auto* choice = clickChoice.getComponent();
    const auto undone = focused != nullptr && focused == focusBeforeLeaving.getComponent();
    forgetClick();

    if (undone && choice->isShowing())
        choice->grabKeyboardFocus();
}

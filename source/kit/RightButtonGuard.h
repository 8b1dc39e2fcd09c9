// Keeps the right mouse button away from a juce::Button, which would otherwise click
// on any button: a right press runs onRightClick (if set) and never completes a click.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantel
{
/** ButtonType is juce::Button or a class made from it; its constructors are taken over. */
template <typename ButtonType>
class RightButtonGuard : public ButtonType
{
public:
    using ButtonType::ButtonType;

    /** Run by a right-button press instead of a click; when empty the press does nothing. */
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown())
        {
            if (onRightClick != nullptr)
                onRightClick();

            return;
        }

        ButtonType::mouseDown (e);
    }

    // The right button's drag and release must not complete a click either.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            ButtonType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            ButtonType::mouseUp (e);
    }
};
} // namespace vantel

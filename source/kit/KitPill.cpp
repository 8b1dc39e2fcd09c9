#include "kit/KitPill.h"

namespace vantel
{
KitPill::KitPill (const FontPair* fontsToUse, juce::String name)
    : vantelkit::Key (fontsToUse, std::move (name))
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

KitPill::~KitPill() = default;

// juce::Button reacts to every mouse button, so the right button is kept away
// from it on press, drag and release alike: a right click never toggles.
void KitPill::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick != nullptr)
            onRightClick();

        return;
    }

    vantelkit::Key::mouseDown (e);
}

void KitPill::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        vantelkit::Key::mouseDrag (e);
}

void KitPill::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        vantelkit::Key::mouseUp (e);
}
} // namespace vantel

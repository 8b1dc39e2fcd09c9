// The window's footer switches (Freeze, Sync): a key that toggles on a click and
// runs a callback on a right click instead.
#pragma once

#include "kit/Key.h"

#include <functional>

namespace vantel
{
class KitPill : public vantelkit::Key
{
public:
    KitPill (const FontPair* fontsToUse, juce::String name);
    ~KitPill() override;

    /** Run by a right-button press; the toggle state stays as it is. */
    std::function<void()> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitPill)
};
} // namespace vantel

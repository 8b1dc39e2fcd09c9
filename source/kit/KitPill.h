// The window's footer switches (Freeze, Sync): a key that toggles on a click and
// runs a callback on a right click instead.
#pragma once

#include "kit/Key.h"
#include "kit/RightButtonGuard.h"

namespace vantel
{
// A right press runs onRightClick; the toggle state stays as it is.
class KitPill : public RightButtonGuard<vantelkit::Key>
{
public:
    KitPill (const FontPair* fontsToUse, juce::String name);
    ~KitPill() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitPill)
};
} // namespace vantel

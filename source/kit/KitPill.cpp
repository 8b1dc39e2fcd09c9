#include "kit/KitPill.h"

namespace vantel
{
KitPill::KitPill (const FontPair* fontsToUse, juce::String name)
    : RightButtonGuard (fontsToUse, std::move (name))
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

KitPill::~KitPill() = default;
} // namespace vantel

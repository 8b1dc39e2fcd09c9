// The round on/off key for the host's bypass, with its "ENGAGE" caption to the left.
#pragma once

#include "kit/KitFonts.h"
#include "kit/RightButtonGuard.h"
#include "kit/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
// A right press runs onRightClick (the context action) instead of a click.
class EngageKey : public RightButtonGuard<juce::Button>
{
public:
    explicit EngageKey (const FontPair* fontsToUse);
    ~EngageKey() override;

    bool engaged = true;             // the effect runs (the host's bypass is off)
    const FontPair* fonts = nullptr; // the window's pair, not owned

    /** The caption, right-aligned left of the circle. */
    TextRunList engageRuns() const;

    /** Only the circle's square takes clicks, not the caption. */
    bool hitTest (int x, int y) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngageKey)
};
} // namespace vantel

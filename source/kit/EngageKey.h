// The round on/off key for the host's bypass, with its "ENGAGE" caption to the left.
#pragma once

#include "kit/KitFonts.h"
#include "kit/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantel
{
class EngageKey : public juce::Button
{
public:
    explicit EngageKey (const FontPair* fontsToUse);
    ~EngageKey() override;

    bool engaged = true;                // the effect runs (the host's bypass is off)
    std::function<void()> onRightClick; // run by a right-button press instead of a click
    const FontPair* fonts = nullptr;    // the window's pair, not owned

    /** The caption, right-aligned left of the circle. */
    TextRunList engageRuns() const;

    /** Only the circle's square takes clicks, not the caption. */
    bool hitTest (int x, int y) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngageKey)
};
} // namespace vantel

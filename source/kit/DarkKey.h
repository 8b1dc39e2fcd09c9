// The window's square header keys: a dark plate with a stroked icon or a short text,
// drawn light when it is the active choice (the A and B keys).
#pragma once

#include "kit/KitFonts.h"
#include "kit/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
class DarkKey : public juce::Button
{
public:
    DarkKey (const FontPair* fontsToUse, const juce::String& name, int iconToShow, const juce::String& textToShow);
    ~DarkKey() override;

    bool lit = false;                  // drawn as the active choice
    const FontPair* fonts = nullptr;   // the window's pair, not owned
    int iconId = 0;                    // 1..9 for paintKeyIcon, 0 for a text-only key
    juce::String text;                 // the text of a text-only key

    /** The key's text run (none for an icon key), in the given ink. */
    TextRunList darkKeyRuns (juce::Colour ink) const;

    // A right click does nothing: the header's context actions are the window's menus.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkKey)
};
} // namespace vantel

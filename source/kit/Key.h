// The kit's lit toggle key: a translucent rounded plate with a lamp dot left of an
// upper-case label, tinted by the accent and glowing when on; and its painters.
#pragma once

#include "kit/KitFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantelkit
{
/** How a key is drawn this time. */
struct KeyState
{
    bool over = false;     // drawn highlighted
    bool down = false;     // drawn pressed
    bool disabled = false; // the component is not enabled
};

/** A toggle key; its button text is the name it was made with. */
class Key : public juce::Button
{
public:
    Key (const vantel::FontPair* fontsToUse, juce::String name);
    ~Key() override;

    const vantel::FontPair* fonts = nullptr; // the window's pair, not owned
    juce::Colour accent;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

/** Plate, lamp and label of a key in the area r. */
void paintKey (juce::Graphics&, const vantel::FontPair* fonts, juce::Rectangle<float> r, const juce::String& text,
               bool toggled, const KeyState& state, juce::Colour accent);

/** Sizes the plate (snapped to physical pixels, half a unit lower while pressed)
    and paints it with paintKeyPlate. */
void paintKeyBody (juce::Graphics&, juce::Rectangle<float> r, bool toggled, const KeyState& state, juce::Colour accent);

/** The translucent plate: glow when on, dark and light layers, accent tint when on,
    rim light and outer line; every alpha multiplied by alphaFactor. */
void paintKeyPlate (juce::Graphics&, juce::Rectangle<float> plate, float corner, bool toggled, const KeyState& state,
                    juce::Colour accent, float alphaFactor);

/** The label's colour for a state. */
juce::Colour keyLabelColour (bool toggled, const KeyState& state);

/** The upper-case label centred in the area, shrunk to fit down to 0.72 of its size;
    a newline splits it into two lines centred as a block. */
void paintKeyLabel (juce::Graphics&, const vantel::FontPair* fonts, const juce::String& text,
                    juce::Rectangle<float> area, juce::Colour colour, float size);
} // namespace vantelkit

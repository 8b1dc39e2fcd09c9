/*
 * Draws a rounded push button with an optional icon and a text, and keeps right-button events from
 * reaching juce::Button. paintButton picks the fill and one ink colour from the lit, hover, down
 * and enabled states; darkKeyRuns lays out the text in that ink.
 */
#include "kit/DarkKey.h"

#include "kit/KeyIcons.h"
#include "kit/Palette.h"

namespace vantel
{
DarkKey::DarkKey (const FontPair* fontsToUse, const juce::String& name, int iconToShow, const juce::String& textToShow)
    : juce::Button (name),
      fonts (fontsToUse),
      iconId (iconToShow),
      text (textToShow)
{
    // The accessibility title gives screen readers a name even when the key shows only an icon.
    setTitle (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

DarkKey::~DarkKey() = default;

TextRunList DarkKey::darkKeyRuns (juce::Colour ink) const
{
    TextRunList runs;
    appendTextRun (runs, text, kitFont (fontsOrFallback (fonts), true, 11.0f, 0.06f),
                   getLocalBounds().toFloat(), ink, juce::Justification::centred, false);
    return runs;
}

void DarkKey::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto& p = palette();
    const auto enabled = isEnabled();
    // Half a pixel in, so the 1-pixel outline covers whole pixels: at width 40 it is centred on
    // 0.5 and 39.5. The clamp prevents a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f,
                                    juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));

    auto fill = lit ? p.text : (isHighlighted ? p.surfaceHover : p.surface);

    if (isDown)
        fill = fill.darker (0.15f);

    // Comes last because being disabled overrides the lit, hover and down fills.
    if (! enabled)
        fill = p.surface.withAlpha (0.6f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 5.0f);

    auto ink = p.onLight;

    if (! lit)
    {
        g.setColour (isHighlighted && enabled ? p.border.brighter (0.4f) : p.border);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
        ink = p.text.withAlpha (enabled ? 1.0f : 0.35f);
    }

    if (iconId != 0)
    {
        // A 41 by 31 key gives 0.57 * 30, an icon 17.1 pixels wide.
        const auto side = 0.57f * juce::jmin (r.getWidth(), r.getHeight());
        paintKeyIcon (g, iconId, juce::Rectangle<float> (side, side).withCentre (r.getCentre()), ink);
    }

    drawTextRuns (g, darkKeyRuns (ink));
}

void DarkKey::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseDown (e);
}

void DarkKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseDrag (e);
}

void DarkKey::mouseUp (const juce::MouseEvent& e)
{
    // JUCE's modifiers in mouseUp still include the button being released, so the same test
    // catches the end of a right press.
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}
} // namespace vantel

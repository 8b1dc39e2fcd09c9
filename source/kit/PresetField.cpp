/*
 * Paints a rounded button with the preset's name and kind as two captions that presetFieldRuns
 * lays out afresh for each paint, so no layout is cached and a changed name, kind or size shows at
 * the next repaint.
 */
#include "kit/PresetField.h"

#include "kit/Palette.h"
#include "kit/UpperCase.h"

namespace vantel
{
PresetField::PresetField (const FontPair* fontsToUse)
    : RightButtonGuard ("Preset"),
      fonts (fontsToUse)
{
    setTitle ("Preset");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

PresetField::~PresetField() = default;

TextRunList PresetField::presetFieldRuns() const
{
    const auto& p = palette();
    const auto& pair = fontsOrFallback (fonts);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const auto kindFont = kitFont (pair, true, 8.0f, 0.18f);
    // Measured in upper case because appendTextRun stores the text that way; the width of the text
    // as typed would not match what is drawn.
    const auto kw = kindFont.getStringWidthFloat (upperCase (kind));

    TextRunList runs;
    // The name gets what the kind leaves. With a width of 200 and kw 30, the name spans 10 to 146
    // and the kind starts at 156. The clamps keep a narrow field from giving a negative width.
    appendTextRun (runs, name, kitFont (pair, true, 11.5f, 0.06f),
                   { 10.0f, 0.0f, juce::jmax (0.0f, juce::jmax (0.0f, w - 10.0f) - (kw + 4.0f) - 20.0f), h },
                   p.text, juce::Justification::centredLeft, false);
    appendTextRun (runs, kind, kindFont, { w - 10.0f - (kw + 4.0f), 0.0f, kw + 4.0f, h },
                   p.textDim, juce::Justification::centredRight, false);
    return runs;
}

void PresetField::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto& p = palette();
    // The half-pixel inset centres the one-pixel outline inside the bounds, so its outer edge is
    // not clipped.
    const juce::Rectangle<float> r (0.5f, 0.5f,
                                    juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                    juce::jmax ((float) getHeight() - 1.0f, 0.0f));

    g.setColour (isDown ? p.surface.darker (0.15f) : (isHighlighted ? p.surfaceHover : p.surface));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (isHighlighted ? p.border.brighter (0.4f) : p.border);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    // A name too long for its room is squeezed to 70 % and then cut with an ellipsis.
    for (const auto& run : presetFieldRuns())
    {
        g.setColour (run.colour);
        g.setFont (run.font);
        g.drawFittedText (run.text, run.area.toNearestInt(), run.justification, 1, 0.7f);
    }
}
} // namespace vantel

/*
 * Turns a knob's five texts into positioned, coloured text runs; the drawing is left to the
 * caller. Colours are settled first, from the state and the brightness of capInk, and then the
 * runs are appended from the name to the maximum caption. The number is sized from the cap radius
 * that computeKnobGeometry returns, while the other texts have fixed font sizes per size class.
 * Only number and unit get a halo, since they lie on glass that may be light or dark.
 */
#include "KnobCaptions.h"

#include "KitPalette.h"

namespace vantelkit
{
vantel::TextRunList layoutKnobCaptions (const vantel::FontPair& fonts, int sizeClass, juce::Point<float> centre, float diameter,
                                        const KnobCaptionTexts& captions, const KnobState& state,
                                        juce::Colour accent, juce::Colour capInk)
{
    const bool medium = sizeClass == mediumKnob;
    const float cx = centre.x, cy = centre.y, D = diameter, r = D / 2.0f;
    const auto g = computeKnobGeometry (D, sizeClass);
    const auto& kit = kitPalette();

    // A disabled knob draws every text in inkDisabled, the detail line and end captions included.
    const bool capInkIsDark = capInk.getPerceivedBrightness() < 0.5f;
    const auto labelColour = state.disabled ? kit.inkDisabled : kit.ink;
    const auto dimColour = state.disabled ? kit.inkDisabled : kit.inkDim;
    // The disabled test comes first, so a press never tints a disabled knob. A pressed knob shifts
    // the number to the accent, darkened where the ink is dark and lightened where it is light, to
    // keep its contrast with the glass.
    const auto valueColour = state.disabled ? kit.inkDisabled
                           : ! state.down   ? capInk
                           : capInkIsDark   ? accent.darker (0.45f)
                                            : accent.interpolatedWith (juce::Colours::white, 0.35f);
    const auto capHalo = capInkIsDark ? juce::Colours::white.withAlpha (0.35f) : juce::Colours::black.withAlpha (0.42f);

    vantel::TextRunList runs;

    const auto appendWithHalo = [&runs] (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                         juce::Colour colour, juce::Justification justification, juce::Colour halo)
    {
        // An empty text adds no run. Without comparing the sizes, an empty unit would put its halo
        // on whichever run came before it.
        const auto before = runs.size();
        vantel::appendTextRun (runs, text, font, area, colour, justification, true);

        if (runs.size() > before)
            runs.back().haloColour = halo;
    };

    // Name.
    const float nameSize = medium ? 11.0f : 12.5f;
    vantel::appendTextRun (runs, captions.name, vantel::kitFont (fonts, true, nameSize, 0.18f),
                           { cx - r - 40.0f, cy - r - (medium ? 21.0f : 26.0f), D + 80.0f, nameSize + 4.0f },
                           labelColour, juce::Justification::centred, true);

    // Value: the number on the cap, the unit (after the first space) below it.
    const int space = captions.value.indexOfChar (' ');
    // Only the first space splits the text: "-12.5 dB" gives "-12.5" and "dB", and a text without
    // a space is all number.
    const auto number = space >= 0 ? captions.value.substring (0, space) : captions.value;
    const auto unit = space >= 0 ? captions.value.substring (space + 1) : juce::String();

    float N = g.capRadius * (medium ? 0.56f : 0.4f);
    const float widest = g.capRadius * (medium ? 1.4f : 1.3f);
    const float width = vantel::kitFont (fonts, true, N, 0.0f).getStringWidthFloat (number.toUpperCase());

    // Text width follows font size, so this ratio makes the number just fit. With a cap radius of
    // 50 on a large knob, N is 20 and widest 65: a width of 100 gives N = 13, while 130 stops at
    // the 0.55 floor with N = 11 and stays wider than widest.
    if (width > widest)
        N *= juce::jmax (widest / width, 0.55f);

    // The area is 1.2 N tall, so 0.6 centres it on the knob and 0.75 raises it to make room for
    // the unit.
    const float lift = unit.isNotEmpty() ? 0.75f : 0.6f;
    appendWithHalo (number, vantel::kitFont (fonts, true, N, 0.0f),
                    { cx - 0.9f * g.capRadius, cy - lift * N, 1.8f * g.capRadius, 1.2f * N },
                    valueColour, juce::Justification::centred, capHalo);

    appendWithHalo (unit, vantel::kitFont (fonts, true, medium ? 8.0f : 10.0f, 0.16f),
                    { cx - 0.8f * g.capRadius, cy + 0.45f * N, 1.6f * g.capRadius, 12.0f },
                    valueColour.withAlpha (capInkIsDark ? 0.75f : 0.7f), juce::Justification::centred, capHalo);

    // Detail line.
    vantel::appendTextRun (runs, captions.detail, vantel::kitFont (fonts, false, medium ? 9.5f : 10.5f, 0.14f),
                           { cx - r - 40.0f, cy + r + (medium ? 3.0f : 6.0f), D + 80.0f, medium ? 12.0f : 14.0f },
                           dimColour, juce::Justification::centred, true);

    // End captions beside the ends of the sweep.
    if (captions.minimum.isNotEmpty() || captions.maximum.isNotEmpty())
    {
        const auto font = vantel::kitFont (fonts, false, medium ? 8.5f : 9.5f, 0.1f);
        // The two boxes mirror each other about cx, and each text is justified towards the knob.
        // At diameter 160 they begin 62 units from the centre.
        const float L = 0.7f * r + 6.0f;
        const float y = cy + 0.86f * r - 6.0f;
        vantel::appendTextRun (runs, captions.minimum, font, { cx - L - 56.0f, y, 56.0f, 12.0f },
                               dimColour, juce::Justification::centredRight, true);
        vantel::appendTextRun (runs, captions.maximum, font, { cx + L, y, 56.0f, 12.0f },
                               dimColour, juce::Justification::centredLeft, true);
    }

    return runs;
}
} // namespace vantelkit

/*
 * Paints a toggle key in layers, from the plate up to the lamp and the label. The button gathers
 * its state and hands it to free functions that keep nothing between calls, so the same look can
 * be painted without a component. Control runs from paintKey to the body, which fixes the
 * geometry, then to the plate, which only fills and strokes, and last to the label. Each painter
 * changes the colour of the graphics context and does not restore it.
 */
#include "kit/Key.h"

#include "kit/KitPalette.h"
#include "kit/Palette.h"
#include "kit/UpperCase.h"

namespace vantelkit
{
Key::Key (const vantel::FontPair* fontsToUse, juce::String name)
    : juce::Button (name),
      fonts (fontsToUse),
      accent (vantel::palette().accent)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (name);
}

Key::~Key() = default;

void Key::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const KeyState state { shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, ! isEnabled() };
    // The clamps keep a tiny component from giving a negative size. A key of 100 by 30 gets an
    // area of 99 by 28 at (0.5, 1).
    const juce::Rectangle<float> area (0.5f, 1.0f,
                                       juce::jmax ((float) getWidth() - 1.0f, 0.0f),
                                       juce::jmax ((float) getHeight() - 2.0f, 0.0f));

    paintKey (g, fonts, area, getButtonText(), getToggleState(), state, accent);
}

//==============================================================================
void paintKey (juce::Graphics& g, const vantel::FontPair* fonts, juce::Rectangle<float> r, const juce::String& text,
               bool toggled, const KeyState& state, juce::Colour accent)
{
    paintKeyBody (g, r, toggled, state, accent);

    const auto labelColour = keyLabelColour (toggled, state);
    const auto x = r.getX();
    const auto y = r.getY();
    const auto w = r.getWidth();
    const auto h = r.getHeight();
    // A height of 28 gives 11.76; a height of 20 would give 8.4 and is raised to 9, and one of 40
    // is held at 12.
    const auto labelSize = juce::jlimit (9.0f, 12.0f, 0.42f * h);

    // The lamp sits in a column at the left, its dot centred between a quarter of
    // the height in and the column's right edge.
    const auto columnRight = x + juce::jmin (w, 0.9f * h);
    // For x = 0.5 and a height of 28, the column ends at 25.7 and t is 7.5, so the dot's centre
    // lies at 16.6. On a key narrower than a quarter of its height the clamp leaves the dot at t.
    const auto t = x + 0.25f * h;
    const juce::Point<float> centre (t + juce::jmax (columnRight - t, 0.0f) * 0.5f, y + h * 0.5f);
    const auto d = juce::jmax (0.22f * h, 4.0f);

    // A disabled key shows the unlit dot even when it is toggled on; its plate keeps the accent
    // tint, only fainter.
    if (toggled && ! state.disabled)
    {
        g.setColour (accent.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (2.2f * d, 2.2f * d).withCentre (centre));
        g.setColour (accent);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
    }

    // Both subtractions are capped by what is left, so the text width never drops below 0. At 99
    // by 28 the column takes 25.2 and the right margin 9.8, leaving 64.
    const auto remaining = w - juce::jmin (w, 0.9f * h);
    const juce::Rectangle<float> textArea (columnRight, y, remaining - juce::jmin (remaining, 0.35f * h), h);

    paintKeyLabel (g, fonts, text, textArea, labelColour, labelSize);
}

void paintKeyBody (juce::Graphics& g, juce::Rectangle<float> r, bool toggled, const KeyState& state, juce::Colour accent)
{
    const auto corner = juce::jmin (0.3f * r.getHeight(), 7.0f);

    // Snap the plate to whole physical pixels so its edges stay crisp at any scale.
    const auto s = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    // Rounds in physical pixels and converts back: at a scale of 1.5, 1.0 becomes 2 / 1.5, about
    // 1.33. The lower bound on s rules out a division by zero.
    const auto snap = [s] (float v) { return std::round (v * s) / s; };
    auto plate = juce::Rectangle<float> (snap (r.getX()), snap (r.getY()), snap (r.getWidth()), snap (r.getHeight()));

    // The shift has to follow the snapping, which at a scale of 1 would turn a y of 1.5 into 2.
    // Only the plate moves; the lamp and label are placed from the unshifted area.
    if (state.down)
        plate = plate.translated (0.0f, 0.5f);

    paintKeyPlate (g, plate, corner, toggled, state, accent, state.disabled ? 0.45f : 1.0f);
}

void paintKeyPlate (juce::Graphics& g, juce::Rectangle<float> p, float corner, bool toggled, const KeyState& state,
                    juce::Colour accent, float k)
{
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;

    if (toggled)
    {
        // Painted first, so the plate's layers cover its middle and the full glow shows only in
        // the 2-unit rim. The radius grows by the same 2 units to keep the corners concentric.
        g.setColour (accent.withAlpha (0.22f * k));
        g.fillRoundedRectangle (p.expanded (2.0f), corner + 2.0f);
    }

    // Hovering thins the dark layer and strengthens the light one below, so the plate brightens
    // without a change of hue.
    g.setColour (black.withAlpha ((state.over ? 0.16f : 0.22f) * k));
    g.fillRoundedRectangle (p, corner);

    g.setColour (white.withAlpha ((state.over ? 0.18f : 0.12f) * k));
    g.fillRoundedRectangle (p, corner);

    if (toggled)
    {
        g.setColour (accent.withAlpha (0.42f * k));
        g.fillRoundedRectangle (p, corner);
    }

    g.setGradientFill (juce::ColourGradient::vertical (white.withAlpha ((toggled ? 0.85f : 0.55f) * k), p.getY(),
                                                       white.withAlpha ((toggled ? 0.4f : 0.16f) * k), p.getBottom()));
    // Inset by half its width, the rim stays inside the plate, while the outer line below is
    // pushed out by half of its own; the two meet at the plate's edge without overlapping.
    g.drawRoundedRectangle (p.reduced (0.6f), corner, 1.2f);

    g.setColour (black.withAlpha (0.3f * k));
    g.drawRoundedRectangle (p.expanded (0.5f), corner + 0.5f, 1.0f);
}

juce::Colour keyLabelColour (bool toggled, const KeyState& state)
{
    const auto& kit = kitPalette();

    // Disabled is tested first and so wins over toggled.
    if (state.disabled)
        return kit.inkDisabled;

    if (toggled)
        return juce::Colours::white;

    return state.over ? kit.ink : kit.ink.withAlpha (0.92f);
}

namespace
{
    // Draws in whatever colour the context holds, so the caller must set it first.
    void paintSingleLineLabel (juce::Graphics& g, const vantel::FontPair& fonts, const juce::String& text,
                               juce::Rectangle<float> area, float size)
    {
        const auto upper = vantel::upperCase (text);
        auto font = vantel::kitFont (fonts, true, size, 0.14f);
        const auto width = font.getStringWidthFloat (upper);
        const auto room = area.getWidth() - 8.0f;

        // A width of 70 in a room of 56 scales the size by 0.8; a width of 80 would need 0.7 and
        // stops at 0.72. The tighter kerning narrows the text a little further. The test for a
        // positive width keeps an empty label from dividing by zero.
        if (width > room && width > 0.0f)
            font = vantel::kitFont (fonts, true, size * juce::jmax (room / width, 0.72f), 0.1f);

        // Laid out whole and centred, so a label still too wide overflows its area
        // evenly instead of losing letters.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, upper, 0.0f, 0.0f);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centred);
        glyphs.draw (g);
    }
} // namespace

void paintKeyLabel (juce::Graphics& g, const vantel::FontPair* fonts, const juce::String& text,
                    juce::Rectangle<float> area, juce::Colour colour, float size)
{
    g.setColour (colour);

    const auto newline = text.indexOfChar ('\n');

    if (newline < 0)
    {
        paintSingleLineLabel (g, vantel::fontsOrFallback (fonts), text, area, size);
        return;
    }

    // Two lines at 0.92 of the size, centred as a block on the area's middle; a
    // further newline in the second line splits it again the same way.
    const auto lineSize = 0.92f * size;
    // The two boxes meet at the area's middle: a size of 10 gives lines of 9.2 in boxes of 11.2,
    // one ending and the other starting there.
    const auto boxHeight = lineSize + 2.0f;
    const juce::Rectangle<float> first (area.getX(), area.getY() + area.getHeight() * 0.5f - boxHeight,
                                        area.getWidth(), boxHeight);
    const auto second = first.translated (0.0f, boxHeight);

    paintSingleLineLabel (g, vantel::fontsOrFallback (fonts), text.substring (0, newline), first, lineSize);
    // Each call passes on a shorter text, so the recursion ends; a trailing newline just leaves an
    // empty line.
    paintKeyLabel (g, fonts, text.substring (newline + 1), second, colour, lineSize);
}
} // namespace vantelkit

/*
 * Draws a round on/off key with its caption and decides which mouse events may become a click.
 * Painting reads the engaged flag but nothing here changes it, and setting it does not repaint by
 * itself. All geometry is measured from the right edge and the vertical middle, so the circle, the
 * icon and the clickable square share one centre, 16 units in from the right.
 */
#include "kit/EngageKey.h"

#include "kit/KeyIcons.h"
#include "kit/Palette.h"

namespace vantel
{
EngageKey::EngageKey (const FontPair* fontsToUse)
    : juce::Button ("Engage"),
      fonts (fontsToUse)
{
    setTitle ("Engage");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

EngageKey::~EngageKey() = default;

TextRunList EngageKey::engageRuns() const
{
    TextRunList runs;
    // The caption's box ends 43 units from the right edge, 12 short of the circle and 8 short of
    // the clickable square.
    appendTextRun (runs, "ENGAGE", kitFont (fontsOrFallback (fonts), true, 10.0f, 0.16f),
                   { 0.0f, 0.0f, (float) getWidth() - 43.0f, (float) getHeight() },
                   palette().text, juce::Justification::centredRight, false);
    return runs;
}

bool EngageKey::hitTest (int x, int y)
{
    // A 38-unit square around the 30-unit circle leaves a margin of 4 on each side. At a height of
    // 40 it takes y from 1 up to, but not including, 39.
    const auto left = (float) getWidth() - 35.0f;
    const auto top = (float) getHeight() / 2.0f - 19.0f;
    const auto fx = (float) x;
    const auto fy = (float) y;

    return fx >= left && fx < left + 38.0f && fy >= top && fy < top + 38.0f;
}

void EngageKey::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto& p = palette();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> circle (w - 31.0f, h / 2.0f - 15.0f, 30.0f, 30.0f);

    auto iconColour = p.textDim;

    if (engaged)
    {
        g.setColour (isDown ? p.text.darker (0.15f) : (isHighlighted ? p.text.darker (0.06f) : p.text));
        g.fillEllipse (circle);
        iconColour = p.onLight;
    }
    else
    {
        g.setColour (isHighlighted ? p.surfaceHover : p.surface);
        g.fillEllipse (circle);
        g.setColour (p.border.brighter (0.3f));
        // The line is centred on its path, so a 29-unit ellipse with a 1-unit line ends exactly at
        // the edge of the 30-unit fill.
        g.drawEllipse (w - 30.5f, h / 2.0f - 14.5f, 29.0f, 29.0f, 1.0f);
    }

    paintKeyIcon (g, 9, { w - 24.0f, h / 2.0f - 8.0f, 16.0f, 16.0f }, iconColour);
    drawTextRuns (g, engageRuns());
}

// juce::Button reacts to every mouse button; the right button opens the context
// action instead, and its drag and release must not complete a click either.
void EngageKey::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // With no handler set the press is still swallowed.
        if (onRightClick != nullptr)
            onRightClick();

        return;
    }

    juce::Button::mouseDown (e);
}

void EngageKey::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseDrag (e);
}

void EngageKey::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Button::mouseUp (e);
}
} // namespace vantel

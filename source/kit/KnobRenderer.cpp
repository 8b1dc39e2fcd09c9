/*
 * Draws a knob in two layers. The body (groove, shadow and glass cap, over a blurred backdrop if
 * one is set) is rendered into bodyImage at the physical pixel scale and reused until the scale,
 * diameter or backdrop changes; the track, pointer and state rings are drawn on top at every
 * paint. paint calls updateCaches before anything else, because the positions depend on
 * bodyExtent. The same step sets glassIsLight, which Knob reads to choose its caption ink, so
 * captions should be laid out after the body has been painted.
 */
#include "KnobRenderer.h"

#include "KitPalette.h"
#include "Palette.h"

#include <cmath>

namespace vantelkit
{
namespace
{
    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    juce::Colour white (float alpha)  { return juce::Colours::white.withAlpha (alpha); }
    juce::Colour black (float alpha)  { return juce::Colours::black.withAlpha (alpha); }

    juce::Rectangle<float> circleBounds (juce::Point<float> c, float radius)
    {
        return { c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius };
    }

    // Angles run clockwise from the top, as in addCentredArc: 0 points straight up and a quarter
    // turn points right. The cosine is subtracted because y grows downwards.
    juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle)
    {
        return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
    }

    // Values outside 0 to 1 are held at the ends, which keeps the pointer and the track within the
    // groove.
    float sweepAngle (float value)
    {
        return KnobRenderer::startAngle + (KnobRenderer::endAngle - KnobRenderer::startAngle) * juce::jlimit (0.0f, 1.0f, value);
    }
} // namespace

juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return path;
}

void paintCircleShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float spread, float offsetY, float alpha)
{
    const float outer = radius + spread;

    // The cap radius passed in can be negative on a tiny knob, and outer is a divisor below.
    if (outer <= 0.0f)
        return;

    const juce::Point<float> c (centre.x, centre.y + offsetY);
    juce::ColourGradient gradient (black (alpha), c, juce::Colours::transparentBlack, { c.x + outer, c.y }, true);
    // Holds the full alpha up to just inside the circle's edge, then fades to clear at outer. A
    // radius of 66.8 with a spread of 12 puts the stop at 62.6 / 78.8, about 0.79. The limits keep
    // it inside the gradient and ahead of the final stop.
    gradient.addColour (juce::jlimit (0.0, 0.99, (double) ((radius - 0.35f * spread) / outer)), black (alpha));
    g.setGradientFill (gradient);
    g.fillEllipse (circleBounds (c, outer));
}

KnobRenderer::KnobRenderer (int sizeClassToUse, juce::Colour accentColour)
    : sizeClass (sizeClassToUse), accent (accentColour)
{
}

void KnobRenderer::setBackdrop (const juce::Image& crop)
{
    // JUCE images share their pixels when assigned, so a copy keeps later drawing into the
    // caller's image out of this one. The zero scale forces a rebuild at the next paint, since
    // paint asks for at least 0.25.
    backdrop = crop.createCopy();
    cachedScale = 0.0f;
}

void KnobRenderer::paint (juce::Graphics& g, juce::Point<float> centre, float diameter, float value, const KnobState& state)
{
    const float s = juce::jmax ((float) g.getInternalContext().getPhysicalPixelScaleFactor(), 0.25f);
    const auto geo = computeKnobGeometry (diameter, sizeClass);
    updateCaches (geo, s);

    // Snap the cached image to whole physical pixels so that it is not resampled.
    const float h = bodyExtent / 2.0f;
    // At a scale of 1.5, a left edge of 10.2 is 15.3 pixels, which rounds to 15 and comes back as
    // 10.0.
    const float x0 = std::round ((centre.x - h) * s) / s;
    const float y0 = std::round ((centre.y - h) * s) / s;

    g.setOpacity (state.disabled ? 0.45f : 1.0f);
    g.drawImageTransformed (bodyImage, juce::AffineTransform::scale (1.0f / s).translated (x0, y0));
    g.setOpacity (1.0f);

    // The centre is taken again from the snapped corner; using the caller's centre would leave the
    // track and pointer up to half a pixel off the cached groove and cap.
    const juce::Point<float> c (x0 + h, y0 + h);
    paintTrack (g, c, geo, value, state);
    paintPointer (g, c, geo, value, state);

    if (state.over && ! state.disabled)
    {
        g.setColour (white (state.down ? 0.18f : 0.1f));
        g.drawEllipse (circleBounds (c, geo.capRadius), 1.0f);
    }

    // Both rings sit 2.5 units outside the track's edge, at 79.5 for a large knob of 160. The
    // learning ring is drawn later and thicker, so it covers the focus ring when both apply.
    const float ringRadius = juce::jmax (geo.trackWidth, geo.grooveWidth) / 2.0f + geo.trackRadius + 2.5f;

    if (state.focused)
    {
        g.setColour (accent.withAlpha (0.7f));
        g.drawEllipse (circleBounds (c, ringRadius), 1.0f);
    }

    if (state.learning)
    {
        g.setColour (vantel::palette().amber);
        g.drawEllipse (circleBounds (c, ringRadius), 2.0f);
    }
}

void KnobRenderer::updateCaches (const KnobGeometry& geo, float scale)
{
    // Value, state and accent play no part in the cached body, so they can change at every paint
    // without a rebuild.
    if (scale == cachedScale && geo.diameter == cachedDiameter && bodyImage.isValid())
        return;

    cachedScale = scale;
    cachedDiameter = geo.diameter;
    // Leaves room on each side for the shadow and its downward offset: a diameter of 160 gives 192
    // units, or 288 pixels at a scale of 1.5.
    bodyExtent = std::ceil (geo.diameter + 2.0f * (geo.shadowSpread + 4.0f));
    const int n = juce::jmax ((int) std::ceil (bodyExtent * scale), 4);
    bodyImage = juce::Image (juce::Image::ARGB, n, n, true);

    // Must come before renderBody, whose glass cap draws the blurred image made here.
    renderBackdrop (geo, scale);

    juce::Graphics g (bodyImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    const juce::Point<float> c (bodyExtent / 2.0f, bodyExtent / 2.0f);
    renderBody (g, c, geo);
    renderCap (g, c, geo);
    ++bodyRenderCount;
}

void KnobRenderer::renderBackdrop (const KnobGeometry& geo, float scale)
{
    // Cleared first, so that each early return below leaves the plain dark glass and light caption
    // ink.
    blurredBackdrop = {};
    glassIsLight = false;

    if (! backdrop.isValid() || geo.diameter <= 0.0f)
        return;

    // The part of the scene under the cap (clipped to the crop for knobs too small to have a cap).
    const float f = 2.0f * geo.capRadius / geo.diameter;
    const auto W = (float) backdrop.getWidth();
    const auto H = (float) backdrop.getHeight();
    // The crop is taken to span the knob's whole diameter. For a large knob of 160, f is 0.835, so
    // a crop 320 pixels wide gives a left edge of 26 and a width of 267.
    const juce::Rectangle<int> under ((int) std::round ((1.0f - f) * W / 2.0f),
                                      (int) std::round ((1.0f - f) * H / 2.0f),
                                      juce::jmax ((int) std::round (W * f), 1),
                                      juce::jmax ((int) std::round (H * f), 1));
    const auto area = under.getIntersection (backdrop.getBounds());

    if (area.isEmpty())
        return;

    const auto crop = backdrop.getClippedImage (area);

    // Blur by scaling down to a grid of about a seventh of the cap's pixels and up again.
    const int m = juce::jmax ((int) std::ceil (2.0f * geo.capRadius * scale), 4);
    // The grid follows the cap's pixel count, so the blur looks alike at different scales; 134
    // pixels give a grid of 19.
    const int t = juce::jmax (m / 7, 3);

    juce::Image tiny (juce::Image::RGB, t, t, true);
    {
        juce::Graphics g (tiny);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (crop, juce::Rectangle<float> (0.0f, 0.0f, (float) t, (float) t), juce::RectanglePlacement::stretchToFit);
    }

    double brightness = 0.0;

    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x)
            brightness += tiny.getPixelAt (x, y).getPerceivedBrightness();

    const auto average = (float) (brightness / (double) (t * t));

    blurredBackdrop = juce::Image (juce::Image::RGB, m, m, true);
    {
        juce::Graphics g (blurredBackdrop);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (tiny, juce::Rectangle<float> (0.0f, 0.0f, (float) m, (float) m), juce::RectanglePlacement::stretchToFit);
    }

    // Estimates the brightness once paintGlassCap has laid its white veil of 0.14 over the image,
    // so the two numbers must change together. The glass counts as light from an average of about
    // 0.51.
    glassIsLight = average * 0.86f + 0.14f > 0.58f;
}

void KnobRenderer::renderBody (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo) const
{
    const auto groove = arcPath (c, geo.trackRadius, startAngle, endAngle);
    g.setColour (black (0.26f));
    g.strokePath (groove, roundStroke (geo.grooveWidth + 1.0f));
    g.setColour (white (0.3f));
    g.strokePath (groove, roundStroke (juce::jmax (0.45f * geo.grooveWidth, 1.0f)));

    // Painted after the groove so that the shadow falls across it, and before the cap so that the
    // glass lies on top.
    paintCircleShadow (g, c, geo.capRadius, geo.shadowSpread, 0.4f * geo.shadowSpread, 0.3f);
    paintGlassCap (g, c, geo.capRadius);
}

void KnobRenderer::paintGlassCap (juce::Graphics& g, juce::Point<float> c, float radius) const
{
    const juce::Graphics::ScopedSaveState saved (g);
    const auto square = circleBounds (c, radius);
    juce::Path circle;
    circle.addEllipse (square);
    g.reduceClipRegion (circle);

    float veil = 0.1f;

    if (blurredBackdrop.isValid())
    {
        // Images are drawn with the opacity of the current fill, which still comes from the
        // shadow.
        g.setOpacity (1.0f);
        g.drawImage (blurredBackdrop, square, juce::RectanglePlacement::stretchToFit);
        veil = 0.14f;
    }
    else
    {
        g.setColour (black (0.26f));
        g.fillEllipse (square);
    }

    g.setColour (white (veil));
    g.fillEllipse (square);

    juce::ColourGradient vignette (juce::Colours::transparentBlack, c, black (0.22f), { c.x + radius, c.y }, true);
    // Keeps the inner 72 percent of the cap clear; without this stop the darkening would begin at
    // the centre, behind the number.
    vignette.addColour (0.72, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillEllipse (square);
}

void KnobRenderer::renderCap (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo) const
{
    const float e = geo.capRadius;

    {
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path cap;
        cap.addEllipse (circleBounds (c, e));
        // The gloss ellipse reaches slightly above the cap, to 1.045 e, so it is clipped. The clip
        // has to end before the rim, whose dark line lies outside the cap.
        g.reduceClipRegion (cap);

        g.setGradientFill (juce::ColourGradient (white (0.34f), c.x - 0.45f * e, c.y - 0.85f * e,
                                                 white (0.0f), c.x, c.y - 0.05f * e, false));
        g.fillEllipse (juce::Rectangle<float> (1.7f * e, 1.25f * e).withCentre ({ c.x - 0.12f * e, c.y - 0.42f * e }));
    }

    g.setGradientFill (juce::ColourGradient (white (0.85f), c.x, c.y - e, white (0.22f), c.x, c.y + e, false));
    // Half the stroke width is taken off the radius, so the light line ends exactly at the cap's
    // edge, where the dark line below begins.
    g.drawEllipse (circleBounds (c, e - 0.6f), 1.2f);

    g.setColour (black (0.3f));
    g.drawEllipse (circleBounds (c, e + 0.5f), 1.0f);
}

void KnobRenderer::paintTrack (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo, float value, const KnobState& state) const
{
    const float a0 = startAngle;
    const float a1 = sweepAngle (value);

    // At the start of the range there is no arc to show, and the rounded stroke ends would still
    // leave a dot.
    if (std::abs (a1 - a0) < 0.002f)
        return;

    const auto arc = arcPath (c, geo.trackRadius, juce::jmin (a0, a1), juce::jmax (a0, a1));
    const auto k = state.disabled ? kitPalette().inkDisabled
                                  : (state.down ? accent.brighter (0.18f) : accent);

    // The dark edge and the glow are wider than the track, so they go underneath it. A disabled
    // knob gets the plain grey arc alone.
    if (! state.disabled)
    {
        g.setColour (black (0.3f));
        g.strokePath (arc, roundStroke (geo.trackWidth + 1.6f));

        if (geo.glowWidth > 0.0f)
        {
            const float lift = state.down ? 1.6f : (state.over ? 1.25f : 1.0f);
            g.setColour (k.withAlpha (0.16f * lift));
            g.strokePath (arc, roundStroke (geo.glowWidth));
        }
    }

    g.setColour (k);
    g.strokePath (arc, roundStroke (geo.trackWidth));
}

void KnobRenderer::paintPointer (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo, float value, const KnobState& state) const
{
    const float a = sweepAngle (value);
    juce::Path pointer;
    // The pointer keeps to the outer part of the cap, from 49.4 to 62.1 units at a cap radius of
    // 66.8, which leaves the middle to the value text.
    pointer.startNewSubPath (onCircle (c, geo.capRadius * geo.pointerInner, a));
    pointer.lineTo (onCircle (c, geo.capRadius * geo.pointerOuter, a));

    g.setColour (black (0.45f));
    // The wider dark stroke goes first and shows as an edge of 0.8 units around the pointer,
    // keeping it visible on light glass.
    g.strokePath (pointer, roundStroke (geo.pointerWidth + 1.6f));
    g.setColour (state.disabled ? kitPalette().inkDisabled : kitPalette().ink);
    g.strokePath (pointer, roundStroke (geo.pointerWidth));
}
} // namespace vantelkit

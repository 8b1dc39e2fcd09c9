// The knob renderer: geometry, the cached body and its rebuilds, the glass's
// light or dark reading of the scene, and pixels of the value arc and pointer.
#include "kit/KitKnob.h"
#include "kit/KitPalette.h"
#include "kit/KnobRenderer.h"
#include "kit/Palette.h"
#include "support/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vantelkit::KnobGeometry;
using vantelkit::KnobRenderer;

// 1.5 is included because it puts edges and centres on fractional pixels, where rounding of the
// body's position shows.
constexpr float scales[] { 1.0f, 1.5f, 2.0f };

struct GeometryCase
{
    float diameter;
    int sizeClass;
    KnobGeometry expected;
};

// The figures show which sizes scale and which stop at a minimum. Pointer width is 0.01625 of the
// diameter, 2.535 at 156, but 1.5 at both smaller sizes. Shadow spread is 0.075 of it, 5.1 at 68,
// but 3 at 22 where the share would be 1.65. Glow is 2.4 track widths, and zero for class 2.
TEST (KnobGeometry, SizesFollowDiameterAndClass)
{
    // diameter, trackRadius, grooveWidth, trackWidth, glowWidth, capRadius, inner, outer, pointerWidth, shadowSpread
    const GeometryCase cases[] {
        { 156.0f, 0, { 156.0f, 73.515f, 3.12f, 3.12f, 7.488f, 65.13f, 0.74f, 0.93f, 2.535f, 11.7f } },
        { 68.0f, 1, { 68.0f, 31.9226f, 1.6048f, 1.6048f, 3.85152f, 27.60965f, 0.74f, 0.93f, 1.5f, 5.1f } },
        { 22.0f, 2, { 22.0f, 9.7f, 1.6f, 1.6f, 0.0f, 6.9f, 0.74f, 0.93f, 1.5f, 3.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "diameter " << c.diameter << ", class " << c.sizeClass);
        const auto g = vantelkit::computeKnobGeometry (c.diameter, c.sizeClass);
        EXPECT_FLOAT_EQ (g.diameter, c.expected.diameter);
        EXPECT_NEAR (g.trackRadius, c.expected.trackRadius, 1.0e-4f);
        EXPECT_NEAR (g.grooveWidth, c.expected.grooveWidth, 1.0e-4f);
        EXPECT_NEAR (g.trackWidth, c.expected.trackWidth, 1.0e-4f);
        EXPECT_NEAR (g.glowWidth, c.expected.glowWidth, 1.0e-4f);
        EXPECT_NEAR (g.capRadius, c.expected.capRadius, 1.0e-4f);
        EXPECT_FLOAT_EQ (g.pointerInner, c.expected.pointerInner);
        EXPECT_FLOAT_EQ (g.pointerOuter, c.expected.pointerOuter);
        EXPECT_NEAR (g.pointerWidth, c.expected.pointerWidth, 1.0e-4f);
        EXPECT_NEAR (g.shadowSpread, c.expected.shadowSpread, 1.0e-4f);
    }
}

/** Paints a bare renderer the way a component snapshot does: a transform of the pixel scale. */
juce::Image paintRenderer (KnobRenderer& renderer, float diameter, float value, float scale,
                           const vantelkit::KnobState& state = {})
{
    // There are 20 units of room on each side, so rings and shadow are not cut off. Diameter 156
    // at scale 2 gives 392 pixels. The image starts out transparent, so alpha 0 means nothing was
    // painted there.
    const int side = (int) std::ceil ((diameter + 40.0f) * scale);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    // No scale is passed to the renderer; it has to find it from this transform. The centre and
    // diameter given to paint stay in unscaled units.
    g.addTransform (juce::AffineTransform::scale (scale));
    const float middle = (diameter + 40.0f) / 2.0f;
    renderer.paint (g, { middle, middle }, diameter, value, state);
    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Different sizes count as a difference at once, and the loops below can then use one image's
    // bounds for both.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::Image uniformImage (juce::uint8 level, int width = 40, int height = 40)
{
    // The last argument leaves the new pixels uncleared, so the fill that follows is needed for
    // defined content.
    juce::Image image (juce::Image::RGB, width, height, false);
    image.clear (image.getBounds(), juce::Colour (level, level, level));
    return image;
}

TEST (KnobRenderer, BodyImageIsSizedInPhysicalPixels)
{
    KnobRenderer large (0, vantel::palette().accent);
    paintRenderer (large, 156.0f, 0.5f, 2.0f);
    // The extent is in knob units: 156 plus 16 on each side. Only the image is multiplied by the
    // scale, 188 * 2 = 376. The small knob gets 7 units on each side, 22 + 14 = 36.
    EXPECT_FLOAT_EQ (large.bodyExtent, 188.0f);
    EXPECT_EQ (large.bodyImage.getWidth(), 376);
    EXPECT_EQ (large.bodyImage.getHeight(), 376);
    EXPECT_FLOAT_EQ (large.cachedScale, 2.0f);
    EXPECT_FLOAT_EQ (large.cachedDiameter, 156.0f);

    KnobRenderer small (2, vantel::palette().accent);
    paintRenderer (small, 22.0f, 0.5f, 1.0f);
    EXPECT_EQ (small.bodyImage.getWidth(), 36);

    // A pixel scale below a quarter counts as a quarter: never an image below 4 x 4.
    KnobRenderer tiny (2, vantel::palette().accent);
    paintRenderer (tiny, 2.0f, 0.5f, 0.1f);
    EXPECT_FLOAT_EQ (tiny.cachedScale, 0.25f);
    EXPECT_EQ (tiny.bodyImage.getWidth(), 4);
}

TEST (KnobRenderer, TinyKnobsWithABackdropKeepTheirImagesAtTheMinimumSizes)
{
    for (const float diameter : { 0.0f, 3.0f, 8.0f })
    {
        SCOPED_TRACE (testing::Message() << "diameter " << diameter);
        KnobRenderer renderer (0, vantel::palette().accent);
        // A backdrop of 2 by 1 pixels meets very small caps here, so both the source and the
        // target of the blur are near nothing.
        renderer.setBackdrop (uniformImage (255, 2, 1));
        paintRenderer (renderer, diameter, 0.5f, 1.0f);
        EXPECT_GE (renderer.bodyImage.getWidth(), 4);

        // A blur may be missing altogether at these sizes; the minimum width holds only for one
        // that exists.
        if (renderer.blurredBackdrop.isValid())
        {
            EXPECT_GE (renderer.blurredBackdrop.getWidth(), 4);
        }
    }
}

TEST (KnobRenderer, CacheIsRebuiltOnlyWhenScaleSizeOrBackdropChange)
{
    vantel::KitKnob knob (&knobtests::kitFonts(), 0, "SIZE", vantel::palette().accent, "Size", 0, 156.0f, &knobtests::kitFonts());
    knob.placeAt ({ 168.0f, 300.0f });
    auto& renderer = knob.renderer;

    // Creating and placing the knob renders nothing; the first paint builds the body.
    EXPECT_EQ (renderer.getBodyRenderCount(), 0);
    knobtests::snapshot (knob, 1.0f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 1);
    knobtests::snapshot (knob, 1.0f);
    // Changing the value between two snapshots shows that the arc and pointer are not part of the
    // cached body. If they were, each turn of the knob would cost a rebuild.
    knob.setValue (0.7);
    knobtests::snapshot (knob, 1.0f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 1) << "a repaint at the same scale reuses the body";

    knobtests::snapshot (knob, 1.5f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 2);
    // The extent of 188 units at scale 1.5 gives 282 pixels.
    EXPECT_EQ (renderer.bodyImage.getWidth(), 282);
    knobtests::snapshot (knob, 1.5f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 2);

    // A new backdrop drops the old blur at once, while the new blur and body are made in the next
    // paint. Between the two calls the renderer holds no valid blur.
    renderer.setBackdrop (uniformImage (200));
    EXPECT_FALSE (renderer.blurredBackdrop.isValid()) << "the blur waits for the next paint";
    knobtests::snapshot (knob, 1.5f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 3) << "a new backdrop re-renders at the same scale";
    EXPECT_TRUE (renderer.blurredBackdrop.isValid());
    // The blur covers only the cap's diameter, not the whole body: 2 * 65.13 * 1.5 = 195.39,
    // rounded up to 196.
    EXPECT_EQ (renderer.blurredBackdrop.getWidth(), (int) std::ceil (2.0f * 65.13f * 1.5f));

    // Two snapshots at the new scale raise the count by one, from 3 to 4, so the second reuses
    // what the first built.
    knobtests::snapshot (knob, 2.0f);
    knobtests::snapshot (knob, 2.0f);
    EXPECT_EQ (renderer.getBodyRenderCount(), 4);
}

TEST (KnobRenderer, GlassReadsTheBrightnessOfTheSceneBehindIt)
{
    // The switch lies at an average perceived brightness of 0.44 / 0.86 (about 0.5116).
    const struct { juce::uint8 level; bool light; } cases[] {
        { 0, false }, { 0x80, false }, { 0x86, true }, { 0xff, true },
    };

    // The two middle levels sit on either side of the switch: 0x80 is 128 / 255 = 0.502 and reads
    // dark, 0x86 is 134 / 255 = 0.525 and reads light. For a grey the brightness is simply its
    // level.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "grey level " << (int) c.level);
        KnobRenderer renderer (0, vantel::palette().accent);
        renderer.setBackdrop (uniformImage (c.level, 170, 160));
        paintRenderer (renderer, 156.0f, 0.5f, 1.0f);
        EXPECT_EQ (renderer.glassIsLight, c.light);
    }

    // With no backdrop there is nothing to measure, and the glass counts as dark, which keeps the
    // light cap ink.
    KnobRenderer bare (0, vantel::palette().accent);
    paintRenderer (bare, 156.0f, 0.5f, 1.0f);
    EXPECT_FALSE (bare.glassIsLight);
    EXPECT_FALSE (bare.blurredBackdrop.isValid());
}

TEST (KnobRenderer, ValuesOutsideTheRangeDrawLikeItsEnds)
{
    KnobRenderer renderer (1, vantel::palette().accent);
    // Both images of a pair come from one renderer at one size and scale, so they share the cached
    // body. C++ leaves open which argument is painted first, and the comparison doesn't depend on
    // it.
    EXPECT_TRUE (sameImages (paintRenderer (renderer, 68.0f, -0.4f, 2.0f), paintRenderer (renderer, 68.0f, 0.0f, 2.0f)));
    EXPECT_TRUE (sameImages (paintRenderer (renderer, 68.0f, 1.7f, 2.0f), paintRenderer (renderer, 68.0f, 1.0f, 2.0f)));
}

//==============================================================================
/*  Pixels of a large knob as the window places it: centre (118, 106) in its
    bounds, diameter 156, on a transparent snapshot. */
class KnobPixels : public testing::Test
{
protected:
    KnobPixels()
    {
        knob.setRange (0.0, 1.0);
        knob.placeAt ({ 168.0f, 300.0f });
    }

    // The knob keeps its value, and the renderer keeps only the body of the latest scale. A call
    // to bodyPixelAt must therefore follow a render at the same scale.
    juce::Image render (double value, float scale)
    {
        knob.setValue (value, juce::dontSendNotification);
        return knobtests::snapshot (knob, scale);
    }

    /** The point at a distance from the centre, along an angle clockwise from 12 o'clock. */
    juce::Point<float> along (float angle, float radius) const
    {
        // Because y grows downwards, the cosine is subtracted. Angle 0 gives the point straight
        // above the centre, pi / 2 the one to its right, and 5 pi / 4 one at the lower left.
        return { knob.centre.x + radius * std::sin (angle), knob.centre.y - radius * std::cos (angle) };
    }

    /** The stroke of the groove alone (black 0.26, then white 0.3) over nothing. */
    static juce::Colour grooveColour()
    {
        // Painting the two layers into a real pixel gives the same 8-bit rounding as the
        // renderer's own drawing. The combined alpha is 1 - 0.74 * 0.7, about 0.48.
        juce::Image image (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillAll();
        return image.getPixelAt (0, 0);
    }

    /** The cached body's pixel under a point of the knob, with the body placed as paint places it. */
    juce::Colour bodyPixelAt (juce::Point<float> point, float scale) const
    {
        const auto& r = knob.renderer;
        const float h = r.bodyExtent / 2.0f;
        // The body's corner is rounded to a whole pixel, while the point is floored to the pixel
        // holding it. At scale 1 the corner is (118 - 94, 106 - 94) = (24, 12), so the top of the
        // track at y = 32.485 reads body row 20.
        const int x0 = (int) std::round ((knob.centre.x - h) * scale);
        const int y0 = (int) std::round ((knob.centre.y - h) * scale);
        return r.bodyImage.getPixelAt ((int) std::floor (point.x * scale) - x0, (int) std::floor (point.y * scale) - y0);
    }

    vantel::KitKnob knob { &knobtests::kitFonts(), 0, "SIZE", vantel::palette().accent, "Size", 0, 156.0f, &knobtests::kitFonts() };
    // Must match the diameter and size class given to the knob above, or the sampled points miss
    // the arc and pointer.
    const vantelkit::KnobGeometry geo = vantelkit::computeKnobGeometry (156.0f, 0);
    const juce::Colour accent = vantel::palette().accent;
    const juce::Colour ink = vantelkit::kitPalette().ink;
};

TEST_F (KnobPixels, ValueArcCoversTheSweepUpToTheValue)
{
    const float pi = juce::MathConstants<float>::pi;

    for (const float scale : scales)
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        const auto image = render (0.25, scale);   // the arc runs from 5 pi / 4 to 5 pi / 4 + 3 pi / 8

        // The first and last samples are moved in from the arc's ends, by 0.1 and 0.05 radians or
        // about 7.4 and 3.7 units, so that blended edge pixels can't spoil an exact match.
        EXPECT_EQ (knobtests::pixelAt (image, along (1.25f * pi + 0.1f, geo.trackRadius), scale), accent);
        EXPECT_EQ (knobtests::pixelAt (image, along (1.5f * pi, geo.trackRadius), scale), accent);
        EXPECT_EQ (knobtests::pixelAt (image, along (1.625f * pi - 0.05f, geo.trackRadius), scale), accent);

        // Past the value only the cached body shows, blitted pixel for pixel.
        const auto top = along (0.0f, geo.trackRadius);
        // 12 o'clock is the middle of the sweep, value 0.5, well past the arc's end at 0.25.
        EXPECT_EQ (knobtests::pixelAt (image, top, scale), bodyPixelAt (top, scale));
    }

    // The groove at 12 o'clock, where no shadow reaches: black 0.26 under white 0.3.
    render (0.25, 2.0f);
    EXPECT_LE (knobtests::channelDistance (bodyPixelAt (along (0.0f, geo.trackRadius), 2.0f), grooveColour()), 4);
}

TEST_F (KnobPixels, ArcStartsOnceTheSweepReachesTwoThousandthsOfARadian)
{
    const float pi = juce::MathConstants<float>::pi;
    const auto start = along (1.25f * pi, geo.trackRadius);

    // At 0 nothing is drawn over the body there: no arc, no shadow, no glow.
    const auto atZero = knobtests::pixelAt (render (0.0, 2.0f), start, 2.0f);
    EXPECT_EQ (atZero, bodyPixelAt (start, 2.0f));
    // The full sweep is 3 pi / 2, about 4.712. A value of 0.0004 gives 0.00188 radians, just under
    // the limit, and 0.0005 gives 0.00236, just over it.
    EXPECT_EQ (knobtests::pixelAt (render (0.0004, 2.0f), start, 2.0f), atZero);
    // This arc is only about 0.17 units long, a third of a pixel at scale 2. The pixel is still
    // fully accent, so the stroke has to reach beyond its end points.
    EXPECT_EQ (knobtests::pixelAt (render (0.0005, 2.0f), start, 2.0f), accent);
}

TEST_F (KnobPixels, PointerPointsAtTheEndsOfTheSweep)
{
    const float pi = juce::MathConstants<float>::pi;
    // Halfway along the pointer, 0.835 of the cap radius or about 54.4 units out, away from its
    // blended ends.
    const float pointerMiddle = geo.capRadius * (geo.pointerInner + geo.pointerOuter) / 2.0f;
    const auto lowerLeft = along (1.25f * pi, pointerMiddle);     // 5 pi / 4
    const auto lowerRight = along (2.75f * pi, pointerMiddle);    // 11 pi / 4

    for (const float scale : scales)
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        const auto atMinimum = render (0.0, scale);
        EXPECT_LE (knobtests::channelDistance (knobtests::pixelAt (atMinimum, lowerLeft, scale), ink), 3);
        // Checking the opposite end as well shows that the ink found at the first point comes from
        // the pointer and not from the body.
        EXPECT_GT (knobtests::channelDistance (knobtests::pixelAt (atMinimum, lowerRight, scale), ink), 60);

        const auto atMaximum = render (1.0, scale);
        EXPECT_LE (knobtests::channelDistance (knobtests::pixelAt (atMaximum, lowerRight, scale), ink), 3);
        EXPECT_GT (knobtests::channelDistance (knobtests::pixelAt (atMaximum, lowerLeft, scale), ink), 60);
    }
}

TEST_F (KnobPixels, DisabledKnobDrawsArcAndPointerInInkDisabledWithoutGlow)
{
    const float pi = juce::MathConstants<float>::pi;
    const auto inkDisabled = vantelkit::kitPalette().inkDisabled;
    const auto onArc = along (1.75f * pi, geo.trackRadius);
    // 2.5 units out lies past the groove's half width of 1.56 but still in the glow.
    const auto inGlow = along (1.75f * pi, geo.trackRadius + 2.5f);   // outside arc, groove and arc shadow

    const auto enabled = render (1.0, 2.0f);
    // The enabled knob is measured first to prove that there is a glow at this point; otherwise
    // the low alpha after disabling would show nothing.
    EXPECT_GT (knobtests::pixelAt (enabled, inGlow, 2.0f).getAlpha(), 25);

    knob.setEnabled (false);
    const auto disabled = render (1.0, 2.0f);
    EXPECT_EQ (knobtests::pixelAt (disabled, onArc, 2.0f), inkDisabled);
    EXPECT_EQ (knobtests::pixelAt (disabled, along (2.75f * pi, geo.capRadius * 0.835f), 2.0f), inkDisabled);
    EXPECT_LT (knobtests::pixelAt (disabled, inGlow, 2.0f).getAlpha(), 8);
}
TEST (KnobRenderer, RingsForFocusAndLearningLieOutsideTheArcAndHoverOnTheCap)
{
    const auto geo = vantelkit::computeKnobGeometry (156.0f, 0);
    // The ring's centre line is 2.5 units outside the track's outer edge: 73.515 + 1.56 + 2.5 =
    // 77.575.
    const float ringRadius = geo.trackWidth / 2.0f + geo.trackRadius + 2.5f;
    const float scale = 2.0f, middle = (156.0f + 40.0f) / 2.0f;
    const juce::Point<float> ringTop { middle, middle - ringRadius };
    const juce::Point<float> capRight { middle + geo.capRadius, middle };

    KnobRenderer renderer (0, vantel::palette().accent);
    // One renderer paints all states in turn, so state has to be applied on each paint and must
    // not stick in the cached body.
    const auto at = [&] (const vantelkit::KnobState& state, juce::Point<float> point)
    {
        return knobtests::pixelAt (paintRenderer (renderer, 156.0f, 0.5f, scale, state), point, scale);
    };

    vantelkit::KnobState plain, focused, learning, both, over, overDisabled, disabled;
    focused.focused = true;
    learning.learning = true;
    both.focused = both.learning = true;
    over.over = true;
    overDisabled.over = overDisabled.disabled = true;
    disabled.disabled = true;

    // At value 0.5 the arc ends exactly at 12 o'clock, yet neither it nor the body paints as far
    // out as the ring. Any alpha found there later belongs to a ring.
    EXPECT_EQ (at (plain, ringTop).getAlpha(), 0);
    const auto focusRing = at (focused, ringTop);
    EXPECT_NEAR ((int) focusRing.getAlpha(), 179, 3);
    // The ring is the accent at about 0.7 alpha (179 / 255), so opacity is removed before
    // comparing colours. The cast picks the overload that takes 0 to 255 instead of the one for a
    // float from 0 to 1.
    EXPECT_LE (knobtests::channelDistance (focusRing.withAlpha ((juce::uint8) 255), vantel::palette().accent), 3);
    EXPECT_EQ (at (learning, ringTop), vantel::palette().amber);
    EXPECT_EQ (at (both, ringTop), vantel::palette().amber) << "the learning ring is drawn last";

    EXPECT_NE (at (over, capRight), at (plain, capRight));
    // The comparison is with a disabled knob, not the plain one, because disabling alone already
    // changes how the knob is drawn.
    EXPECT_EQ (at (overDisabled, capRight), at (disabled, capRight)) << "no hover ring on a disabled knob";
}
} // namespace

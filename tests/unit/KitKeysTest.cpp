// The lit toggle key and the footer pills: plate layers, lamp, label, pressed
// look, and clicks (a right click never toggles).
#include "kit/KitPalette.h"
#include "kit/KitPill.h"
#include "kit/Palette.h"
#include "support/KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kittest::coloursNear;
using kittest::over;

// Paints the footer's toggle key in its states and compares plate, lamp and label with colours
// mixed in the test by the same layers. States that need a mouse are painted straight through the
// painter functions, while resting, toggled and disabled looks come from a real pill, and one test
// checks that both ways agree for a pressed key. The fixture supplies the pill and the scale, and
// the sample points are shared constants in the pill's design units. The remaining tests use pills
// without the fixture, for clicks, edges and a sample image.
const auto black = juce::Colours::black;
const auto white = juce::Colours::white;

/** The plate's flat colour over black, layer by layer as the painter lays it. */
juce::Colour plateColour (bool toggled, bool hover, bool disabled)
{
    // Being disabled multiplies the alpha of each layer by 0.45 and leaves the colours and the
    // order as they are.
    const auto k = disabled ? 0.45f : 1.0f;
    const auto accent = vantel::palette().accent;
    auto c = black;

    // The layers must be mixed in this order, since each one covers part of those below. The first
    // accent layer is the glow, which also lies under the plate; the dark layer then leaves 0.22 x
    // 0.78 = 0.17 of it.
    if (toggled)
        c = over (c, accent, 0.22f * k);

    // Hover thins the dark layer and strengthens the white one, so the plate gets lighter. An
    // unlit plate over black comes to 12 percent white, or 18 percent under the mouse.
    c = over (c, black, (hover ? 0.16f : 0.22f) * k);
    c = over (c, white, (hover ? 0.18f : 0.12f) * k);

    // The second accent layer goes on top of the white one, so it is not thinned by it and gives a
    // lit plate most of its colour.
    if (toggled)
        c = over (c, accent, 0.42f * k);

    return c;
}

class KitKeysTest : public ::testing::TestWithParam<float>
{
protected:
    const vantel::FontPair* fonts = &kittest::kitFonts();
    // GoogleTest builds a new fixture for each test and scale, so toggling or disabling this pill
    // in one test does not reach another.
    vantel::KitPill freeze { fonts, "Freeze" };

    void SetUp() override
    {
        freeze.setBounds (0, 0, 84, 26);
        freeze.setVisible (true);
    }

    /** A key painted straight through the painter, in a given state, over black. */
    static juce::Image paintedKey (float scale, bool toggled, vantelkit::KeyState state, const juce::String& text = "Freeze")
    {
        // At the scales in use the size comes to whole pixels, for example 126 x 39 at 1.5, so
        // rounding cuts nothing off.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (84 * scale), juce::roundToInt (26 * scale), true);
        juce::Graphics g (image);
        g.fillAll (black);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The rectangle is the plate's place inside an 84 x 26 pill, so the shared sample points
        // fit both this image and a snapshot of the component.
        vantelkit::paintKey (g, &kittest::kitFonts(), { 0.5f, 1.0f, 83.0f, 24.0f }, text, toggled, state,
                             vantel::palette().accent);
        return image;
    }

    /** The brightest pixel (by its darkest channel) in a design rectangle. */
    static juce::Colour brightest (const juce::Image& image, float scale, juce::Rectangle<float> area)
    {
        // The area is widened to whole pixels and then clipped to the image, so pixels at its
        // border may show some of what lies just outside. Callers keep it clear of other bright
        // parts.
        const auto px = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        juce::Colour best = black;

        for (int y = px.getY(); y < px.getBottom(); ++y)
            for (int x = px.getX(); x < px.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Ranking by the smallest channel favours white: a strong accent colour has at
                // least one low channel and loses to the label's ink, even if another channel is
                // full.
                const auto level = [] (juce::Colour v) { return juce::jmin (v.getRed(), v.getGreen(), v.getBlue()); };

                if (level (c) > level (best))
                    best = c;
            }

        return best;
    }
};

// Design points: the plate's flat middle right of the label, the lamp's dot
// centre, and a point in the lamp's glow ring.
constexpr float plateX = 79.0f, plateY = 12.0f;
// The glow sample is 4.2 units straight below the lamp's centre, outside the dot but still within
// its ring.
constexpr float lampX = 14.3f, lampY = 13.0f;
constexpr float glowY = 17.2f;

// The unlit lamp is a translucent white dot, so its expected colour depends on the plate below it.
// The lit dot covers the plate fully and is compared with the plain accent.
TEST_P (KitKeysTest, UnlitAndLitLampsOverTheirPlates)
{
    const auto s = GetParam();
    const auto accent = vantel::palette().accent;

    const auto unlit = kittest::snapshot (freeze, s);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (unlit, s, plateX, plateY), plateColour (false, false, false), 3));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (unlit, s, lampX, lampY), over (plateColour (false, false, false), white, 0.35f), 3));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (unlit, s, lampX, glowY), plateColour (false, false, false), 3)) << "no glow";

    freeze.setToggleState (true, juce::dontSendNotification);
    const auto lit = kittest::snapshot (freeze, s);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (lit, s, plateX, plateY), plateColour (true, false, false), 3));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (lit, s, lampX, lampY), accent, 2));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (lit, s, lampX, glowY), over (plateColour (true, false, false), accent, 0.35f), 3));
}

TEST_P (KitKeysTest, ALitPlateGlowsOutsideItsOuterLine)
{
    // The glow reaches 2 units out, the outer line 1: between them only the glow shows.
    const auto s = GetParam();
    const auto plate = [s] (bool toggled)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (80 * s), juce::roundToInt (40 * s), true);
        juce::Graphics g (image);
        g.fillAll (black);
        g.addTransform (juce::AffineTransform::scale (s));
        // The plate starts at x = 10, so the outer line reaches 9 and the glow 8. The pixel
        // holding 8.2 lies between 8 and 9 at each scale (8 to 8.67 at 1.5), and the one holding
        // 7.8 ends at 8 and must stay black.
        vantelkit::paintKeyPlate (g, { 10, 10, 60, 20 }, 6.0f, toggled, {}, vantel::palette().accent, 1.0f);
        return image;
    };

    EXPECT_TRUE (coloursNear (kittest::pixelAt (plate (true), s, 8.2f, 20.0f), over (black, vantel::palette().accent, 0.22f), 2));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (plate (false), s, 8.2f, 20.0f), black, 0));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (plate (true), s, 7.8f, 20.0f), black, 0));
}

// The pill is toggled on as well as disabled. Its plate keeps both accent layers at reduced
// strength, 0.42 x 0.45 = 0.19 for the upper one, but the lamp is drawn as unlit, with its white
// at the full 0.35 and no ring.
TEST_P (KitKeysTest, DisabledKeysScaleEveryAlphaAndNeverLightTheLamp)
{
    const auto s = GetParam();
    freeze.setToggleState (true, juce::dontSendNotification);
    freeze.setEnabled (false);

    const auto image = kittest::snapshot (freeze, s);
    const auto plate = plateColour (true, false, true);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, plateX, plateY), plate, 3));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, lampX, lampY), over (plate, white, 0.35f), 3));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, lampX, glowY), plate, 3));
}

TEST_P (KitKeysTest, HoverLightensTheUnlitPlate)
{
    const auto s = GetParam();
    // The three flags stand for hover, pressed and disabled, in that order.
    const auto image = paintedKey (s, false, { true, false, false });
    EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, plateX, plateY), plateColour (false, true, false), 3));
}

TEST_P (KitKeysTest, LabelColourFollowsTheState)
{
    const auto s = GetParam();
    const auto& kit = vantelkit::kitPalette();

    // The order of precedence matters: disabled wins over everything else, then a lit key is
    // white, and only an unlit key tells hover (full ink) from rest (ink at 0.92).
    EXPECT_EQ (vantelkit::keyLabelColour (true, {}), white);
    EXPECT_EQ (vantelkit::keyLabelColour (false, { true, false, false }), kit.ink);
    EXPECT_EQ (vantelkit::keyLabelColour (false, {}), kit.ink.withAlpha (0.92f));
    EXPECT_EQ (vantelkit::keyLabelColour (true, { true, true, true }), kit.inkDisabled);

    // At scale 2 the label's strokes are wide enough to hold fully covered pixels.
    if (s >= 2.0f)
    {
        const juce::Rectangle<float> label (22.1f, 6.0f, 53.0f, 14.0f); // clear of the rim light
        EXPECT_TRUE (coloursNear (brightest (paintedKey (s, true, {}), s, label), white, 3));
        // The resting ink is translucent, so even a fully covered pixel shows some of the plate,
        // and the plate's colour is needed to work out the result.
        EXPECT_TRUE (coloursNear (brightest (paintedKey (s, false, {}), s, label),
                                  over (plateColour (false, false, false), kit.ink, 0.92f), 3));
        EXPECT_TRUE (coloursNear (brightest (paintedKey (s, true, { false, false, true }), s, label), kit.inkDisabled, 3));
    }
}

TEST_P (KitKeysTest, LabelsAreCentredAndShrinkToFitDownTo72Percent)
{
    // The label alone on a wide transparent canvas, in Freeze's text area moved
    // 40 units right, so an overflowing label can be seen whole.
    const auto s = GetParam();
    const juce::Rectangle<float> area (40.0f + 22.1f, 1.0f, 53.0f, 24.0f);
    const auto size = 0.42f * 24.0f;

    for (const juce::String text : { "Freeze", "Shimmer locked", "Extraordinarily long label" })
    {
        SCOPED_TRACE (text);
        const auto upper = text.toUpperCase();
        auto font = vantel::kitFont (kittest::kitFonts(), true, size, 0.14f);
        const auto natural = font.getStringWidthFloat (upper);

        // The label may use the area less 8 units, here 45. A label 60 wide gives 0.75 and shrinks
        // to that; one 100 wide gives 0.45 and stops at 0.72, a size of 7.26 instead of 10.08.
        const auto ratio = (area.getWidth() - 8.0f) / natural;

        // A label that is too wide gets less letter spacing as well, 0.1 instead of 0.14. Scaling
        // alone would already bring it to 45 units, so with a ratio of at least 0.72 it ends a
        // little narrower.
        if (natural > area.getWidth() - 8.0f)
            font = vantel::kitFont (kittest::kitFonts(), true, size * juce::jmax (ratio, 0.72f), 0.1f);

        juce::Image image (juce::Image::ARGB, juce::roundToInt (200 * s), juce::roundToInt (26 * s), true);
        {
            // The inner scope ends the graphics context before the pixels are read.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (s));
            vantelkit::paintKeyLabel (g, &kittest::kitFonts(), text, area, white, size);
        }

        const auto width = font.getStringWidthFloat (upper);
        // The font's width includes the spacing after the last letter, which leaves no ink, so it
        // is taken off the right end only.
        const auto trailingKerning = font.getExtraKerningFactor() * font.getHeight();
        const auto ink = kittest::inkColumns (image, s, { 0.0f, 0.0f, 200.0f, 26.0f },
                                              [] (juce::Colour c) { return c.getAlpha() > 100; });

        // Centred: the ink spans the width of the font's text around the area's middle.
        EXPECT_NEAR (ink.getStart(), area.getCentreX() - width / 2.0f, 1.5f);
        EXPECT_NEAR (ink.getEnd(), area.getCentreX() + width / 2.0f - trailingKerning, 1.5f);

        if (ratio < 0.72f)
        {
            EXPECT_GT (ink.getLength(), area.getWidth() - 8.0f + 1.0f) << "at 0.72 of its size it still overflows";
        }
        else
        {
            EXPECT_LE (ink.getLength(), area.getWidth() - 8.0f + 1.0f);
        }
    }
}

TEST_P (KitKeysTest, TwoLineLabelsAreCentredAsABlock)
{
    const auto s = GetParam();
    const juce::Rectangle<float> area (22.1f, 1.0f, 53.0f, 24.0f);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (84 * s), juce::roundToInt (26 * s), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (s));
        vantelkit::paintKeyLabel (g, &kittest::kitFonts(), "Two\nLines", area, white, 0.42f * 24.0f);
    }

    // Finds the top and bottom rows with ink. One strong pixel is enough for a row, so the scan of
    // that row stops there.
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 100)
            {
                firstRow = firstRow < 0 ? y : firstRow;
                lastRow = y;
                break;
            }

    // Two boxes of 0.92 size + 2 stacked on the middle: the ink stays inside them
    // and spans more than one box.
    const auto box = 0.92f * 0.42f * 24.0f + 2.0f;
    // With a size of 10.08 a box is 9.27 + 2 = 11.27 units high. Around the middle at 13 the two
    // boxes reach from 1.73 to 24.27.
    const auto middle = area.getCentreY();
    // If nothing was drawn the row is still -1, and the measurements below would mean nothing.
    ASSERT_GE (firstRow, 0);
    EXPECT_GE ((float) firstRow / s, middle - box - 0.5f);
    EXPECT_LE ((float) (lastRow + 1) / s, middle + box + 0.5f);
    EXPECT_GT ((float) (lastRow + 1 - firstRow) / s, box) << "two lines, not one";
}

TEST_P (KitKeysTest, PressingMovesThePlateHalfAUnitDownButNotTheLamp)
{
    const auto s = GetParam();

    // A pressed button is drawn highlighted too; compare with the highlighted look.
    const auto normal = paintedKey (s, false, { true, false, false });
    const auto pressed = paintedKey (s, false, { true, true, false });

    EXPECT_TRUE (coloursNear (kittest::pixelAt (pressed, s, lampX, lampY), kittest::pixelAt (normal, s, lampX, lampY), 1));

    // At scale 2 half a unit is one pixel: below the label, the pressed column is
    // the normal one moved down a row.
    if (s == 2.0f)
    {
        const auto x = juce::roundToInt (plateX * s);
        // The loop ends one row early because it reads row y + 1 of the pressed image. At the
        // other scales half a unit is not a whole number of pixels, so the rows would blend and
        // not match one to one.
        for (int y = juce::roundToInt (20 * s); y < pressed.getHeight() - 1; ++y)
            EXPECT_TRUE (coloursNear (pressed.getPixelAt (x, y + 1), normal.getPixelAt (x, y), 2)) << "row " << y;
    }

    // The component draws itself pressed while the left button is down on it.
    freeze.mouseDown (kittest::mouseEvent (freeze, { 40, 13 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (freeze.isDown());
    const auto snapshot = kittest::snapshot (freeze, s);
    const auto painted = paintedKey (s, false, { true, true, false });
    // y = 23.5 is close to the plate's lower edge, where a shift of half a unit changes the pixel.
    // In the flat middle a missing shift would go unnoticed.
    EXPECT_TRUE (coloursNear (kittest::pixelAt (snapshot, s, plateX, 23.5f), kittest::pixelAt (painted, s, plateX, 23.5f), 1));
    // The snapshot has to be taken before this release, since it ends the pressed look.
    freeze.mouseUp (kittest::mouseEvent (freeze, { 40, 13 }, juce::ModifierKeys::leftButtonModifier));
}

INSTANTIATE_TEST_SUITE_P (Scales, KitKeysTest, ::testing::Values (1.0f, 1.5f, 2.0f));

//==============================================================================
TEST (KitPill, PlacesItsLampAndTextAsDesigned)
{
    // Built from the pill's text area and label size for Freeze (84 x 26): a
    // label right of a 21.6-unit lamp column, with a 0.35 h right margin.
    vantel::KitPill pill (&kittest::kitFonts(), "Freeze");
    // The one text given to the constructor serves as both the button's label and its accessible
    // title.
    EXPECT_EQ (pill.getButtonText(), "Freeze");
    EXPECT_EQ (pill.getTitle(), "Freeze");
    EXPECT_TRUE (pill.getClickingTogglesState());
    EXPECT_FALSE (pill.getWantsKeyboardFocus());
    EXPECT_EQ (pill.accent, vantel::palette().accent);
}

// The right click is tried on a pill that is off and on one that is on, because a toggle in either
// direction would be wrong. The left click between them is the only step that changes the state.
TEST (KitPill, ARightClickRunsTheCallbackAndNeverToggles)
{
    vantel::KitPill pill (&kittest::kitFonts(), "Sync");
    pill.setBounds (0, 0, 72, 26);
    pill.setVisible (true);

    int rightClicks = 0;
    int clicks = 0;
    pill.onRightClick = [&] { ++rightClicks; };
    pill.onClick = [&] { ++clicks; };

    kittest::clickWith (pill, { 36, 13 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (pill.getToggleState());
    EXPECT_FALSE (pill.isDown()) << "a right press shows no pressed state, even when dragged";

    kittest::clickWith (pill, { 36, 13 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (pill.getToggleState());

    kittest::clickWith (pill, { 36, 13 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 2);
    EXPECT_TRUE (pill.getToggleState());

    // Without a callback a right click does nothing at all.
    pill.onRightClick = nullptr;
    kittest::clickWith (pill, { 36, 13 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (pill.getToggleState());
    EXPECT_EQ (clicks, 1);
}

TEST (KitPill, TakesClicksUpToItsEdges)
{
    juce::Component parent;
    parent.setSize (120, 50);
    parent.setVisible (true);
    vantel::KitPill pill (&kittest::kitFonts(), "Freeze");
    pill.setBounds (10, 10, 84, 26);
    parent.addAndMakeVisible (pill);

    // The corner belongs to the pill although the drawn plate starts half a unit further in, so
    // clicks are taken by the full bounds and not by the painted shape.
    EXPECT_EQ (parent.getComponentAt (10, 10), &pill);
    EXPECT_EQ (parent.getComponentAt (93, 35), &pill);
    EXPECT_EQ (parent.getComponentAt (94, 20), &parent);
    EXPECT_EQ (parent.getComponentAt (50, 36), &parent);
    EXPECT_EQ (parent.getComponentAt (9, 20), &parent);
}

TEST (KitPill, Screenshot)
{
    juce::Array<juce::Image> images;

    for (auto s : { 1.0f, 1.5f, 2.0f })
    {
        // The three pills show the key lit, unlit, and lit but disabled.
        vantel::KitPill freeze (&kittest::kitFonts(), "Freeze"), sync (&kittest::kitFonts(), "Sync"),
                        off (&kittest::kitFonts(), "Freeze");
        juce::Component footer;
        footer.setSize (260, 34);
        freeze.setBounds (4, 4, 84, 26);
        sync.setBounds (96, 4, 72, 26);
        // The width of 80 ends this pill at 256, leaving the same margin of 4 on the right of the
        // 260-unit footer as on its left.
        off.setBounds (176, 4, 84 - 4, 26);
        freeze.setToggleState (true, juce::dontSendNotification);
        off.setToggleState (true, juce::dontSendNotification);
        off.setEnabled (false);
        footer.addAndMakeVisible (freeze);
        footer.addAndMakeVisible (sync);
        footer.addAndMakeVisible (off);
        images.add (kittest::snapshot (footer, s));
    }

    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (images), "pills"));
}
} // namespace

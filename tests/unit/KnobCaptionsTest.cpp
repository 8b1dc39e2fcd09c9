// The texts around a knob: which runs there are, where they go, how the value
// splits into number and unit, how a long number shrinks, and their colours.
#include "kit/KitKnob.h"
#include "kit/KitPalette.h"
#include "kit/KnobCaptions.h"
#include "kit/Palette.h"
#include "support/KnobTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vantelkit::KnobCaptionTexts;
using vantelkit::KnobState;

// The expected areas below write this point out as 118 and 106, so moving it means changing those
// numbers too.
const juce::Point<float> centre { 118.0f, 106.0f };
// The ink a knob takes for its number and unit once its glass reads as light. The colour cases
// hand it to the layout directly, and the last step of the light glass test checks that a real
// knob picks it.
const juce::Colour darkCapInk { 0xff15171b };

// Runs come back in the order name, number, unit, detail, left caption, right caption, and an
// empty text gives no run. An index into the result therefore depends on which texts the caller
// filled in.
vantel::TextRunList layout (int sizeClass, float diameter, const KnobCaptionTexts& texts, KnobState state = {},
                            juce::Colour capInk = vantelkit::kitPalette().ink)
{
    return vantelkit::layoutKnobCaptions (knobtests::kitFonts(), sizeClass, centre, diameter, texts, state,
                                          vantel::palette().accent, capInk);
}

// Comparing whole lists checks count, order and spelling at once. Tests assert on it before
// indexing, so a missing run stops the test instead of reading past the end.
juce::StringArray textsOf (const vantel::TextRunList& runs)
{
    juce::StringArray texts;

    for (const auto& run : runs)
        texts.add (run.text);

    return texts;
}

void expectArea (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f);
}

TEST (KnobCaptions, LargeKnobLaysOutNameNumberUnitDetailAndEndCaptions)
{
    // The texts are given as name, value, detail, left and right caption. The value becomes two
    // runs, and lower-case letters come out as capitals, even the unit in "1.2 s".
    const auto runs = layout (0, 156.0f, { "Size", "42 %", "1.2 s", "near", "far" });
    ASSERT_EQ (textsOf (runs), juce::StringArray ({ "SIZE", "42", "%", "1.2 S", "NEAR", "FAR" }));

    // 65.13 is the cap radius for diameter 156 in class 0, and 78 is half the diameter. That makes
    // N 26.052, L 60.6 and y 167.08.
    const float cap = 65.13f, N = 0.4f * cap, L = 0.7f * 78.0f + 6.0f, y = 106.0f + 0.86f * 78.0f - 6.0f;
    // The box reaches 40 units past the knob on both sides: it starts at x = 0 and is 156 + 80 =
    // 236 wide, which keeps its middle on the knob's centre.
    expectArea (runs[0].area, { 118.0f - 78.0f - 40.0f, 106.0f - 78.0f - 26.0f, 236.0f, 16.5f });
    expectArea (runs[1].area, { 118.0f - 0.9f * cap, 106.0f - 0.75f * N, 1.8f * cap, 1.2f * N });
    // The unit starts exactly where the number's box ends: -0.75 N + 1.2 N = 0.45 N. Changing one
    // of these factors alone opens a gap or an overlap.
    expectArea (runs[2].area, { 118.0f - 0.8f * cap, 106.0f + 0.45f * N, 1.6f * cap, 12.0f });
    expectArea (runs[3].area, { 118.0f - 78.0f - 40.0f, 106.0f + 78.0f + 6.0f, 236.0f, 14.0f });
    expectArea (runs[4].area, { 118.0f - L - 56.0f, y, 56.0f, 12.0f });
    expectArea (runs[5].area, { 118.0f + L, y, 56.0f, 12.0f });

    EXPECT_NEAR (runs[0].font.getHeight(), 12.5f, 1.0e-4f);
    EXPECT_TRUE (runs[0].font.isBold());
    EXPECT_NEAR (runs[0].font.getExtraKerningFactor(), 0.18f, 1.0e-6f);
    EXPECT_NEAR (runs[1].font.getHeight(), N, 1.0e-4f);
    EXPECT_NEAR (runs[2].font.getHeight(), 10.0f, 1.0e-4f);
    EXPECT_NEAR (runs[3].font.getHeight(), 10.5f, 1.0e-4f);
    EXPECT_FALSE (runs[3].font.isBold());
    EXPECT_NEAR (runs[4].font.getHeight(), 9.5f, 1.0e-4f);

    // The left caption is aligned right and the right one left, so both texts begin or end at the
    // box edge nearest the knob, 60.6 units from its centre.
    EXPECT_EQ (runs[4].justification, juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (runs[5].justification, juce::Justification (juce::Justification::centredLeft));

    for (const auto& run : runs)
        EXPECT_TRUE (run.halo) << run.text;
}

TEST (KnobCaptions, MediumKnobUsesItsOwnSizes)
{
    const auto runs = layout (1, 68.0f, { "Drift", "50 %", "", "still", "100 %" });
    // With no detail text the left caption moves up to index 3. The right caption "100 %" stays
    // one run, as only the value is split.
    ASSERT_EQ (textsOf (runs), juce::StringArray ({ "DRIFT", "50", "%", "STILL", "100 %" }));

    const auto geo = vantelkit::computeKnobGeometry (68.0f, 1);
    // Class 1 takes a larger share of its cap for the number, 0.56 against 0.4 in class 0: about
    // 15.46 units for a cap radius of 27.61.
    const float N = 0.56f * geo.capRadius;
    expectArea (runs[0].area, { 118.0f - 34.0f - 40.0f, 106.0f - 34.0f - 21.0f, 148.0f, 15.0f });
    EXPECT_NEAR (runs[1].font.getHeight(), N, 1.0e-4f);
    EXPECT_NEAR (runs[2].font.getHeight(), 8.0f, 1.0e-4f);
    EXPECT_NEAR (runs[3].font.getHeight(), 8.5f, 1.0e-4f);
}

TEST (KnobCaptions, ValueSplitsAtItsFirstSpace)
{
    const float N = 0.4f * 65.13f;

    // The lift is how far the number's box starts above the centre, in units of N. With a unit
    // below it is 0.75; alone it is 0.6, half of a 1.2 N box, which centres a box of that height.
    const struct { const char* value; juce::StringArray runs; float lift; } cases[] {
        { "12.5 s", { "12.5", "S" }, 0.75f },
        { "42 %", { "42", "%" }, 0.75f },
        { "8", { "8" }, 0.6f },              // no space: the whole text is the number and there is no unit
        { "1 2 3", { "1", "2 3" }, 0.75f },  // only the first space splits
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // The empty name gives no run, which puts the number at index 0.
        const auto runs = layout (0, 156.0f, { "", c.value, "", "", "" });
        EXPECT_EQ (textsOf (runs), c.runs);
        EXPECT_NEAR (runs[0].area.getY(), 106.0f - c.lift * N, 1.0e-3f);
    }
}

TEST (KnobCaptions, LongNumberShrinksToFitTheCapButNotBelowFiftyFivePercent)
{
    // The number may be 1.3 cap radii wide, about 84.67 units. The floor of 0.55 puts the smallest
    // size at about 14.33.
    const float firstSize = 0.4f * 65.13f, widest = 1.3f * 65.13f;

    for (const juce::String number : { "99999999", "12345678901234" })
    {
        SCOPED_TRACE (number);
        // The width is measured at the full size, and one scaling step follows from it. A width of
        // 100 would give 26.052 * 0.8467 = 22.06; a width of 200 would ask for 0.423 and stop at
        // 0.55.
        const auto width = vantel::kitFont (knobtests::kitFonts(), true, firstSize).getStringWidthFloat (number);
        // For a number that already fits, widest / width would exceed 1 and the expected size
        // would be larger than the full one.
        ASSERT_GT (width, widest) << "the case must need shrinking";
        const float expected = firstSize * juce::jmax (widest / width, 0.55f);

        const auto runs = layout (0, 156.0f, { "", number, "", "", "" });
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_NEAR (runs[0].font.getHeight(), expected, 1.0e-3f);
        EXPECT_GE (runs[0].font.getHeight(), 0.55f * firstSize - 1.0e-4f);
    }

    // The loop accepts either the scaled size or the floor, whichever is larger. This check pins
    // the floor itself, which needs a full-size width of at least 1.3 / 0.55, or about 2.36, cap
    // radii.
    const auto runs = layout (0, 156.0f, { "", "12345678901234", "", "", "" });
    EXPECT_NEAR (runs[0].font.getHeight(), 0.55f * firstSize, 1.0e-3f) << "very long numbers stop at the floor";

    const auto shortRuns = layout (0, 156.0f, { "", "42", "", "", "" });
    EXPECT_NEAR (shortRuns[0].font.getHeight(), firstSize, 1.0e-4f);
}

TEST (KnobCaptions, OnlyTheEndCaptionsThatAreSetAreDrawn)
{
    EXPECT_EQ (textsOf (layout (0, 156.0f, { "", "", "", "", "infinite" })), juce::StringArray ({ "INFINITE" }));
    EXPECT_EQ (textsOf (layout (0, 156.0f, { "", "", "", "short", "" })), juce::StringArray ({ "SHORT" }));
    EXPECT_TRUE (layout (0, 156.0f, {}).empty());
}

TEST (KnobCaptions, ColoursFollowStateAndCapInk)
{
    const auto& kit = vantelkit::kitPalette();
    const auto accent = vantel::palette().accent;
    // Light ink gets a dark halo and dark ink a light one. Name and end captions keep the black
    // halo in all cases, since the cap ink changes only the number and unit.
    const auto blackHalo = juce::Colours::black.withAlpha (0.42f);
    const auto whiteHalo = juce::Colours::white.withAlpha (0.35f);

    KnobState down;
    down.down = true;
    KnobState disabled;
    disabled.disabled = true;

    // The unit takes the number's colour at alpha 0.7 with light cap ink and 0.75 with dark.
    // Pressing shifts number and unit to the accent, lightened for light ink and darkened for dark
    // ink, and leaves the other texts alone.
    const struct { const char* name; KnobState state; juce::Colour capInk, name_, value, unit, detail, halo; } cases[] {
        { "light ink", {}, kit.ink, kit.ink, kit.ink, kit.ink.withAlpha (0.7f), kit.inkDim, blackHalo },
        { "dark ink", {}, darkCapInk, kit.ink, darkCapInk, darkCapInk.withAlpha (0.75f), kit.inkDim, whiteHalo },
        { "pressed, light ink", down, kit.ink, kit.ink, accent.interpolatedWith (juce::Colours::white, 0.35f),
          accent.interpolatedWith (juce::Colours::white, 0.35f).withAlpha (0.7f), kit.inkDim, blackHalo },
        { "pressed, dark ink", down, darkCapInk, kit.ink, accent.darker (0.45f), accent.darker (0.45f).withAlpha (0.75f),
          kit.inkDim, whiteHalo },
        // Every text of a disabled knob is inkDisabled, the detail line and end captions too.
        { "disabled", disabled, kit.ink, kit.inkDisabled, kit.inkDisabled, kit.inkDisabled.withAlpha (0.7f),
          kit.inkDisabled, blackHalo },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto runs = layout (0, 156.0f, { "Decay", "12.5 s", "at size 50 %", "short", "infinite" }, c.state, c.capInk);
        ASSERT_EQ (runs.size(), 6u);
        EXPECT_EQ (runs[0].colour, c.name_);
        EXPECT_EQ (runs[0].haloColour, blackHalo);
        EXPECT_EQ (runs[1].colour, c.value);
        EXPECT_EQ (runs[1].haloColour, c.halo);
        EXPECT_EQ (runs[2].colour, c.unit);
        EXPECT_EQ (runs[2].haloColour, c.halo);
        EXPECT_EQ (runs[3].colour, c.detail);
        EXPECT_EQ (runs[4].colour, c.detail);
        EXPECT_EQ (runs[5].colour, c.detail);
        EXPECT_EQ (runs[5].haloColour, blackHalo);
    }
}

TEST (KnobCaptions, LightGlassGivesTheKnobDarkCapInk)
{
    vantel::KitKnob knob (&knobtests::kitFonts(), 0, "SIZE", vantel::palette().accent, "Size", 0, 156.0f, &knobtests::kitFonts());
    knob.setRange (0.0, 1.0);
    knob.placeAt ({ 168.0f, 300.0f });
    // Without this callback the knob has no value text, and index 1 would not be the number.
    knob.onValueText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };

    EXPECT_EQ (knob.captionRuns()[1].colour, vantelkit::kitPalette().ink);

    juce::Image white (juce::Image::RGB, 160, 160, false);
    white.clear (white.getBounds(), juce::Colours::white);
    knob.renderer.setBackdrop (white);
    // Setting the backdrop is not enough: the glass is read during painting, so the snapshot must
    // come before the checks of the flag and the ink.
    knobtests::snapshot (knob, 1.0f);
    ASSERT_TRUE (knob.renderer.glassIsLight);
    EXPECT_EQ (knob.captionRuns()[1].colour, darkCapInk);
}

TEST (KnobCaptions, SmallKnobShowsOnlyLabelAboveAndValueBelow)
{
    vantel::KitKnob knob (&knobtests::kitFonts(), 2, "MIX", vantel::palette().accent, "Mix", 2, 22.0f, &knobtests::kitFonts());
    knob.setRange (0.0, 1.0);
    knob.setValue (0.35);
    knob.placeAt ({ 133.0f, 572.0f });
    knob.detailCaption = "never shown";
    knob.minCaption = "dry";
    knob.maxCaption = "wet";

    // The detail and end captions are set above, yet a small knob leaves them out.
    EXPECT_EQ (textsOf (knob.captionRuns()), juce::StringArray ({ "MIX" })) << "the value shows only through its callback";

    knob.onValueText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
    const auto runs = knob.captionRuns();
    ASSERT_EQ (textsOf (runs), juce::StringArray ({ "MIX", "35 %" }));

    // The knob spans y 15 to 37. The label box covers 1 to 12 and the value box 40 to 51, a gap of
    // 3 units on either side. The value is one run here, not split at its space.
    const float cx = 31.0f, cy = 26.0f, r = 11.0f;
    expectArea (runs[0].area, { cx - 30.0f, cy - r - 14.0f, 60.0f, 11.0f });
    expectArea (runs[1].area, { cx - 30.0f, cy + r + 3.0f, 60.0f, 11.0f });
    EXPECT_NEAR (runs[0].font.getHeight(), 9.0f, 1.0e-4f);
    EXPECT_NEAR (runs[0].font.getExtraKerningFactor(), 0.16f, 1.0e-6f);
    EXPECT_NEAR (runs[1].font.getHeight(), 8.5f, 1.0e-4f);
    EXPECT_EQ (runs[0].colour, vantelkit::kitPalette().ink);
    EXPECT_EQ (runs[1].colour, vantelkit::kitPalette().inkDim);
    EXPECT_FALSE (runs[0].halo);
    EXPECT_FALSE (runs[1].halo);

    knob.setEnabled (false);
    for (const auto& run : knob.captionRuns())
        EXPECT_EQ (run.colour, vantelkit::kitPalette().inkDisabled) << run.text;
}

TEST (KnobCaptions, NameIsDrawnCentredOverTheKnob)
{
    // Where the painted name lands, measured against the width of the same font.
    vantel::KitKnob knob (&knobtests::kitFonts(), 0, "SIZE", vantel::palette().accent, "Size", 0, 156.0f, &knobtests::kitFonts());
    knob.setRange (0.0, 1.0);
    knob.placeAt ({ 168.0f, 300.0f });

    const float scale = 2.0f;
    const auto image = knobtests::snapshot (knob, scale);
    const auto name = knob.captionRuns()[0];
    const float width = name.font.getStringWidthFloat (name.text);

    // These start values are crossed on purpose: if no pixel counts as ink, right stays below left
    // and the assertion after the scan fails.
    int left = image.getWidth(), right = -1;
    const auto band = (name.area * scale).toNearestInt();

    // Rows are limited to the name's box, but columns cover the whole image, so ink that lands
    // outside the box sideways still counts.
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    ASSERT_GE (right, left);
    // The measured width ends with the extra kerning after the last letter, which
    // leaves no ink; side bearings and the one-unit halo allow a little slack.
    const float trailingKerning = name.font.getExtraKerningFactor() * name.font.getHeight();
    EXPECT_NEAR ((float) left / scale, knob.centre.x - width / 2.0f, 1.5f);
    // The last ink column is inclusive; adding 1 gives its outer edge before converting back to
    // knob units.
    EXPECT_NEAR ((float) (right + 1) / scale, knob.centre.x + width / 2.0f - trailingKerning, 1.5f);
}
} // namespace

// The header and footer widgets: dark keys with their icons, the engage key, the
// preset field and the LED meters with their ballistics and read-out.
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/KeyIcons.h"
#include "kit/KitPill.h"
#include "kit/LedMeter.h"
#include "kit/Palette.h"
#include "kit/PresetField.h"
#include "support/KitTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace
{
using kittest::coloursNear;
using kittest::over;

// Draws the dark key, engage key, preset field and LED meter off screen and compares pixels with
// colours and positions worked out from the palette and the font metrics. The parameterised tests
// repeat this at several scales, with sample points given in design units next to the scale. Other
// tests skip the drawing and ask the widgets directly for text runs, LED counts, read-out texts,
// hit areas and click results. Each test builds its own widgets, so what they share is the palette
// and the font pair, which the widgets take by pointer. The last tests write sample images and
// draw with no typefaces.
const auto black = juce::Colours::black;

// The parameter is the scale of the snapshot. Tests keep their coordinates in design units and
// pass the scale along with them, so one expected position serves every scale; where a colour
// depends on how much of a pixel is covered, the test limits that check to certain scales.
class KitHeaderTest : public ::testing::TestWithParam<float>
{
protected:
    // Expected colours are derived from the live palette, so a change of palette moves both sides
    // of a comparison together. What stays pinned is the way the colours are mixed: the alphas and
    // the brighter and darker steps.
    const vantel::Palette& p = vantel::palette();
    const vantel::FontPair* fonts = &kittest::kitFonts();

    // Brightness here is the largest colour channel, so light text passes the 0.5 limit while the
    // dark faces and outlines around it stay below.
    static bool isBright (juce::Colour c) { return c.getBrightness() > 0.5f; }
};

//==============================================================================
TEST_P (KitHeaderTest, DarkKeyPlatesOutlinesAndInk)
{
    const auto s = GetParam();

    // One look of the key with the three colours that are sampled: its face, the first unit at the
    // left edge, and the icon's ink.
    struct Case { const char* name; bool lit, enabled; juce::Button::ButtonState state; juce::Colour face, edge, ink; };
    // A disabled key shows its surface at 60 percent over the black background. Its ink is then
    // laid at 35 percent over that mixed face, not over the plain surface, so the face has to be
    // worked out first.
    const auto disabledFace = over (black, p.surface, 0.6f);
    // The lit row's edge colour is no outline: it is the face at half coverage over black, which
    // is what the leftmost pixel shows at scale 1.
    const Case cases[] {
        { "normal",   false, true,  juce::Button::buttonNormal, p.surface,                      p.border,                p.text },
        { "hover",    false, true,  juce::Button::buttonOver,   p.surfaceHover,                 p.border.brighter (0.4f), p.text },
        { "pressed",  false, true,  juce::Button::buttonDown,   p.surfaceHover.darker (0.15f),  p.border.brighter (0.4f), p.text },
        { "lit",      true,  true,  juce::Button::buttonNormal, p.text,                         over (black, p.text, 0.5f), p.onLight },
        { "disabled", false, false, juce::Button::buttonNormal, disabledFace,                   p.border,                over (disabledFace, p.text, 0.35f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vantel::DarkKey key (fonts, "Menu", 1, {});
        key.setSize (28, 28);
        key.lit = c.lit;
        key.setEnabled (c.enabled);
        key.setVisible (true);
        // The state is forced last because enabling or showing a JUCE button makes it work out its
        // state again from the real mouse, which would undo a forced hover or press.
        key.setState (c.state);

        const auto image = kittest::snapshot (key, s);
        // The icon's square is about 15.4 units wide around x = 14, so it starts near 6.3. A
        // sample at x = 3 lies between the outline and the icon and sees the bare face.
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, 3.0f, 14.0f), c.face, 2));

        // The outline is centred on x = 0.5, one unit wide: it covers the first unit.
        // A lit key has none, so there its face covers half of that unit.
        if (! c.lit || s == 1.0f)
        {
            EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, 0.3f, 14.0f), c.edge, 3));
        }

        // The menu icon's middle stroke runs through the centre; at 1.5 and 2 it
        // covers whole pixels there.
        if (s > 1.0f)
        {
            EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, 14.0f, 14.0f), c.ink, 3));
        }
    }
}

TEST_P (KitHeaderTest, DarkKeyIconsFillAbout57PercentOfTheKey)
{
    // A 28 x 28 key draws its icon in a square of 0.57 x 27 = 15.39 units, so
    // u = 0.855 and the menu lines run from -7 u to 7 u with round caps.
    const auto s = GetParam();
    vantel::DarkKey key (fonts, "Menu", 1, {});
    key.setSize (28, 28);
    const auto image = kittest::snapshot (key, s);

    // The icon is laid out on a grid of 18 u, so u is the square's side divided by 18: 0.57 x 27 /
    // 18 = 0.855.
    const auto u = 0.57f * 27.0f / 18.0f;
    // A round cap adds half the stroke's thickness beyond each end of the line, here 0.8 x 0.855 =
    // 0.684 units.
    const auto cap = 0.8f * u;
    // The strip is one unit high and follows the middle line, from x = 4 to 24 so that the outline
    // stays out of the count. The limit is 0.3 because at scale 1 the stroke covers its rows only
    // in part.
    const auto ink = kittest::inkColumns (image, s, { 4.0f, 13.5f, 20.0f, 1.0f },
                                          [] (juce::Colour c) { return c.getBrightness() > 0.3f; });
    // With these numbers the ink should run from 14 - 5.985 - 0.684 = 7.33 to 20.67.
    EXPECT_NEAR (ink.getStart(), 14.0f - 7.0f * u - cap, 1.0f);
    EXPECT_NEAR (ink.getEnd(), 14.0f + 7.0f * u + cap, 1.0f);
}

// Checks the run a text key hands to its painter and then the ink itself. The key is given a
// lower-case a and its run reads A, while a key with an icon number and no text yields no run.
TEST_P (KitHeaderTest, TextKeysCentreTheirText)
{
    const auto s = GetParam();
    vantel::DarkKey key (fonts, "A", 0, "a");
    key.setSize (28, 28);
    EXPECT_EQ (key.darkKeyRuns (p.text).size(), 1u);
    EXPECT_EQ (key.darkKeyRuns (p.text)[0].text, "A");

    const auto font = vantel::kitFont (*fonts, true, 11.0f, 0.06f);
    // The font's width counts letter spacing after the last letter too. That space, 0.06 x 11 =
    // 0.66 units, carries no ink and is taken off, so the letter itself is expected in the middle
    // of the key.
    const auto width = font.getStringWidthFloat ("A") - 0.06f * 11.0f;
    // The area stops 3 units short of the key's edges to leave the outline out of the measured
    // ink.
    const auto ink = kittest::inkColumns (kittest::snapshot (key, s), s, { 3.0f, 3.0f, 22.0f, 22.0f }, isBright);
    EXPECT_NEAR (ink.getStart(), 14.0f - width / 2.0f, 1.2f);
    EXPECT_NEAR (ink.getEnd(), 14.0f + width / 2.0f, 1.2f);

    vantel::DarkKey iconKey (fonts, "Save", 2, {});
    EXPECT_TRUE (iconKey.darkKeyRuns (p.text).empty());
}

//==============================================================================
TEST_P (KitHeaderTest, EngageKeyInBothStates)
{
    // One key goes through its looks in turn, with a new snapshot after each change. The engaged
    // flag and the button state are independent: a change to one leaves the other as the previous
    // step set it.
    const auto s = GetParam();
    vantel::EngageKey key (fonts);
    key.setSize (120, 40);

    // Circle (89, 5, 30, 30) around (104, 20); the power icon's stem runs down
    // the middle from about 13.3 to 19.6.
    const auto on = kittest::snapshot (key, s);
    // Both face samples lie 11 units from the centre, one below and one to the left: inside the
    // radius of 15 and away from the power icon.
    EXPECT_TRUE (coloursNear (kittest::pixelAt (on, s, 104.0f, 31.0f), p.text, 0));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (on, s, 93.0f, 20.0f), p.text, 0));
    EXPECT_LT (kittest::pixelAt (on, s, 104.0f, 16.5f).getBrightness(), 0.3f) << "dark icon on the light face";
    EXPECT_TRUE (coloursNear (kittest::pixelAt (on, s, 86.0f, 20.0f), black, 0)) << "outside the circle";

    key.engaged = false;
    const auto off = kittest::snapshot (key, s);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (off, s, 104.0f, 31.0f), p.surface, 0));
    EXPECT_TRUE (coloursNear (kittest::pixelAt (off, s, 93.0f, 20.0f), p.surface, 0));
    EXPECT_GT (kittest::pixelAt (off, s, 104.0f, 16.5f).getBrightness(), 0.4f) << "dim icon on the dark face";
    // The ring is thin and curved, so its pixel at the circle's left edge may be partly covered.
    // Only its brightness is compared, with some room, where the flat faces must match exactly.
    EXPECT_NEAR (kittest::pixelAt (off, s, 89.5f, 20.0f).getBrightness(), p.border.brighter (0.3f).getBrightness(), 0.08f)
        << "the ring";

    key.setState (juce::Button::buttonOver);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (kittest::snapshot (key, s), s, 104.0f, 31.0f), p.surfaceHover, 0));
    // The hover state is still set from the step before, so this shows the engaged face under the
    // mouse: the text colour darkened by 0.06, and by 0.15 once pressed.
    key.engaged = true;
    EXPECT_TRUE (coloursNear (kittest::pixelAt (kittest::snapshot (key, s), s, 104.0f, 31.0f), p.text.darker (0.06f), 0));
    key.setState (juce::Button::buttonDown);
    EXPECT_TRUE (coloursNear (kittest::pixelAt (kittest::snapshot (key, s), s, 104.0f, 31.0f), p.text.darker (0.15f), 0));
}

TEST_P (KitHeaderTest, EngageCaptionEndsLeftOfTheCircle)
{
    const auto s = GetParam();
    vantel::EngageKey key (fonts);
    key.setSize (120, 40);

    // The caption's text box ends 43 units from the right edge, at x = 77. Its last letter is
    // followed by 0.16 x 10 = 1.6 units of spacing, so the ink ends near 75.4.
    const auto font = vantel::kitFont (*fonts, true, 10.0f, 0.16f);
    const auto width = font.getStringWidthFloat ("ENGAGE");
    // The strip ends at x = 80, short of the circle at 89, because the engaged face is as bright
    // as the caption and would be counted as text.
    const auto ink = kittest::inkColumns (kittest::snapshot (key, s), s, { 0.0f, 10.0f, 80.0f, 20.0f }, isBright);
    EXPECT_NEAR (ink.getEnd(), 120.0f - 43.0f - 0.16f * 10.0f, 1.2f);
    EXPECT_NEAR (ink.getStart(), 120.0f - 43.0f - width, 1.2f);
}

// What takes the click is the square around the circle, 4 units larger on each side. A point such
// as (85, 1) therefore counts although the drawn circle does not reach it, and a click on the
// caption does not.
TEST (KitEngageKey, OnlyTheCircleTakesClicks)
{
    vantel::EngageKey key (&kittest::kitFonts());
    key.setSize (120, 40);

    // The square (85, 1, 38, 38): left and top edges in, right and bottom out.
    struct Case { int x, y; bool hit; };
    // With left 85, top 1 and side 38, the last points inside are x = 122 and y = 38, and 123 and
    // 39 are already out.
    const Case cases[] { { 85, 1, true },   { 84, 20, false }, { 122, 38, true }, { 123, 20, false },
                         { 100, 0, false }, { 100, 39, false }, { 104, 20, true }, { 10, 20, false } };

    for (const auto& c : cases)
        EXPECT_EQ (key.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;

    // An odd height puts the square's top on a half unit.
    key.setSize (120, 41);
    // At height 41 the centre is 20.5, so the square runs from 1.5 to 39.5. Whole coordinates 2 to
    // 39 fall inside it, and 1 and 40 do not.
    EXPECT_FALSE (key.hitTest (100, 1));
    EXPECT_TRUE (key.hitTest (100, 2));
    EXPECT_TRUE (key.hitTest (100, 39));
    EXPECT_FALSE (key.hitTest (100, 40));
}

// The two callbacks are counted apart. The left click at the end shows that the key still works
// after a right click and that it does not run the right-click callback.
TEST (KitEngageKey, ARightClickRunsTheCallbackWithoutAClick)
{
    vantel::EngageKey key (&kittest::kitFonts());
    key.setSize (120, 40);
    key.setVisible (true);
    EXPECT_EQ (key.getName(), "Engage");
    EXPECT_EQ (key.getTitle(), "Engage");
    EXPECT_FALSE (key.getWantsKeyboardFocus());

    int clicks = 0, rightClicks = 0;
    key.onClick = [&] { ++clicks; };
    key.onRightClick = [&] { ++rightClicks; };

    kittest::clickWith (key, { 104, 20 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    // A right click must leave no press behind, or the key would go on being drawn as held down.
    EXPECT_FALSE (key.isDown());

    kittest::clickWith (key, { 104, 20 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);
}

// These two widgets have no action on the right button, so the click has to be swallowed: no
// callback and no pressed look. The left click that follows proves that the callback was
// connected.
TEST (KitDarkKey, ARightClickDoesNothing)
{
    vantel::DarkKey key (&kittest::kitFonts(), "Undo", 5, {});
    vantel::PresetField field (&kittest::kitFonts());
    key.setSize (28, 28);
    field.setSize (200, 28);

    // The casts give both pointers the common base type, which the braced list needs to have one
    // element type.
    for (auto* button : { static_cast<juce::Button*> (&key), static_cast<juce::Button*> (&field) })
    {
        SCOPED_TRACE (button->getName());
        button->setVisible (true);
        int clicks = 0;
        button->onClick = [&] { ++clicks; };

        kittest::clickWith (*button, { 10, 10 }, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (clicks, 0);
        EXPECT_FALSE (button->isDown());

        kittest::clickWith (*button, { 10, 10 }, juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ (clicks, 1);
        EXPECT_FALSE (button->getWantsKeyboardFocus());
    }
}

TEST (KitHeaderWidgets, TakeClicksUpToTheirEdgesExceptTheMeter)
{
    juce::Component parent;
    parent.setSize (400, 100);
    // The lookup by position finds only visible components, so the parent must be shown as well as
    // its children.
    parent.setVisible (true);

    vantel::DarkKey key (&kittest::kitFonts(), "Help", 8, {});
    vantel::PresetField field (&kittest::kitFonts());
    vantel::LedMeter meter (&kittest::kitFonts(), "IN");
    key.setBounds (10, 10, 28, 28);
    field.setBounds (50, 10, 200, 28);
    meter.setBounds (260, 10, 90, 44);
    parent.addAndMakeVisible (key);
    parent.addAndMakeVisible (field);
    parent.addAndMakeVisible (meter);

    // Bounds include the left and top edges and exclude the right and bottom ones: a key at 10
    // with width 28 answers from 10 to 37, and 38 belongs to the parent.
    EXPECT_EQ (parent.getComponentAt (10, 10), &key);
    EXPECT_EQ (parent.getComponentAt (37, 37), &key);
    EXPECT_EQ (parent.getComponentAt (38, 20), &parent);
    EXPECT_EQ (parent.getComponentAt (50, 10), &field);
    EXPECT_EQ (parent.getComponentAt (249, 37), &field);
    EXPECT_EQ (parent.getComponentAt (250, 20), &parent);
    EXPECT_EQ (parent.getComponentAt (49, 20), &parent);
    EXPECT_EQ (parent.getComponentAt (300, 30), &parent) << "the meter takes no clicks";
    // An opaque component promises to paint its whole area, because JUCE may then skip drawing
    // what lies behind it. If the meter stops filling its background, this flag has to go too.
    EXPECT_TRUE (meter.isOpaque());
}

//==============================================================================
TEST_P (KitHeaderTest, PresetFieldFacesAndOutline)
{
    const auto s = GetParam();

    struct Case { juce::Button::ButtonState state; juce::Colour face, edge; };
    // The pressed face is the plain surface darkened, not the hover surface as on the dark key,
    // while the edge is brightened in the same way for both states.
    const Case cases[] { { juce::Button::buttonNormal, p.surface, p.border },
                         { juce::Button::buttonOver, p.surfaceHover, p.border.brighter (0.4f) },
                         { juce::Button::buttonDown, p.surface.darker (0.15f), p.border.brighter (0.4f) } };

    for (const auto& c : cases)
    {
        vantel::PresetField field (fonts);
        field.setSize (200, 28);
        field.setVisible (true);
        field.setState (c.state);
        const auto image = kittest::snapshot (field, s);
        // x = 5 lies between the outline and the place where the name starts, at 10, so the sample
        // holds nothing but the face.
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, 5.0f, 14.0f), c.face, 1));
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, 0.3f, 14.0f), c.edge, 3));
    }
}

TEST_P (KitHeaderTest, PresetFieldPlacesNameAndKindAndFitsALongName)
{
    const auto s = GetParam();
    vantel::PresetField field (fonts);
    field.setSize (220, 28);
    field.kind = "Factory";

    const auto kindFont = vantel::kitFont (*fonts, true, 8.0f, 0.18f);
    const auto kw = kindFont.getStringWidthFloat ("FACTORY");
    // The kind's box is its text width plus 4 units and ends 10 from the right edge. For a width
    // kw it starts at 206 - kw: with kw = 40 that is 166.
    const auto kindLeft = 220.0f - 10.0f - (kw + 4.0f);
    // The name starts at 10 and its room works out to end at 196 - kw, which is 10 units before
    // the kind's box. With kw = 40 the name must stay left of 156.
    const auto nameRight = 10.0f + (210.0f - (kw + 4.0f) - 20.0f);
    // The name is drawn brighter than the kind, so each has its own limit. With the name's limit
    // of 0.8 the dimmer kind text would be missed.
    const auto isName = [] (juce::Colour c) { return c.getBrightness() > 0.8f; };
    const auto isKind = [] (juce::Colour c) { return c.getBrightness() > 0.45f; };

    for (const juce::String name : { "Ambient / Dark Hall", "Ambient / An extraordinarily long preset name that cannot fit" })
    {
        SCOPED_TRACE (name);
        field.name = name;
        const auto image = kittest::snapshot (field, s);

        // The kind ends 10 units from the right edge (less its trailing letter space).
        const auto kind = kittest::inkColumns (image, s, { kindLeft - 1.0f, 4.0f, kw + 6.0f, 20.0f }, isKind);
        // The text is set against the right, so its box ends at 210 and the last letter 0.18 x 8 =
        // 1.44 units before that. The 4 spare units lie on its left.
        EXPECT_NEAR (kind.getEnd(), 210.0f - 0.18f * 8.0f, 1.5f);
        EXPECT_NEAR (kind.getStart(), 210.0f - kw, 1.5f);

        // The name starts 10 units in and never reaches into the 20 units before the kind.
        const auto nameInk = kittest::inkColumns (image, s, { 2.0f, 4.0f, kindLeft - 3.0f, 20.0f }, isName);
        EXPECT_NEAR (nameInk.getStart(), 10.0f, 1.5f);
        EXPECT_LE (nameInk.getEnd(), nameRight + 1.0f);

        // Only the second name is longer than 30 characters. It must end within 8 units of its
        // limit, which shows that the room is used up; the short name must keep its natural width,
        // less the 0.69 units of spacing after its last letter.
        if (name.length() > 30)
        {
            EXPECT_GT (nameInk.getEnd(), nameRight - 8.0f) << "squeezed and cut to fill its room";
        }
        else
        {
            const auto width = vantel::kitFont (*fonts, true, 11.5f, 0.06f).getStringWidthFloat (name.toUpperCase());
            EXPECT_NEAR (nameInk.getEnd(), 10.0f + width - 0.06f * 11.5f, 1.5f);
        }
    }
}

TEST (KitPresetField, RunsAreUpperCaseAndAnEmptyKindAddsNone)
{
    vantel::PresetField field (&kittest::kitFonts());
    field.setSize (200, 28);
    field.name = "Dark Hall";
    field.kind = "User";
    auto runs = field.presetFieldRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].text, "DARK HALL");
    EXPECT_EQ (runs[1].text, "USER");
    // The order is fixed, name first and kind second, and the checks above read the runs by index.
    EXPECT_EQ (runs[1].justification, juce::Justification::centredRight);

    field.kind = {};
    runs = field.presetFieldRuns();
    ASSERT_EQ (runs.size(), 1u);
    // With no kind its text width is 0 but the 4 units added to it remain, so the name gets 200 -
    // 10 - 4 - 20 = 166 units.
    EXPECT_FLOAT_EQ (runs[0].area.getWidth(), 200.0f - 10.0f - 4.0f - 20.0f);
}

// Each letter is replaced by one capital and accents are kept. The rows include a final sigma,
// which becomes the ordinary capital, and a double letter held in one character, which must become
// its full capital form and not the form with only its first half raised.
TEST (KitPresetField, NamesAreUpperCasedLetterByLetterWhateverTheScript)
{
    // Every letter by one rule, not only a to z (the C library's rule in a host's "C" locale).
    struct Case { const char* name; const char* shown; };
    const Case cases[] {
        { "Ünïcödé", "ÜNÏCÖDÉ" },
        { "Café Noir", "CAFÉ NOIR" },
        { "Ωκεανός", "ΩΚΕΑΝΌΣ" },
        { "Жар-птица", "ЖАР-ПТИЦА" },
        { "Łódź ǆ", "ŁÓDŹ Ǆ" },
        { "Hall 2 / Étude", "HALL 2 / ÉTUDE" },
    };

    vantel::PresetField field (&kittest::kitFonts());
    field.setSize (200, 28);

    for (const auto& c : cases)
    {
        // The literals hold UTF-8 bytes, and a juce::String built straight from a char pointer
        // expects plain ASCII, so both sides of the comparison go through fromUTF8.
        field.name = juce::String::fromUTF8 (c.name);
        const auto runs = field.presetFieldRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, juce::String::fromUTF8 (c.shown)) << c.name;
    }
}

//==============================================================================
TEST_P (KitHeaderTest, MeterLightsItsLedsForTheLevels)
{
    const auto s = GetParam();
    vantel::LedMeter meter (fonts, "IN");
    meter.setSize (90, 44);
    // Levels are linear peaks, so 1.0 is 0 dB, and the last argument is the time in seconds since
    // the previous call. A rise is shown at once, whatever that time is.
    meter.setLevels (1.0f, juce::Decibels::decibelsToGain (-44.0f), 0.1);

    const auto image = kittest::snapshot (meter, s);
    const auto unlit = over (black, p.text, 0.22f);

    for (int j = 0; j < 12; ++j)
    {
        SCOPED_TRACE (j);
        // LEDs repeat every 5.8 units, so the samples run from 12 to 75.8. Adding 2.9 lands
        // halfway between two LEDs, and y = 22 lies midway between the two rows.
        const auto x = 12.0f + 5.8f * (float) j;
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, x, 18.5f), j == 11 ? p.accent : p.text, 2)) << "left: 0 dB";
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, x, 25.5f), j < 1 ? p.text : unlit, 2)) << "right: -44 dB";
        EXPECT_TRUE (coloursNear (kittest::pixelAt (image, s, x + 2.9f, 22.0f), black, 0)) << "between the LEDs";
    }
}

TEST (KitLedMeter, LitCountsAndReadouts)
{
    // The counts agree with (dB + 48) / 4 rounded to the nearest whole number, halves to the even
    // one, and held within 0 to 12. So -46 gives 0.5 and lights none, -2 gives 11.5 and lights 12,
    // and 6 would give 13.5 but stays at 12.
    struct Lit { float db; int leds; };
    for (const auto& c : { Lit { -100.0f, 0 }, Lit { -48.0f, 0 }, Lit { -47.9f, 0 }, Lit { -46.0f, 0 },
                           Lit { -44.0f, 1 }, Lit { -24.0f, 6 }, Lit { -2.0f, 12 }, Lit { 0.0f, 12 }, Lit { 6.0f, 12 } })
        EXPECT_EQ (vantel::LedMeter::litLeds (c.db), c.leds) << c.db;

    // The text gives way to -INF between -48.4 and -48.5. Values that round to zero must lose
    // their minus sign, as -0.04 does, and positive ones get no plus sign.
    struct Text { float db; const char* text; };
    for (const auto& c : { Text { -100.0f, "-INF DB" }, Text { -48.5f, "-INF DB" }, Text { -48.4f, "-48.4 DB" },
                           Text { -12.34f, "-12.3 DB" }, Text { -0.04f, "0.0 DB" }, Text { 0.0f, "0.0 DB" },
                           Text { 0.04f, "0.0 DB" }, Text { 3.2f, "3.2 DB" } })
        EXPECT_EQ (vantel::LedMeter::readoutText (c.db), c.text) << c.db;
}

TEST (KitLedMeter, FallsTwentySixDbPerSecondWhateverTheCallRate)
{
    for (auto rate : { 4, 15, 30 })
    {
        SCOPED_TRACE (rate);
        // A meter keeps its levels between calls, so each rate needs a new one that has not fallen
        // yet.
        vantel::LedMeter meter (&kittest::kitFonts(), "OUT");
        meter.setLevels (1.0f, 0.5f, 0.0);
        EXPECT_FLOAT_EQ (meter.leftDb, 0.0f);
        EXPECT_NEAR (meter.rightDb, -6.0206f, 1e-3f);
        EXPECT_FLOAT_EQ (meter.maxDb, 0.0f);

        // The calls add up to one second at each rate, which makes the total fall 26 dB: the left
        // goes from 0 to -26 and the right from -6.02 to -32.02. The maximum falls with the louder
        // side and is not held.
        for (int i = 0; i < rate; ++i)
            meter.setLevels (0.0f, 0.0f, 1.0 / rate);

        EXPECT_NEAR (meter.leftDb, -26.0f, 1e-3f);
        EXPECT_NEAR (meter.rightDb, -32.0206f, 1e-3f);
        EXPECT_NEAR (meter.maxDb, -26.0f, 1e-3f);
    }

    vantel::LedMeter meter (&kittest::kitFonts(), "IN");
    meter.setLevels (1.0f, 1.0f, 0.0);
    meter.setLevels (0.0f, 0.0f, 0.25);
    EXPECT_NEAR (meter.leftDb, -6.5f, 1e-4f) << "4 Hz calls fall 6.5 dB each";

    // A louder peak shows at once; the fall stops at the new level.
    meter.setLevels (juce::Decibels::decibelsToGain (-3.0f), juce::Decibels::decibelsToGain (-9.0f), 0.25);
    EXPECT_NEAR (meter.leftDb, -3.0f, 1e-3f);
    EXPECT_NEAR (meter.rightDb, -9.0f, 1e-3f);

    // Long silence ends at the floor.
    meter.setLevels (0.0f, 0.0f, 10.0);
    EXPECT_FLOAT_EQ (meter.leftDb, -100.0f);
    EXPECT_EQ (vantel::LedMeter::readoutText (meter.maxDb), "-INF DB");
}

TEST (KitLedMeter, PeaksThatAreNotFiniteCountAsSilence)
{
    vantel::LedMeter meter (&kittest::kitFonts(), "IN");
    meter.setLevels (1.0f, 1.0f, 0.0);

    // Both values are taken as a peak of zero, so each side only falls: 0.5 s x 26 = 13 dB.
    // Infinity must not push a bar to the top, and a NaN must not get into the stored levels,
    // where it would spoil later comparisons.
    meter.setLevels (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.5);
    EXPECT_NEAR (meter.leftDb, -13.0f, 1e-3f);
    EXPECT_NEAR (meter.rightDb, -13.0f, 1e-3f);
    EXPECT_TRUE (std::isfinite (meter.maxDb));

    // Negative peaks are treated in the same way, and the fall goes on from the stored -13 to -26.
    meter.setLevels (-1.0f, -std::numeric_limits<float>::infinity(), 0.5);
    EXPECT_NEAR (meter.leftDb, -26.0f, 1e-3f);
    EXPECT_NEAR (meter.rightDb, -26.0f, 1e-3f);
}

TEST_P (KitHeaderTest, MeterCaptionAndReadoutAreCentred)
{
    const auto s = GetParam();
    vantel::LedMeter meter (fonts, "OUT");
    meter.setSize (90, 44);
    // Only the left side has a signal, so the read-out in the middle must show the louder of the
    // two sides.
    meter.setLevels (juce::Decibels::decibelsToGain (-12.3f), 0.0f, 0.0);

    const auto image = kittest::snapshot (meter, s);
    const auto captionFont = vantel::kitFont (*fonts, true, 9.0f, 0.16f);
    const auto captionWidth = captionFont.getStringWidthFloat ("OUT");
    const auto caption = kittest::inkColumns (image, s, { 0.0f, 1.0f, 90.0f, 11.0f }, isBright);
    EXPECT_NEAR (caption.getStart(), 45.0f - captionWidth / 2.0f, 1.2f);
    // Here the whole text box is centred, with the spacing after the last letter included, so the
    // ink ends 0.16 x 9 = 1.44 units short of a symmetric position. The dark key's letter is
    // centred without that space.
    EXPECT_NEAR (caption.getEnd(), 45.0f + captionWidth / 2.0f - 0.16f * 9.0f, 1.2f);

    const auto readoutFont = vantel::kitFont (*fonts, false, 8.5f, 0.1f);
    const auto readoutWidth = readoutFont.getStringWidthFloat ("-12.3 DB");
    // The minus sign is a thin stroke: at scale 1 it is only a faint row.
    const auto readout = kittest::inkColumns (image, s, { 0.0f, 32.0f, 90.0f, 11.0f },
                                              [] (juce::Colour c) { return c.getBrightness() > 0.1f; });
    EXPECT_NEAR (readout.getStart(), 45.0f - readoutWidth / 2.0f, 1.2f);
    EXPECT_NEAR (readout.getEnd(), 45.0f + readoutWidth / 2.0f - 0.1f * 8.5f, 1.2f);
}

// Scale 1.5 is the awkward one: odd unit positions fall in the middle of a pixel there, while at 1
// and 2 whole units meet pixel edges.
INSTANTIATE_TEST_SUITE_P (Scales, KitHeaderTest, ::testing::Values (1.0f, 1.5f, 2.0f));

//==============================================================================
TEST (KitHeaderWidgets, Screenshots)
{
    // No pixels are compared here; the test fails only if an image cannot be written. Each widget
    // gets one row per scale, and the rows are stacked into one picture.
    const auto* fonts = &kittest::kitFonts();
    juce::Array<juce::Image> keys, engage, presets, meters;

    for (auto s : { 1.0f, 2.0f })
    {
        juce::Component row;
        // Twelve keys at a step of 34 leave 6 units between them, with 4 before the first.
        row.setSize (12 * 34 + 4, 36);
        // The array owns the keys and the row only refers to them, so both must live until the
        // snapshot is taken.
        juce::OwnedArray<vantel::DarkKey> darkKeys;

        for (int id = 1; id <= 9; ++id)
            darkKeys.add (new vantel::DarkKey (fonts, "Icon " + juce::String (id), id, {}));

        darkKeys.add (new vantel::DarkKey (fonts, "A", 0, "A"));
        darkKeys.add (new vantel::DarkKey (fonts, "B", 0, "B"));
        darkKeys.add (new vantel::DarkKey (fonts, "Undo", 5, {}));
        // The indices follow the order of the additions: 0 to 8 are the icons, 9 is the key A, 10
        // is B and 11 is the extra Undo. A key added earlier in the list would shift them.
        darkKeys[9]->lit = true;
        darkKeys[11]->setEnabled (false);

        for (int i = 0; i < darkKeys.size(); ++i)
        {
            darkKeys[i]->setBounds (4 + 34 * i, 4, 28, 28);
            row.addAndMakeVisible (darkKeys[i]);
        }

        keys.add (kittest::snapshot (row, s));

        juce::Component pair;
        pair.setSize (250, 40);
        vantel::EngageKey on (fonts), off (fonts);
        on.setBounds (0, 0, 120, 40);
        off.setBounds (130, 0, 120, 40);
        off.engaged = false;
        pair.addAndMakeVisible (on);
        pair.addAndMakeVisible (off);
        engage.add (kittest::snapshot (pair, s));

        juce::Component fields;
        fields.setSize (230, 68);
        vantel::PresetField shortName (fonts), longName (fonts);
        shortName.name = "Ambient / Dark Hall";
        shortName.kind = "Factory";
        longName.name = "Vocal / A user preset with a name far too long for the field";
        longName.kind = "User";
        shortName.setBounds (5, 4, 220, 28);
        longName.setBounds (5, 36, 220, 28);
        fields.addAndMakeVisible (shortName);
        fields.addAndMakeVisible (longName);
        presets.add (kittest::snapshot (fields, s));

        juce::Component pairOfMeters;
        pairOfMeters.setSize (190, 44);
        vantel::LedMeter in (fonts, "IN"), out (fonts, "OUT");
        in.setBounds (0, 0, 90, 44);
        out.setBounds (100, 0, 90, 44);
        // The input meter shows 12 and 7 LEDs, since (-20 + 48) / 4 = 7; the output meter shows
        // one LED on the left and none on the right.
        in.setLevels (1.0f, juce::Decibels::decibelsToGain (-20.0f), 0.0);
        out.setLevels (juce::Decibels::decibelsToGain (-44.0f), 0.0f, 0.0);
        pairOfMeters.addAndMakeVisible (in);
        pairOfMeters.addAndMakeVisible (out);
        meters.add (kittest::snapshot (pairOfMeters, s));
    }

    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (keys), "dark-keys"));
    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (engage), "engage-key"));
    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (presets), "preset-field"));
    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (meters), "led-meter"));
}
} // namespace

namespace
{
TEST (KitHeaderWidgets, WithoutTypefacesTheyDrawInTheDefaultFont)
{
    // A window whose typefaces failed to load hands its widgets an empty pair (or
    // none at all); every text still shows, in the library's default font.
    const vantel::FontPair none;

    // The cast gives the null pointer the same type as the address beside it, so that the list can
    // hold both cases.
    for (const auto* fonts : { &none, static_cast<const vantel::FontPair*> (nullptr) })
    {
        vantel::DarkKey key (fonts, "A", 0, "A");
        vantel::EngageKey engage (fonts);
        vantel::PresetField field (fonts);
        vantel::LedMeter meter (fonts, "IN");
        vantel::KitPill pill (fonts, "Freeze");
        key.setSize (28, 28);
        engage.setSize (120, 40);
        field.setSize (200, 28);
        field.name = "Dark Hall";
        field.kind = "Factory";
        meter.setSize (90, 44);
        pill.setSize (84, 26);

        // Looks for one bright pixel in the area. Snapshots are taken at scale 1, so design units
        // and pixel coordinates are the same here.
        const auto hasText = [] (const juce::Image& image, juce::Rectangle<int> area)
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                        return true;
            return false;
        };

        // Each area holds text and leaves out the other bright parts, which would pass the check
        // without any text: the engaged circle from x = 89, the meter's LEDs below its caption,
        // and the pill's lamp left of x = 24.
        EXPECT_TRUE (hasText (kittest::snapshot (key, 1.0f), { 8, 8, 12, 12 }));
        EXPECT_TRUE (hasText (kittest::snapshot (engage, 1.0f), { 0, 10, 76, 20 }));
        EXPECT_TRUE (hasText (kittest::snapshot (field, 1.0f), { 8, 6, 100, 16 }));
        EXPECT_TRUE (hasText (kittest::snapshot (meter, 1.0f), { 0, 1, 90, 11 }));
        EXPECT_TRUE (hasText (kittest::snapshot (pill, 1.0f), { 24, 5, 50, 16 }));
    }
}
} // namespace

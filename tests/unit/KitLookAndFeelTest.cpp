// The kit's shared layer: palette, fonts, text runs and the look-and-feel that
// draws the library's stock components (buttons, menus, tooltips, labels).
#include "kit/KitPalette.h"
#include "kit/LookAndFeel.h"
#include "kit/TextRuns.h"
#include "support/KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kittest::coloursNear;

// Fixture for tests that draw into off-screen images or query the look-and-feel directly, then
// compare pixels, sizes and fonts with palette values and worked-out numbers. Google Test builds a
// new fixture for each test, so a menuScale set in one test does not reach the next. Within a test
// it stays set, so later calls there use the last value.
class KitLookAndFeelTest : public ::testing::Test
{
protected:
    vantel::LookAndFeel lnf { vantel::FontPair (kittest::kitFonts()) };
    const vantel::Palette& p = vantel::palette();

    /** One menu item drawn over the menu's background, at the look-and-feel's scale. */
    juce::Image menuItem (int w, int h, bool separator, bool active, bool highlighted, bool ticked,
                          bool subMenu, const juce::String& text, const juce::String& shortcut = {})
    {
        // The last argument clears the image, so pixels that nothing draws on are transparent
        // rather than random. The opaque panel fill that follows gives the tests a known colour
        // wherever an item leaves the background alone.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (p.panel);
        // The two null pointers are the item's icon and its text colour override, so the
        // look-and-feel has to choose the colours itself.
        lnf.drawPopupMenuItem (g, { 0, 0, w, h }, separator, active, highlighted, ticked, subMenu,
                               text, shortcut, nullptr, nullptr);
        return image;
    }
};

TEST_F (KitLookAndFeelTest, TypefacesLoadFromTheSourceTree)
{
    // These are assertions rather than expectations because the name check below dereferences the
    // regular typeface.
    ASSERT_NE (kittest::kitFonts().regular, nullptr);
    ASSERT_NE (kittest::kitFonts().bold, nullptr);
    EXPECT_TRUE (kittest::kitFonts().regular->getName().containsIgnoreCase ("DM Sans"));
}

TEST_F (KitLookAndFeelTest, PalettesAreSingleInstancesWithTheirConstants)
{
    // Comparing addresses, not colours, proves that repeated calls return one shared object. The
    // fixture relies on this kind of lifetime when it keeps a reference to the palette.
    EXPECT_EQ (&vantel::palette(), &vantel::palette());
    EXPECT_EQ (vantel::palette().accent.getARGB(), 0xff8f9bffu);
    EXPECT_EQ (vantel::palette().separator.getARGB(), 0xff2a2b30u);
    EXPECT_EQ (&vantelkit::kitPalette(), &vantelkit::kitPalette());
    EXPECT_EQ (vantelkit::kitPalette().ink.getARGB(), 0xfff4f4f5u);
    // The top byte is alpha: 0x24 is 36 of 255, so this white is about 14 percent opaque, unlike
    // the fully opaque constants above.
    EXPECT_EQ (vantelkit::kitPalette().sheen.getARGB(), 0x24ffffffu);
}

TEST_F (KitLookAndFeelTest, KitFontUsesThePairOrFallsBackToTheDefaultFont)
{
    const auto& pair = kittest::kitFonts();

    const auto bold = vantel::kitFont (pair, true, 12.5f, 0.14f);
    // Typeface pointers are compared, so a different typeface with the same name would not pass.
    EXPECT_EQ (bold.getTypefacePtr(), pair.bold);
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.5f);
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.14f);

    const auto regular = vantel::kitFont (pair, false, 15.0f);
    EXPECT_EQ (regular.getTypefacePtr(), pair.regular);
    // Leaving out the last argument must mean no extra kerning.
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.0f);

    // A default-constructed pair exercises the fallback. Height and kerning must still be
    // honoured, and the weight now shows in the font's bold flag instead of in the choice of
    // typeface.
    const vantel::FontPair missing;
    const auto fallback = vantel::kitFont (missing, true, 9.0f, 0.1f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (fallback.isBold());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (fallback.getExtraKerningFactor(), 0.1f);
    EXPECT_FALSE (vantel::kitFont (missing, false, 9.0f).isBold());
}

TEST_F (KitLookAndFeelTest, AppendedRunsAreUpperCaseAndEmptyTextsAddNothing)
{
    vantel::TextRunList runs;
    vantel::appendTextRun (runs, "Mix", juce::Font (12.0f), { 1, 2, 30, 10 }, p.text,
                           juce::Justification::centredLeft, true);
    // An empty text must be dropped when it is appended, otherwise the list would hold two runs.
    vantel::appendTextRun (runs, {}, juce::Font (12.0f), { 1, 2, 30, 10 }, p.text,
                           juce::Justification::centredLeft, false);

    // Stops the test if the list is empty, since the checks below index its first element.
    ASSERT_EQ (runs.size(), 1u);
    // The upper-casing happens on appending, so the stored text is already in the form that gets
    // drawn and measured.
    EXPECT_EQ (runs[0].text, "MIX");
    EXPECT_TRUE (runs[0].halo);
    EXPECT_EQ (runs[0].haloColour, juce::Colours::black.withAlpha (0.42f));
    EXPECT_EQ (runs[0].justification, juce::Justification::centredLeft);
}

TEST_F (KitLookAndFeelTest, AHaloDarkensAroundTheTextAndTheTextStaysOnTop)
{
    // Renders on a transparent image, so a halo shows up as dark, partly opaque pixels instead of
    // blending into a background.
    const auto render = [] (bool halo)
    {
        vantel::TextRunList runs;
        vantel::appendTextRun (runs, "I", vantel::kitFont (kittest::kitFonts(), true, 20.0f),
                               { 0, 0, 40, 30 }, juce::Colours::white, juce::Justification::centred, halo);
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        vantel::drawTextRuns (g, runs);
        return image;
    };

    // Black at the halo's 0.42 opacity has an alpha of about 107, above the limit of 60. Untouched
    // pixels fail on alpha, and the soft edges of white text fail on brightness.
    const auto isHaloOnly = [] (juce::Colour c) { return c.getAlpha() > 60 && c.getBrightness() < 0.1f; };
    const auto countHaloPixels = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += isHaloOnly (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    const auto plain = render (false);
    const auto haloed = render (true);
    EXPECT_EQ (countHaloPixels (plain), 0);
    // The limit is deliberately loose, because the exact number of dark pixels depends on how the
    // glyph is rasterised.
    EXPECT_GT (countHaloPixels (haloed), 10);

    // The stem of the "I" is still white: the text is drawn last.
    const auto stem = kittest::inkColumns (plain, 1.0f, { 0, 14, 40, 2 }, [] (juce::Colour c) { return c.getAlpha() > 250; });
    // The start is used as a pixel column next, so it must not be negative.
    ASSERT_GE (stem.getStart(), 0.0f);
    // The column is found in the plain image and read in the haloed one, which works because both
    // use the same font, area and justification. Row 15 is inside the scanned band of rows 14 and
    // 15.
    EXPECT_TRUE (coloursNear (haloed.getPixelAt ((int) stem.getStart(), 15), juce::Colours::white, 2));
}

TEST_F (KitLookAndFeelTest, PrimaryButtons)
{
    juce::TextButton button ("Cancel");
    EXPECT_FALSE (vantel::isPrimaryButton (button));

    button.setButtonText ("OK");
    EXPECT_TRUE (vantel::isPrimaryButton (button));
    button.setButtonText ("Save");
    EXPECT_TRUE (vantel::isPrimaryButton (button));
    // The match on the text is case-sensitive: "Save" counts, "save" does not.
    button.setButtonText ("save");
    EXPECT_FALSE (vantel::isPrimaryButton (button));

    // The text is still "save", which does not qualify, so only the component ID can make the
    // button primary here.
    button.setComponentID ("primary");
    EXPECT_TRUE (vantel::isPrimaryButton (button));
    // Clearing the ID leaves the toggle state as the only possible reason for the next result.
    button.setComponentID ({});

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (vantel::isPrimaryButton (button));
}

TEST_F (KitLookAndFeelTest, ButtonFacesFollowPrimaryHoverAndPress)
{
    // One button state and the face colour it must produce. The pressed rows also set over, so
    // they show that a press takes precedence over hover, and that its shade is derived from the
    // normal face, not from the hover colour.
    struct Case { const char* text; bool over, down; juce::Colour face; };
    const Case cases[] {
        { "Cancel", false, false, p.surface },
        { "Cancel", true,  false, p.surfaceHover },
        { "Cancel", true,  true,  p.surface.darker (0.15f) },
        { "OK",     false, false, p.text },
        { "OK",     true,  false, p.text.darker (0.08f) },
        { "OK",     true,  true,  p.text.darker (0.15f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.over ? " over" : "") + (c.down ? " down" : ""));
        juce::TextButton button (c.text);
        button.setSize (100, 30);

        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        // Red is passed as the button's background colour but appears in no expected face, so the
        // test fails if the look-and-feel starts to use it.
        lnf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down);

        EXPECT_TRUE (coloursNear (image.getPixelAt (5, 15), c.face, 1));              // face
        // The 1-unit outline is centred on the face's edge at x = 1: half of pixel 0.
        const auto outline = juce::String (c.text) == "OK" ? p.text : p.border;
        // Half coverage over black gives half the outline's brightness. The wider tolerance of 4
        // leaves room for rounding in the anti-aliased edge. The expected outline depends on the
        // button's text only, so it stays the same through hover and press.
        EXPECT_TRUE (coloursNear (image.getPixelAt (0, 15), kittest::over (juce::Colours::black, outline, 0.5f), 4));
    }
}

TEST_F (KitLookAndFeelTest, MenuItemSizesFollowTheMenuScale)
{
    // Expected widths are measured with the same fonts instead of being written as constants, so
    // they follow the typeface files.
    const auto itemFont = [this] (float s) { return vantel::kitFont (lnf.fonts, true, 15.0f * s); };
    const auto headerFont = [this] (float s) { return vantel::kitFont (lnf.fonts, true, 11.5f * s, 0.12f); };

    for (auto s : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (s);
        lnf.menuScale = s;
        int w = 0, h = 0;

        lnf.getIdealPopupMenuItemSize ("Load preset", false, 24, w, h);
        // The height comes from the scale, 28 or 42 pixels, and not from the standard height of 24
        // passed in.
        EXPECT_EQ (h, juce::roundToInt (28.0f * s));
        EXPECT_EQ (w, juce::roundToInt (itemFont (s).getStringWidthFloat ("Load preset") + 70.0f * s));

        lnf.getIdealPopupMenuItemSize ({}, true, 24, w, h);
        // The separator's width is the same at both scales; only its height grows.
        EXPECT_EQ (w, 50);
        EXPECT_EQ (h, s == 1.0f ? 9 : 14); // round (13.5) is 14

        // A standard height of -1 marks a section header, which is how JUCE asks for one. The
        // header is measured in upper case with its own smaller, spaced font.
        lnf.getIdealPopupMenuItemSize ("Factory", false, -1, w, h);
        EXPECT_EQ (h, s == 1.0f ? 16 : 24);
        // JUCE adds a quarter to a header's returned width, and the factor 0.8 cancels that: a
        // needed width of 100 is returned as 80, and 80 + 20 is 100 again.
        EXPECT_EQ (w, juce::roundToInt ((headerFont (s).getStringWidthFloat ("FACTORY") + 30.0f * s) * 0.8f));

        EXPECT_EQ (lnf.getPopupMenuBorderSize(), s == 1.0f ? 6 : 9);
        EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f * s);
    }
}

TEST_F (KitLookAndFeelTest, MenuItemPlatesTicksAndSeparators)
{
    // A highlighted, active item is lit with a text-coloured plate; a highlighted
    // but disabled one gets no plate.
    const auto lit = menuItem (200, 28, false, true, true, false, false, "Hall");
    // Column 190 is far to the right of the short text, so the pixel shows only the plate or the
    // bare background.
    EXPECT_TRUE (coloursNear (lit.getPixelAt (190, 14), p.text, 0));
    const auto disabled = menuItem (200, 28, false, false, true, false, false, "Hall");
    EXPECT_TRUE (coloursNear (disabled.getPixelAt (190, 14), p.panel, 0));

    // The tick dot is centred in the 22-unit column, accent on an unlit item and
    // onLight on a lit one.
    EXPECT_TRUE (coloursNear (menuItem (200, 28, false, true, false, true, false, "Hall").getPixelAt (14, 14), p.accent, 2));
    // The column starts 3 units in, so its centre is 3 + 22 / 2 = 14, which is also the middle of
    // a 28-pixel row.
    EXPECT_TRUE (coloursNear (menuItem (200, 28, false, true, true, true, false, "Hall").getPixelAt (14, 14), p.onLight, 2));

    // A separator keeps its one-pixel line on a whole row: at scale 1.5 the item is
    // 14 high and the line is row 6, edge to edge within its 15-unit insets.
    lnf.menuScale = 1.5f;
    const auto separator = menuItem (200, 14, true, true, false, false, false, {});
    // Zero tolerance here and on the rows above and below rules out a line smeared over two rows
    // by anti-aliasing.
    EXPECT_TRUE (coloursNear (separator.getPixelAt (100, 6), p.separator, 0));
    EXPECT_TRUE (coloursNear (separator.getPixelAt (100, 5), p.panel, 0));
    EXPECT_TRUE (coloursNear (separator.getPixelAt (100, 7), p.panel, 0));
    // The four edge checks pin the line to columns 15 to 184, which leaves 15 pixels free on each
    // side of the 200.
    EXPECT_TRUE (coloursNear (separator.getPixelAt (15, 6), p.separator, 0));
    EXPECT_TRUE (coloursNear (separator.getPixelAt (14, 6), p.panel, 0));
    EXPECT_TRUE (coloursNear (separator.getPixelAt (184, 6), p.separator, 0));
    EXPECT_TRUE (coloursNear (separator.getPixelAt (185, 6), p.panel, 0));
}

TEST_F (KitLookAndFeelTest, MenuItemTextStartsAfterTheTickColumnAndIsBoldWhenTicked)
{
    const juce::String text ("Dark Hall");

    for (auto s : { 1.0f, 1.5f })
    {
        for (auto ticked : { false, true })
        {
            SCOPED_TRACE (juce::String (s) + (ticked ? " ticked" : ""));
            lnf.menuScale = s;
            const auto h = juce::roundToInt (28.0f * s);
            const auto image = menuItem (300, h, false, true, false, ticked, false, text);

            // Text ink only (the tick dot is left of the content).
            const auto ink = kittest::inkColumns (image, 1.0f, { 24.0f * s, 0.0f, 276.0f, (float) h },
                                                  [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
            // A ticked item uses the bold face, so the expected right end of the text changes with
            // the tick as well as with the scale.
            const auto font = vantel::kitFont (lnf.fonts, ticked, 15.0f * s);
            // The parts add up to 27 at scale 1 and to 40.5 before rounding at scale 1.5. The sum
            // is rounded once, not part by part.
            const auto textLeft = (float) juce::roundToInt (3.0f * s + 22.0f * s + 2.0f * s);

            // The slack of two units allows for the space a glyph keeps at its sides and for faint
            // edge pixels below the brightness limit.
            EXPECT_NEAR (ink.getStart(), textLeft, 2.0f * s);
            EXPECT_NEAR (ink.getEnd(), textLeft + font.getStringWidthFloat (text), 2.0f * s);
        }
    }
}

TEST_F (KitLookAndFeelTest, TooltipLayoutHasABoldNameAndADimDescription)
{
    // A tip without a line break is all name, so it must be a single bold line.
    const auto single = lnf.layoutTooltip ("SETTINGS");
    ASSERT_EQ (single.getNumLines(), 1);
    ASSERT_GT (single.getLine (0).runs.size(), 0);
    EXPECT_TRUE (single.getLine (0).runs[0]->font.getTypefacePtr() == kittest::kitFonts().bold);

    const auto layout = lnf.layoutTooltip ("SETTINGS\nWindow size, MIDI, notices, about.");
    // At least two, not exactly two, because the description may wrap.
    ASSERT_GE (layout.getNumLines(), 2);
    const auto& first = *layout.getLine (0).runs[0];
    EXPECT_TRUE (first.font.getTypefacePtr() == kittest::kitFonts().bold);
    EXPECT_FLOAT_EQ (first.font.getHeight(), 14.0f);
    EXPECT_EQ (first.colour, p.text);

    // The last run of the last line belongs to the description however many lines it takes.
    const auto& description = *layout.getLine (layout.getNumLines() - 1).runs.getLast();
    EXPECT_TRUE (description.font.getTypefacePtr() == kittest::kitFonts().regular);
    EXPECT_FLOAT_EQ (description.font.getHeight(), 13.5f);
    EXPECT_EQ (description.colour, p.textDim);

    // The repeated phrase makes 380 characters, far too many for one line, so it must wrap within
    // the 320 limit instead of widening the tip.
    const auto wrapped = lnf.layoutTooltip ("NAME\n" + juce::String::repeatedString ("a long description ", 20));
    EXPECT_LE (wrapped.getWidth(), 320.0f);
    EXPECT_GT (wrapped.getNumLines(), 3);
}

TEST_F (KitLookAndFeelTest, TooltipBoundsOpenAwayFromTheNearestEdgesAndStayInside)
{
    const juce::String tip ("SETTINGS\nWindow size, MIDI, notices, about.");
    const juce::Rectangle<int> parent (0, 0, 960, 600);
    const auto layout = lnf.layoutTooltip (tip);
    // The text size is rounded up before the padding is added, so a fractional width such as 200.3
    // gives 201 + 24 = 225 and the text is not cut off.
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 16;

    struct Case { juce::Point<int> mouse; juce::Point<int> topLeft; };
    // The tip opens 24 to the right of the mouse or 12 to its left, and 6 below or above it. For
    // the mouse at (470, 2), still left of the middle at 480, that gives (470 + 24, 2 + 6) = (494,
    // 8).
    const Case cases[] {
        { { 10, 10 },   { 34, 16 } },                  // top left: below and right
        { { 950, 10 },  { 950 - w - 12, 16 } },        // top right: left of the mouse
        { { 10, 590 },  { 34, 590 - h - 6 } },         // bottom left: above
        { { 950, 590 }, { 950 - w - 12, 590 - h - 6 } },
        { { 470, 2 },   { 494, 8 } },
        { { 2, 300 },   { 26, 306 } },
        { { 958, 598 }, { 958 - w - 12, 598 - h - 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouse.toString());
        const auto bounds = lnf.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
        EXPECT_EQ (bounds.getTopLeft(), c.topLeft);
        EXPECT_TRUE (parent.contains (bounds));
    }

    // Near an edge it would cross, the tip is moved back inside the area.
    const auto pushed = lnf.getTooltipBounds (tip, { 900, 10 }, { 880, 0, 80, 600 });
    // Opening to the right would start at 900 + 24 = 924, only 36 pixels from the area's right
    // edge at 960, so both the position and the width have to give way.
    EXPECT_TRUE (juce::Rectangle<int> (880, 0, 80, 600).contains (pushed));
    EXPECT_EQ (pushed.getWidth(), 80) << "never larger than the area";
}

TEST_F (KitLookAndFeelTest, LabelsOnTheDefaultTypefaceGetTheKitFont)
{
    juce::Label plain ("plain", "Text");
    plain.setFont (juce::Font (13.0f, juce::Font::bold));
    const auto font = lnf.getLabelFont (plain);
    // The label's bold style selects the kit's bold typeface while its own height is kept.
    EXPECT_EQ (font.getTypefacePtr(), kittest::kitFonts().bold);
    EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);

    juce::Label custom ("custom", "Text");
    // A label with an explicit typeface must keep it, so the replacement applies to the default
    // typeface only.
    custom.setFont (juce::Font (kittest::kitFonts().regular).withHeight (11.0f));
    EXPECT_EQ (lnf.getLabelFont (custom).getTypefacePtr(), kittest::kitFonts().regular);
    EXPECT_FLOAT_EQ (lnf.getLabelFont (custom).getHeight(), 11.0f);
}

TEST_F (KitLookAndFeelTest, PointingHandOverControlsOnly)
{
    juce::TextButton button;
    juce::Slider slider;
    juce::Label label;
    EXPECT_EQ (lnf.getMouseCursorFor (button), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (lnf.getMouseCursorFor (slider), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_NE (lnf.getMouseCursorFor (label), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// An AlertWindow cannot be built without a display (its layout asks for the
// monitor area), so only the alert's fonts and window flags are checked here.
TEST_F (KitLookAndFeelTest, AlertFontsAndWindowFlags)
{
    // An exact comparison: adding any other window flag would fail here.
    EXPECT_EQ (lnf.getAlertBoxWindowFlags(), juce::ComponentPeer::windowAppearsOnTaskbar);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowTitleFont().getHeight(), 17.0f);
    EXPECT_EQ (lnf.getAlertWindowTitleFont().getTypefacePtr(), kittest::kitFonts().bold);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowMessageFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (lnf.getAlertWindowFont().getHeight(), 14.0f);
}

TEST_F (KitLookAndFeelTest, TextEditorsFillTheSurfaceWhateverTheirOwnColour)
{
    juce::TextEditor editor;
    // A colour that the kit does not expect shows whether the editor's own setting leaks into the
    // fill.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setSize (120, 30);

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    juce::Graphics g (image);
    lnf.fillTextEditorBackground (g, 120, 30, editor);
    // The outline goes on after the fill, which would otherwise cover it.
    lnf.drawTextEditorOutline (g, 120, 30, editor);

    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 15), p.surface, 0));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    // The editor is never shown, so it cannot hold keyboard focus and gets the unfocused outline.
    EXPECT_NEAR (image.getPixelAt (0, 15).getBrightness(), p.outline.getBrightness(), 0.05f) << "unfocused outline";
}

TEST_F (KitLookAndFeelTest, Screenshot)
{
    juce::Array<juce::Image> images;

    for (auto s : { 1.0f, 1.5f })
    {
        lnf.menuScale = s;
        const auto itemH = juce::roundToInt (28.0f * s);
        const auto sepH = juce::roundToInt (9.0f * s);
        // Adds half of the returned height, as JUCE does for section headers: 16 + 8 = 24 at scale
        // 1 and 24 + 12 = 36 at scale 1.5.
        const auto headerH = juce::roundToInt (16.0f * s) + juce::roundToInt (16.0f * s) / 2;
        // Must be read after menuScale is set, because the border scales with it.
        const auto border = lnf.getPopupMenuBorderSize();
        const auto w = juce::roundToInt (260.0f * s);
        // The sum must match the rows drawn below, or the last one is cut off or leaves a gap. At
        // scale 1 it is 12 + 24 + 112 + 9 = 157. Adding a row means changing this line too.
        const auto h = 2 * border + headerH + 4 * itemH + sepH;

        juce::Image menu (juce::Image::ARGB, w, h, true);
        juce::Graphics g (menu);
        lnf.drawPopupMenuBackground (g, w, h);
        auto y = border;
        lnf.drawPopupMenuSectionHeader (g, { 0, y, w, headerH }, "Factory");
        y += headerH;
        lnf.drawPopupMenuItem (g, { 0, y, w, itemH }, false, true, false, true, false, "Ambient / Dark Hall", {}, nullptr, nullptr);
        y += itemH;
        lnf.drawPopupMenuItem (g, { 0, y, w, itemH }, false, true, true, false, false, "Vocal / Bloom Plate", "Ctrl+B", nullptr, nullptr);
        y += itemH;
        lnf.drawPopupMenuItem (g, { 0, y, w, sepH }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        y += sepH;
        lnf.drawPopupMenuItem (g, { 0, y, w, itemH }, false, false, true, false, false, "Copy A to B", {}, nullptr, nullptr);
        y += itemH;
        lnf.drawPopupMenuItem (g, { 0, y, w, itemH }, false, true, false, false, true, "MIDI learn", {}, nullptr, nullptr);
        images.add (menu);
    }

    const juce::String tip ("SETTINGS\nWindow size, MIDI, notices, about.");
    // Only the size of these bounds is used; the image is drawn from its own origin.
    const auto tipBounds = lnf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 960, 600 });
    juce::Image tooltip (juce::Image::ARGB, tipBounds.getWidth(), tipBounds.getHeight(), true);
    {
        juce::Graphics g (tooltip);
        lnf.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight());
    }
    images.add (tooltip);

    juce::Image buttons (juce::Image::ARGB, 230, 40, true);
    {
        juce::Graphics g (buttons);
        g.fillAll (p.panel);
        juce::TextButton cancel ("Cancel"), ok ("OK");
        cancel.setBounds (5, 5, 100, 30);
        ok.setBounds (125, 5, 100, 30);

        for (auto* b : { &cancel, &ok })
        {
            // Restores the origin after each button. Without it the second offset would be added
            // to the first, and OK would land at x = 130 instead of 125.
            juce::Graphics::ScopedSaveState save (g);
            // The look-and-feel draws a button in its own coordinates, starting at (0, 0), so the
            // origin has to move to the button's place.
            g.setOrigin (b->getPosition());
            lnf.drawButtonBackground (g, *b, {}, false, false);
            lnf.drawButtonText (g, *b, false, false);
        }
    }
    images.add (buttons);

    // Checks only that writing the stacked picture succeeds; its appearance is left to whoever
    // looks at it.
    EXPECT_TRUE (kittest::writeScreenshot (kittest::stackImages (images), "look-and-feel"));
}
} // namespace

/*
 * Draws the stock widgets from two shared sources, the palette and the font pair held by the
 * object. JUCE calls these overrides in pairs that must agree: it first asks for a size
 * (getIdealPopupMenuItemSize, getTooltipBounds) and later has the content drawn into an area of
 * that size. Menu items and section headers therefore use the same fonts and the same menuScale
 * when measured and when drawn, and tooltips go through layoutTooltip both times. A change to a
 * margin or font on one side needs the matching change on the other.
 */
#include "kit/LookAndFeel.h"

#include "kit/UpperCase.h"

namespace vantel
{
bool isPrimaryButton (const juce::Button& button)
{
    // Both button painters ask this function, so a light face and its dark text switch together.
    // The text comparison is case-sensitive, so a button with any other wording, such as a
    // translated one, needs the component ID to count as primary.
    return button.getToggleState()
        || button.getComponentID() == "primary"
        || button.getButtonText() == "Save"
        || button.getButtonText() == "OK";
}

LookAndFeel::LookAndFeel (FontPair&& fontsToUse)
    : fonts (std::move (fontsToUse))
{
    const auto& p = palette();

    // These ids serve the parts that JUCE still paints itself, such as the editor's text and the
    // caret. The draw methods below read palette() directly, so changing an id here or on a
    // component does not recolour what they paint.
    setColour (juce::PopupMenu::backgroundColourId, p.panel);
    setColour (juce::PopupMenu::textColourId, p.text);
    setColour (juce::PopupMenu::headerTextColourId, p.textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p.text);
    setColour (juce::PopupMenu::highlightedTextColourId, p.onLight);
    setColour (juce::AlertWindow::backgroundColourId, p.panel);
    setColour (juce::AlertWindow::textColourId, p.text);
    setColour (juce::AlertWindow::outlineColourId, p.outline);
    setColour (juce::TextButton::buttonColourId, p.surface);
    setColour (juce::TextButton::buttonOnColourId, p.text);
    setColour (juce::TextButton::textColourOffId, p.text);
    setColour (juce::TextButton::textColourOnId, p.onLight);
    setColour (juce::TextEditor::backgroundColourId, p.surface);
    setColour (juce::TextEditor::textColourId, p.text);
    setColour (juce::TextEditor::outlineColourId, p.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, p.accent);
    setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f));
    setColour (juce::CaretComponent::caretColourId, p.accent);
    setColour (juce::ScrollBar::thumbColourId, p.textDim.withAlpha (0.5f));
    setColour (juce::ResizableWindow::backgroundColourId, p.panel);
    setColour (juce::Label::textColourId, p.text);
    setColour (juce::TooltipWindow::backgroundColourId, p.panel);
    setColour (juce::TooltipWindow::textColourId, p.text);
    setColour (juce::TooltipWindow::outlineColourId, p.outline);
}

LookAndFeel::~LookAndFeel() = default;

//==============================================================================
juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // This test comes before the base class looks at the component's own cursor, so a cursor set
    // on a button, combo box or slider has no effect.
    if (dynamic_cast<juce::Button*> (&component) != nullptr
        || dynamic_cast<juce::ComboBox*> (&component) != nullptr
        || dynamic_cast<juce::Slider*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;

    return juce::LookAndFeel_V4::getMouseCursorFor (component);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isOver, bool isDown)
{
    const auto& p = palette();
    const auto primary = isPrimaryButton (button);

    auto face = primary ? p.text : p.surface;

    // Pressed is tested first because a pressed button is normally also hovered. A primary face
    // has no hover colour of its own in the palette, so it is darkened slightly, by less than when
    // it is pressed.
    if (isDown)
        face = face.darker (0.15f);
    else if (isOver)
        face = primary ? face.darker (0.08f) : p.surfaceHover;

    // The outline is stroked centred on this edge, half a pixel to each side, so the inset keeps
    // it from being clipped by the component's bounds.
    const auto bounds = button.getLocalBounds().toFloat().reduced (1.0f);

    g.setColour (face);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (primary ? p.text : p.border);
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The height follows the button until the cap: 20 pixels give 11 and 24 give 13.2, while
    // anything above about 27 stays at 15.
    return kitFont (fonts, true, juce::jmin (0.55f * (float) buttonHeight, 15.0f));
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto& p = palette();

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (isPrimaryButton (button) ? p.onLight : p.text);
    // The margins are 6 at the sides and 2 above and below, and a tiny button yields an empty area
    // rather than a negative one. The final 0 selects JUCE's default limit for squeezing text
    // horizontally.
    g.drawFittedText (button.getButtonText(),
                      6, 2, juce::jmax (0, button.getWidth() - 12), juce::jmax (0, button.getHeight() - 4),
                      juce::Justification::centred, 1, 0.0f);
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (palette().surface);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto& p = palette();

    // Passing true also counts focus held by a child component of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? p.accent : p.outline);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.2f);
}

//==============================================================================
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto& p = palette();
    const auto bounds = alert.getLocalBounds().toFloat();

    g.setColour (p.panel);
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (p.accent);
    // The accent bar is placed from the top of the text area, so it stays 6 pixels above the text
    // wherever the alert's layout puts it.
    g.fillRect (juce::Rectangle<float> (20.0f, (float) textArea.getY() - 6.0f, 28.0f, 2.0f));

    textLayout.draw (g, textArea.toFloat());
}

int LookAndFeel::getAlertBoxWindowFlags()
{
    // Without windowHasDropShadow among the flags, the alert's window does not request a shadow.
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

juce::Font LookAndFeel::getAlertWindowTitleFont()   { return kitFont (fonts, true, 17.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return kitFont (fonts, false, 15.0f); }
juce::Font LookAndFeel::getAlertWindowFont()        { return kitFont (fonts, false, 14.0f); }

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = palette();

    g.fillAll (p.panel);
    g.setColour (p.outline);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto& p = palette();
    const auto s = menuScale;
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = (float) area.getWidth();
    const auto h = area.getHeight();

    if (isSeparator)
    {
        // Whole-pixel division, so the one-pixel line is never smeared over two rows.
        g.setColour (p.separator);
        g.fillRect (juce::Rectangle<float> (x + 10.0f * s, y + (float) ((h - 1) / 2),
                                            juce::jmax (w - 20.0f * s, 0.0f), 1.0f));
        return;
    }

    // The item's highlight is inset from the row, and the tick, text and arrow are all placed
    // relative to this inset rectangle, not to area.
    const juce::Rectangle<float> r (x + 3.0f * s, y + 1.0f,
                                    juce::jmax (w - 6.0f * s, 0.0f), (float) juce::jmax (h - 2, 0));
    // A disabled item under the mouse gets no highlight and keeps its dimmed text.
    const auto lit = isHighlighted && isActive;

    if (lit)
    {
        g.setColour (p.text);
        g.fillRoundedRectangle (r, 4.0f * s);
    }

    const auto itemColour = lit ? p.onLight : (isActive ? p.text : p.textDim.withAlpha (0.55f));

    // The tick column is taken off whether or not the item is ticked, so the texts of all items
    // start at the same x.
    const auto tickWidth = juce::jmin (r.getWidth(), 22.0f * s);
    auto content = r.withTrimmedLeft (tickWidth);

    if (isTicked)
    {
        const auto d = 7.0f * s;
        g.setColour (lit ? p.onLight : p.accent);
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ r.getX() + tickWidth * 0.5f, r.getCentreY() }));
    }

    if (hasSubMenu)
    {
        // Removing the arrow's column from content also shortens the text and shortcut areas
        // computed below, so neither runs under the arrow. At scale 1 the column is 24 wide and
        // the arrow's centre lies 9 from its left edge.
        const auto column = content.removeFromRight (juce::jmin (content.getWidth(), 24.0f * s));
        const auto cx = column.getX() + juce::jmax (column.getWidth() - 6.0f * s, 0.0f) * 0.5f;
        const auto cy = r.getCentreY();

        juce::Path chevron;
        chevron.startNewSubPath (cx - 2.5f * s, cy - 4.5f * s);
        chevron.lineTo (cx + 2.5f * s, cy);
        chevron.lineTo (cx - 2.5f * s, cy + 4.5f * s);

        g.setColour (itemColour);
        g.strokePath (chevron, juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }

    g.setColour (itemColour);
    // A ticked item is drawn bold, which is why getIdealPopupMenuItemSize measures with the bold
    // font.
    g.setFont (kitFont (fonts, isTicked, 15.0f * s));
    const juce::Rectangle<float> textArea (content.getX() + 2.0f * s, r.getY(),
                                           juce::jmax (content.getWidth() - 4.0f * s, 0.0f), r.getHeight());
    g.drawFittedText (text, textArea.toNearestIntEdges(), juce::Justification::centredLeft, 1, 0.9f);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (itemColour.withAlpha (0.7f));
        g.setFont (kitFont (fonts, false, 13.0f * s));
        const juce::Rectangle<float> keyArea (content.getX() + 6.0f * s, r.getY(),
                                              juce::jmax (content.getWidth() - 12.0f * s, 0.0f), r.getHeight());
        // The shortcut shares the row with the item's text, aligned to the opposite edge, and is
        // shortened with an ellipsis if it does not fit.
        g.drawText (shortcutKeyText, keyArea, juce::Justification::centredRight, true);
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& sectionName)
{
    const auto s = menuScale;
    const auto bounds = area.toFloat();
    // The text starts 21 from the left and leaves 6 above and 2 below, all times the scale. A
    // header 24 high at scale 1 thus has 16 for its text, the height that
    // getIdealPopupMenuItemSize asks for.
    const juce::Rectangle<float> textArea (bounds.getX() + 21.0f * s, bounds.getY() + 6.0f * s,
                                           juce::jmax (bounds.getWidth() - 21.0f * s, 0.0f),
                                           juce::jmax (bounds.getHeight() - 8.0f * s, 0.0f));

    g.setColour (palette().textDim);
    g.setFont (kitFont (fonts, true, 11.5f * s, 0.12f));
    g.drawFittedText (upperCase (sectionName), textArea.toNearestIntEdges(),
                      juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return kitFont (fonts, false, 15.0f * menuScale);
}

void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto& p = palette();
    const auto cx = (float) width * 0.5f;
    const auto cy = (float) height * 0.5f;
    // The sign of k flips the triangle. As y grows downwards, -2.5 puts the base at cy + 2.5 and
    // the tip at cy - 2.5, so the arrow points up.
    const auto k = isScrollUpArrow ? -2.5f : 2.5f;

    g.fillAll (p.panel);

    juce::Path arrow;
    arrow.addTriangle (cx - 5.0f, cy - k, cx + 5.0f, cy - k, cx, cy + k);
    g.setColour (p.textDim);
    g.fillPath (arrow);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    const auto s = menuScale;

    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = juce::roundToInt (9.0f * s);
    }
    else if (standardMenuItemHeight < 0) // a section header; the menu adds its own margins to these
    {
        // Font, spacing and upper-casing must match drawPopupMenuSectionHeader, or the measured
        // width will not fit the drawn text.
        const auto font = kitFont (fonts, true, 11.5f * s, 0.12f);
        idealHeight = juce::roundToInt (16.0f * s);
        // JUCE enlarges a header's width by a quarter and its height by half. The factor 0.8
        // cancels the first, so a needed width of 100 is returned as 80 and becomes 100 again; the
        // height of 16 becomes 24.
        idealWidth = juce::roundToInt ((font.getStringWidthFloat (upperCase (text)) + 30.0f * s) * 0.8f);
    }
    else
    {
        const auto font = kitFont (fonts, true, 15.0f * s);
        idealHeight = juce::roundToInt (28.0f * s);
        // The 70 covers what drawPopupMenuItem takes from the row: 6 for the inset, 22 for the
        // tick, 24 for a submenu arrow and 4 around the text, 56 in all, with 14 to spare.
        idealWidth = juce::roundToInt (font.getStringWidthFloat (text) + 70.0f * s);
    }
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return juce::roundToInt (6.0f * menuScale);
}

//==============================================================================
juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();

    // Only labels still using the default sans-serif face are switched to the kit's fonts, keeping
    // just their boldness and height. A label given another typeface keeps its font unchanged.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return kitFont (fonts, font.isBold(), font.getHeight());

    return font;
}

//==============================================================================
juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text) const
{
    const auto& p = palette();
    const auto newline = text.indexOfChar ('\n');
    const auto title = newline < 0 ? text : text.substring (0, newline);
    // The rest keeps its leading newline, which makes the line break once both parts are joined:
    // "Gain\nDrag" splits into "Gain" and "\nDrag". Text without a newline is all title.
    const auto rest = newline < 0 ? juce::String() : text.substring (newline);

    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (title, kitFont (fonts, true, 14.0f), p.text);

    if (rest.isNotEmpty())
        attributed.append (rest, kitFont (fonts, false, 13.5f), p.textDim);

    juce::TextLayout layout;
    layout.createLayout (attributed, 320.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // Rounding up leaves the text at least the width it was laid out with. The added 24 and 16 are
    // twice the margins of 12 and 8 that drawTooltip uses.
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 16;

    // The tip opens towards the roomier side of the parent. With the centre at 400, a pointer at
    // 600 and a width of 200, x is 600 - 200 - 12 = 388; left of the centre the tip starts 24 to
    // the right of the pointer.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;

    // A tip that still crosses an edge is moved back inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = palette();
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (p.panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.0f);

    // The text is laid out again from the same string, so it wraps exactly as it did when
    // getTooltipBounds measured it.
    layoutTooltip (text).draw (g, { 12.0f, 8.0f, juce::jmax (w - 24.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) });
}
} // namespace vantel

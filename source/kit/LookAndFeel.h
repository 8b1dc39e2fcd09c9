// The look-and-feel that the window installs so that the library's stock components
// (menus, alerts, text buttons, text editors, labels, tooltips) match the kit.
#pragma once

#include "kit/KitFonts.h"
#include "kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
/** True for a button drawn as the main choice: toggled on, component ID
    "primary", or text exactly "Save" or "OK". */
bool isPrimaryButton (const juce::Button& button);

/** The kit's look-and-feel. Popup menus are drawn outside the window's scaling,
    so they scale themselves by menuScale. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (FontPair&& fontsToUse);
    ~LookAndFeel() override;

    /** The typefaces every font of this look-and-feel is made from. */
    FontPair fonts;

    /** Scale of popup menus; the window sets it to its own scale clamped to 0.75..1.5. */
    float menuScale = 1.0f;

    /** The tooltip's text: the first line bold, the rest (from the first newline on)
        regular and dimmed, wrapped at 320. */
    juce::TextLayout layoutTooltip (const juce::String& text) const;

    //==============================================================================
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace vantel

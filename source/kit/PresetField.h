// The header field that shows the current preset's name and kind and opens the
// preset menu when clicked.
#pragma once

#include "kit/KitFonts.h"
#include "kit/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
class PresetField : public juce::Button
{
public:
    explicit PresetField (const FontPair* fontsToUse);
    ~PresetField() override;

    const FontPair* fonts = nullptr; // the window's pair, not owned
    juce::String name;               // the preset's name
    juce::String kind;               // "USER" or "FACTORY"

    /** The name from the left and the kind at the right end. */
    TextRunList presetFieldRuns() const;

    // A right click does nothing: the header's context actions are the window's menus.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
};
} // namespace vantel

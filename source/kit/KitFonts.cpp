/*
 * Builds fonts from a pair that may itself be missing or lack a typeface, so callers need no null
 * checks of their own.
 */
#include "kit/KitFonts.h"

namespace vantel
{
juce::Font kitFont (const FontPair& fonts, bool bold, float height, float extraKerning)
{
    const auto& typeface = bold ? fonts.bold : fonts.regular;

    auto font = typeface != nullptr ? juce::Font (typeface).withHeight (height)
                                    : juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);

    if (extraKerning != 0.0f)
        font.setExtraKerningFactor (extraKerning);

    return font;
}

const FontPair& fontsOrFallback (const FontPair* fonts)
{
    // Static because the returned reference must outlive the call.
    static const FontPair none;
    return fonts != nullptr ? *fonts : none;
}
} // namespace vantel

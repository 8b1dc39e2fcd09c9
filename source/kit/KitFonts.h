// The kit's two typefaces (regular and bold) and the one function that makes fonts from them.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantel
{
/** Regular and bold typeface of the kit. Either may be null when it failed to
    load; fonts then fall back to the library's default font. */
struct FontPair
{
    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
};

/** A font of the given height on the pair's bold or regular typeface (the
    library's default font, bold when asked, if that typeface is missing), with
    the extra kerning factor applied when it is not 0. Made anew on each call. */
juce::Font kitFont (const FontPair& fonts, bool bold, float height, float extraKerning = 0.0f);

/** The pair a widget points at, or an empty pair (so fonts fall back) when the
    widget was given none. */
const FontPair& fontsOrFallback (const FontPair* fonts);
} // namespace vantel

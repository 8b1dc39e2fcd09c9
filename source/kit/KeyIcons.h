// The nine stroked icons of the header keys (menu, save, previous, next, undo, redo,
// settings, help, power).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantel
{
/** Draws icon 1..9 in the colour, sized to the smaller side of r and centred in
    it; any other id draws nothing. */
void paintKeyIcon (juce::Graphics& g, int iconId, juce::Rectangle<float> r, juce::Colour colour);
} // namespace vantel

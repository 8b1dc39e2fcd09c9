// Captions laid out in advance (text, font, area, colour) and the rule that paints them.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vantel
{
/** One piece of upper-case text with where and how to draw it. */
struct TextRun
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::centred };
    juce::Colour colour;
    bool halo = false;
    juce::Colour haloColour { juce::Colours::black.withAlpha (0.42f) };
};

/** Runs in painting order, front to back. */
using TextRunList = std::vector<TextRun>;

/** Adds the text in upper case (upperCase) with a black halo colour of alpha 0.42; adds
    nothing when the text is empty. */
void appendTextRun (TextRunList& runs, const juce::String& text, const juce::Font& font,
                    juce::Rectangle<float> area, juce::Colour colour,
                    juce::Justification justification, bool halo);

/** Paints the runs in list order: a run with a halo first draws its text five
    times in the halo colour at small offsets, then once in its colour. */
void drawTextRuns (juce::Graphics& g, const TextRunList& runs);
} // namespace vantel

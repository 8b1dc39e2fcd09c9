// The widget kit's twelve colours, shared by every window and dialog drawn with it.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantel
{
/** The kit's colours, as ARGB constants. */
struct Palette
{
    juce::Colour black        { 0xff000000 };
    juce::Colour surface      { 0xff1b1b1d };
    juce::Colour surfaceHover { 0xff2a2a2e };
    juce::Colour border       { 0xff2e2e33 };
    juce::Colour text         { 0xfff4f4f4 };
    juce::Colour textDim      { 0xffa9abb0 };
    juce::Colour onLight      { 0xff000000 };
    juce::Colour accent       { 0xff8f9bff };
    juce::Colour amber        { 0xffffb020 };
    juce::Colour panel        { 0xff121214 };
    juce::Colour outline      { 0xff34353a };
    juce::Colour separator    { 0xff2a2b30 };
};

/** The one process-wide palette, built on first use and never changed. */
const Palette& palette();
} // namespace vantel

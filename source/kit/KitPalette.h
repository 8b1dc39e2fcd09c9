// The knob and key painters' colours: inks for pointers, captions and key labels.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantelkit
{
/** Colours of the knob and key painters, as ARGB constants. */
struct KitPalette
{
    juce::Colour ink         { 0xfff4f4f5 };
    juce::Colour inkDim      { 0xffa7a9b0 };
    juce::Colour inkDisabled { 0xff6c6e76 };
    juce::Colour shadow      { 0xff0c0d0f };
    juce::Colour body        { 0xff1b1c20 };
    juce::Colour rim         { 0xff2a2c31 };
    juce::Colour sheen       { 0x24ffffff };
    juce::Colour well        { 0xff0b0b0d };
};

/** The one process-wide instance, built on first use and never changed. */
const KitPalette& kitPalette();
} // namespace vantelkit

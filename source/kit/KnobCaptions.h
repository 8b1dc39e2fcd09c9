// Lays out the texts around a large or medium knob: the name above, the value
// on the cap (number and unit), the detail line below and the end captions
// beside the ends of the sweep.
#pragma once

#include "KnobGeometry.h"
#include "KitFonts.h"
#include "TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantelkit
{
/** The five texts of a knob, with the value and detail readouts already filled in. */
struct KnobCaptionTexts
{
    juce::String name, value, detail, minimum, maximum;
};

/** The runs in this order: name, number, unit, detail, minimum caption, maximum caption (empty ones left out). */
vantel::TextRunList layoutKnobCaptions (const vantel::FontPair& fonts, int sizeClass, juce::Point<float> centre, float diameter,
                                        const KnobCaptionTexts& captions, const KnobState& state,
                                        juce::Colour accent, juce::Colour capInk);
} // namespace vantelkit

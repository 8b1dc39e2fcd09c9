// The sizes a knob is drawn with, worked out from its diameter and size class,
// and the flags that say how it is being touched at the moment it paints.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vantelkit
{
/** Size classes: 0 large, 1 medium, 2 small. */
enum KnobSizeClass
{
    largeKnob = 0,
    mediumKnob = 1,
    smallKnob = 2
};

/** How the knob is being touched, taken afresh at every paint. */
struct KnobState
{
    bool over = false;       // the mouse is over it (and no right button is held)
    bool down = false;       // a mouse button is held on it (not the right one)
    bool disabled = false;
    bool focused = false;    // keyboard focus, and the mouse is elsewhere
    bool learning = false;   // the MIDI-learn target
};

/** Sizes in the knob's own units; pointerInner and pointerOuter are fractions of capRadius. */
struct KnobGeometry
{
    float diameter = 0.0f;
    float trackRadius = 0.0f;
    float grooveWidth = 0.0f;
    float trackWidth = 0.0f;
    float glowWidth = 0.0f;
    float capRadius = 0.0f;
    float pointerInner = 0.74f;
    float pointerOuter = 0.93f;
    float pointerWidth = 0.0f;
    float shadowSpread = 0.0f;
};

KnobGeometry computeKnobGeometry (float diameter, int sizeClass);
} // namespace vantelkit

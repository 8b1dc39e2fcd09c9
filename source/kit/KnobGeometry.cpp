/*
 * Derives a knob's sizes from its diameter, relative to a knob of 160 units, working inwards from
 * the rim to the track and the cap.
 */
#include "KnobGeometry.h"

namespace vantelkit
{
KnobGeometry computeKnobGeometry (float diameter, int sizeClass)
{
    const bool small = sizeClass == smallKnob;
    const float u = diameter / 160.0f;
    const float k = sizeClass == mediumKnob ? 1.18f : (small ? 1.55f : 1.0f);

    KnobGeometry geo;
    geo.diameter = diameter;
    geo.trackWidth = juce::jmax (3.2f * u * k, 1.6f);
    geo.grooveWidth = geo.trackWidth;
    geo.glowWidth = small ? 0.0f : 2.4f * geo.trackWidth;
    geo.trackRadius = diameter / 2.0f - geo.trackWidth / 2.0f - (small ? 0.5f : 3.0f * u);
    // A large knob of 160 has a track radius of 75.4 and a cap radius of 66.8. The fixed minimums
    // can push this below zero on tiny knobs.
    geo.capRadius = geo.trackRadius - geo.trackWidth / 2.0f - juce::jmax (7.0f * u * k, 2.0f);
    geo.pointerInner = 0.74f;
    geo.pointerOuter = 0.93f;
    geo.pointerWidth = juce::jmax (2.6f * u * k, 1.5f);
    geo.shadowSpread = juce::jmax (12.0f * u, 3.0f);
    return geo;
}
} // namespace vantelkit

// Draws a knob's body: the groove, the shadowed glass cap over a blurred piece
// of the scene, the value arc with its glow, the pointer and the hover, focus
// and MIDI-learn rings. The static layers are cached at the screen's pixel
// density and rebuilt only when that density, the size or the backdrop change.
#pragma once

#include "KnobGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantelkit
{
/** One arc as a new sub-path, angles in radians clockwise from 12 o'clock. */
juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle);

/** A soft round shadow: solid under most of the circle, fading out over spread, moved down by offsetY. */
void paintCircleShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float spread, float offsetY, float alpha);

class KnobRenderer
{
public:
    KnobRenderer (int sizeClassToUse, juce::Colour accentColour);

    /** Paints the knob around centre; value is the slider's proportion (clamped to 0..1). */
    void paint (juce::Graphics& g, juce::Point<float> centre, float diameter, float value, const KnobState& state);

    /** Keeps a copy of the scene behind the knob's circle and forces the next paint to re-render. */
    void setBackdrop (const juce::Image& crop);

    /** How often the cached body has been rendered; lets tests see that the cache holds. */
    int getBodyRenderCount() const noexcept  { return bodyRenderCount; }

    int sizeClass;
    juce::Colour accent;
    static constexpr float startAngle = juce::MathConstants<float>::pi * 1.25f;
    static constexpr float endAngle = juce::MathConstants<float>::pi * 2.75f;
    juce::Image bodyImage;
    juce::Image backdrop;
    juce::Image blurredBackdrop;
    bool glassIsLight = false;     // the caption layout picks dark cap ink when this is set
    float cachedScale = 0.0f;
    float cachedDiameter = 0.0f;
    float bodyExtent = 0.0f;

private:
    void updateCaches (const KnobGeometry& geo, float scale);
    void renderBackdrop (const KnobGeometry& geo, float scale);
    void renderBody (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo) const;
    void renderCap (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo) const;
    void paintGlassCap (juce::Graphics& g, juce::Point<float> c, float radius) const;
    void paintTrack (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo, float value, const KnobState& state) const;
    void paintPointer (juce::Graphics& g, juce::Point<float> c, const KnobGeometry& geo, float value, const KnobState& state) const;

    int bodyRenderCount = 0;

    JUCE_LEAK_DETECTOR (KnobRenderer)
};
} // namespace vantelkit

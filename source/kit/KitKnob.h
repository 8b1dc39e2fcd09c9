// The window's knob: places itself around a centre point, has a compact layout
// for the small footer knobs, and makes a burst of mouse-wheel moves one undo step.
#pragma once

#include "Knob.h"
#include "processor/UndoHistory.h"

namespace vantel
{
/*  Keeps its own centre and diameter (set by placeAt) and always paints and
    hit-tests with them, never with the base's. Wheel moves less than 650 ms
    after the previous one are grouped into the undo step of the first. */
class KitKnob : public vantelkit::Knob
{
public:
    KitKnob (const FontPair* baseFonts, int sizeClassToUse, juce::String name, juce::Colour accent,
             juce::String labelToUse, int kindToUse, float diameterToUse, const FontPair* fontsToUse);
    ~KitKnob() override;

    /** Sets the bounds around a centre given in the parent's coordinates. */
    void placeAt (juce::Point<float> centreInParent);

    TextRunList captionRuns() const override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    static constexpr double wheelGroupingMs = 650.0;

    mfrv::UndoHistory* undoHistory = nullptr;
    juce::String label;
    int kind;
    float diameter;
    const FontPair* fonts;
    juce::Point<float> centre;
    double lastWheelTime = -1.0e9;

protected:
    /** The clock that wheel grouping reads: the high-resolution millisecond counter. */
    virtual double wheelClockMs() const;

    juce::Rectangle<int> textEntryArea() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitKnob)
};
} // namespace vantel

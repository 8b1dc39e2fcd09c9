// The window's knob: places itself around a centre point, has a compact layout
// for the small footer knobs, and makes a burst of mouse-wheel moves, or a run of
// arrow-key presses (a held key's repeats among them), one undo step.
#pragma once

#include "Knob.h"
#include "processor/UndoHistory.h"

#include <optional>

namespace vantel
{
/*  Keeps its own centre and diameter (set by placeAt) and always paints and
    hit-tests with them, never with the base's. A wheel move less than 650 ms
    after the previous one joins the undo step of the first while that step is
    still the undo history's newest. An arrow key press, or a run of presses less
    than 650 ms apart, is one change gesture (so one undo step): it stays open
    while an arrow key is held, until 650 ms pass without a press or a release,
    or anything else touches the knob (a press anywhere, the wheel, another key,
    the focus leaving) or starts an edit in the window. A wheel move or an arrow
    key on a knob whose value field is open closes the field first. */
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
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    /** Ends the change gesture of a run of arrow-key presses, if one is open. */
    void endKeyRun();

    /** Ends the run of keys or the drag, whichever is open. */
    void endOpenGesture() override;

    /** Whether a run of arrow-key presses holds a change gesture open. */
    bool isInKeyRun() const noexcept  { return keyRun.has_value(); }

    static constexpr double wheelGroupingMs = 650.0;

    mfrv::UndoHistory* undoHistory = nullptr;
    juce::String label;
    int kind;
    float diameter;
    const FontPair* fonts;
    juce::Point<float> centre;
    double lastWheelTime = -1.0e9;
    double lastKeyTime = -1.0e9;

protected:
    /** The clock that wheel and key grouping read: the high-resolution millisecond counter. */
    virtual double wheelClockMs() const;

    /** Whether an arrow key is down on the keyboard now. */
    virtual bool isStepKeyHeld() const;

    juce::Rectangle<int> textEntryArea() const override;
    void startedDragging() override;

private:
    class KeyRunEnder;

    bool startsANewStep (double now, double lastTime, juce::uint32 stepRevision) const;

    juce::uint32 wheelRevision = 0, keyRevision = 0;
    bool gestureStarted = false;
    bool stepKeyReleased = true;
    std::optional<ScopedDragNotification> keyRun;
    std::unique_ptr<KeyRunEnder> keyRunEnder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitKnob)
};
} // namespace vantel

// The kit's rotary knob: a slider that draws itself through a KnobRenderer and
// lays out its own captions (name above, value on the cap, detail line below,
// end captions beside the sweep).
#pragma once

#include "KnobCaptions.h"
#include "KnobGeometry.h"
#include "KnobRenderer.h"
#include "KitFonts.h"
#include "OpenGesture.h"
#include "TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vantelkit
{
/*  Drag right or up to raise the value, left or down to lower it; the wheel and
    the arrow keys step it; a double click (or Alt-click) returns it to the value
    that setDoubleClickReturnValue names. A right-button press runs onRightClick
    and nothing else, and a right double click does not reset the value. Ctrl-click (Cmd-click on a Mac) or Return opens a small
    field in which a value can be typed; it is read with the slider's
    getValueFromText, which a parameter attachment points at the parameter's own
    reading of texts. Return, a click elsewhere or the focus leaving the field
    confirm it, Escape cancels it; a confirmed text that was not changed changes
    nothing. While the field is open it stands in for the value it edits, which the
    knob does not draw.

    The knobs of a window share its OpenGesture (setOpenGesture): a drag ends any
    gesture another knob left open before it begins, and while a mouse button
    holds a drag, the keys that step the value or open the field do nothing. */
class Knob : public juce::Slider,
             public OpenGesture::Holder
{
public:
    Knob (const vantel::FontPair* fontsToUse, int sizeClassToUse, juce::String name, juce::Colour accent);
    ~Knob() override;

    KnobState getState() const;

    /** The captions as text runs, laid out for this paint. */
    virtual vantel::TextRunList captionRuns() const;

    /** Opens the value field over the knob, filled with the current value's text. */
    void showTextEntry();

    /** Sets the value from a typed text. Empty texts, texts that canReadText turns
        down and texts the reading refuses (not a finite number) leave the value
        alone; returns true when it moved. */
    bool applyTypedText (const juce::String& text);

    /** The value field, while it is open; null otherwise. */
    juce::TextEditor* getTextEntry() const noexcept;

    /** Shares the window's open gesture; null gives the knob one of its own again. */
    void setOpenGesture (OpenGesture* windowGesture) noexcept;
    OpenGesture& getOpenGesture() noexcept;

    /** Ends the knob's drag, if one is open, as the button's release would. */
    void endOpenGesture() override;

    /** The keys with which the slider steps the value: the arrow keys, no modifier. */
    static bool isStepKey (const juce::KeyPress&);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    KnobRenderer renderer;
    juce::String nameCaption, valueCaption, detailCaption, minCaption, maxCaption;
    std::function<juce::String (double)> onValueText;
    std::function<juce::String (double)> onDetailText;
    std::function<void()> onRightClick;
    /** Whether the value's reading understands a typed text; the value field keeps the
        value for a text it does not. When unset, every text that is not empty is read. */
    std::function<bool (const juce::String&)> canReadText;
    const vantel::FontPair* fonts;
    int sizeClass;
    float diameter = 160.0f;
    juce::Point<float> centre;
    bool rightClickActive = false;
    bool learning = false;

protected:
    /** Paints body and captions around the given centre; subclasses that place themselves call it with their own. */
    void paintKnob (juce::Graphics& g, juce::Point<float> knobCentre, float knobDiameter);

    /** Whether a point lies on the knob's circle (with 4 units to spare) or on its open value field. */
    bool hitsKnob (juce::Point<float> point, juce::Point<float> knobCentre, float knobDiameter) const;

    /** Where the value field goes, centred on the knob's circle. */
    virtual juce::Rectangle<int> textEntryArea() const;
    juce::Rectangle<int> textEntryAreaAround (juce::Point<float> knobCentre, float knobDiameter) const;

    /** Closes the value field if it is open, setting the value only from a changed text. */
    void closeTextEntry();

    void startedDragging() override;
    void stoppedDragging() override;

private:
    class ValueField;

    void finishTextEntry (bool apply);
    void textEntryLostFocus (FocusChangeType cause);
    void focusMovedWhileTextEntryOpen (juce::Component* focused);
    bool noPressSinceTextEntryOpened() const;

    OpenGesture ownGesture;
    OpenGesture* sharedGesture = nullptr;
    bool pressing = false, dragOpen = false;
    std::unique_ptr<ValueField> textEntry;
    juce::String textShownInEntry;
    juce::Time lastPressWhenEntryOpened;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace vantelkit

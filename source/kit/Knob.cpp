#include "Knob.h"

#include "KitPalette.h"

#include <cmath>

namespace vantelkit
{
namespace
{
    int dragPixelsForFullRange (int sizeClass)
    {
        if (sizeClass == smallKnob)
            return 160;

        return sizeClass == mediumKnob ? 220 : 260;
    }

    /** When the most recent press of any mouse began. */
    juce::Time latestPressTime()
    {
        juce::Time latest;

        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            latest = juce::jmax (latest, source.getLastMouseDownTime());

        return latest;
    }
} // namespace

//==============================================================================
/*  The value field. It tells the knob when it loses the focus, and while it is
    open it follows every focus change, so that the knob can tell the user
    leaving the field from the window moving the focus about by itself. */
class Knob::ValueField final : public juce::TextEditor,
                               private juce::FocusChangeListener
{
public:
    explicit ValueField (Knob& knob) : juce::TextEditor ("value"), owner (knob) {}

    ~ValueField() override  { stopFollowingFocus(); }

    void startFollowingFocus()
    {
        if (! following)
            juce::Desktop::getInstance().addFocusChangeListener (this);

        following = true;
    }

    void stopFollowingFocus()
    {
        if (following)
            juce::Desktop::getInstance().removeFocusChangeListener (this);

        following = false;
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);
        owner.textEntryLostFocus (cause);
    }

    void focusGained (FocusChangeType cause) override
    {
        juce::TextEditor::focusGained (cause);
        selectAllFromTheStart();
    }

    /** Selects the whole text with the caret at its start, so that a text wider than
        the field shows its beginning. */
    void selectAllFromTheStart()
    {
        moveCaretToEnd (false);
        moveCaretToStartOfLine (true);
    }

private:
    void globalFocusChanged (juce::Component* focused) override  { owner.focusMovedWhileTextEntryOpen (focused); }

    Knob& owner;
    bool following = false;
};

Knob::Knob (const vantel::FontPair* fontsToUse, int sizeClassToUse, juce::String name, juce::Colour accent)
    : renderer (sizeClassToUse, accent),
      nameCaption (name),
      fonts (fontsToUse),
      sizeClass (sizeClassToUse)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRotaryParameters (KnobRenderer::startAngle, KnobRenderer::endAngle, true);
    setMouseDragSensitivity (dragPixelsForFullRange (sizeClass));
    setVelocityBasedMode (false);
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setPopupDisplayEnabled (false, false, nullptr);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
}

Knob::~Knob()
{
    // The slider's own end of a drag no longer reaches this class once it is gone.
    endOpenGesture();
    getOpenGesture().closed (*this);
}

void Knob::setOpenGesture (OpenGesture* windowGesture) noexcept
{
    sharedGesture = windowGesture;
}

OpenGesture& Knob::getOpenGesture() noexcept
{
    return sharedGesture != nullptr ? *sharedGesture : ownGesture;
}

bool Knob::isStepKey (const juce::KeyPress& key)
{
    return ! key.getModifiers().isAnyModifierKeyDown()
        && (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)
            || key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey));
}

void Knob::startedDragging()
{
    // Only a press opens a drag that lasts; the wheel's and a typed value's
    // gestures end before their call returns.
    if (! pressing)
        return;

    getOpenGesture().opened (*this, true);
    dragOpen = true;
}

void Knob::stoppedDragging()
{
    if (! dragOpen)
        return;

    dragOpen = false;
    getOpenGesture().closed (*this);
}

void Knob::endOpenGesture()
{
    if (! dragOpen)
        return;

    // The slider ends its drag's gesture on the button's release, whatever the event says.
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                    this, this, now, {}, now, 1, false);
    juce::Slider::mouseUp (release);

    // A slider that was disabled meanwhile may not have ended it.
    dragOpen = false;
    getOpenGesture().closed (*this);
}

KnobState Knob::getState() const
{
    KnobState state;
    state.over = isMouseOver() && ! rightClickActive;
    state.down = isMouseButtonDown() && ! rightClickActive;
    state.disabled = ! isEnabled();
    state.focused = hasKeyboardFocus (false) && ! isMouseOver();
    state.learning = learning;
    return state;
}

vantel::TextRunList Knob::captionRuns() const
{
    KnobCaptionTexts texts { nameCaption, valueCaption, detailCaption, minCaption, maxCaption };

    if (onValueText)
        texts.value = onValueText (getValue());

    // The open field shows the value it edits.
    if (getTextEntry() != nullptr)
        texts.value = {};

    if (onDetailText)
        texts.detail = onDetailText (getValue());

    const auto capInk = renderer.glassIsLight ? juce::Colour (0xff15171b) : kitPalette().ink;
    return layoutKnobCaptions (vantel::fontsOrFallback (fonts), sizeClass, centre, diameter, texts, getState(), renderer.accent, capInk);
}

void Knob::paint (juce::Graphics& g)
{
    paintKnob (g, centre, diameter);
}

void Knob::paintKnob (juce::Graphics& g, juce::Point<float> knobCentre, float knobDiameter)
{
    const auto state = getState();
    const auto value = (float) valueToProportionOfLength (getValue());
    renderer.paint (g, knobCentre, knobDiameter, value, state);
    vantel::drawTextRuns (g, captionRuns());
}

bool Knob::hitTest (int x, int y)
{
    return hitsKnob ({ (float) x, (float) y }, centre, diameter);
}

bool Knob::hitsKnob (juce::Point<float> point, juce::Point<float> knobCentre, float knobDiameter) const
{
    if (textEntry != nullptr && textEntry->isVisible() && textEntry->getBounds().toFloat().contains (point))
        return true;

    return point.getDistanceFrom (knobCentre) <= knobDiameter / 2.0f + 4.0f;
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // A press on the knob while its field is open closes the field first, so its
    // text (if changed) is set in a gesture of its own before any drag begins.
    closeTextEntry();

    rightClickActive = e.mods.isRightButtonDown();

    if (rightClickActive)
    {
        if (onRightClick)
            onRightClick();

        return;
    }

    if (e.mods.isCommandDown() && isEnabled())
    {
        showTextEntry();
        return;
    }

    // A drag that begins here ends any gesture still open in the window first.
    const juce::ScopedValueSetter<bool> press (pressing, true);
    juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightClickActive)
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickActive)
    {
        rightClickActive = false;
        repaint();
        return;
    }

    juce::Slider::mouseUp (e);
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The library resets on a double click of any button; only the left one should.
    if (rightClickActive || e.mods.isRightButtonDown())
        return;

    juce::Slider::mouseDoubleClick (e);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    // While a mouse button holds a drag, a key must not open a gesture inside it.
    if ((isStepKey (key) || key == juce::KeyPress::returnKey) && getOpenGesture().isHeldByMouse())
        return true;

    if (key == juce::KeyPress::returnKey && isEnabled())
    {
        showTextEntry();
        return true;
    }

    return juce::Slider::keyPressed (key);
}

void Knob::focusGained (FocusChangeType)
{
    repaint();
}

void Knob::focusLost (FocusChangeType)
{
    repaint();
}

//==============================================================================
juce::Rectangle<int> Knob::textEntryArea() const
{
    return textEntryAreaAround (centre, diameter);
}

juce::Rectangle<int> Knob::textEntryAreaAround (juce::Point<float> knobCentre, float knobDiameter) const
{
    const auto geo = computeKnobGeometry (knobDiameter, sizeClass);
    const float width = juce::jmax (1.8f * geo.capRadius, 56.0f);
    return juce::Rectangle<float> (width, 20.0f).withCentre (knobCentre).getSmallestIntegerContainer();
}

void Knob::showTextEntry()
{
    if (! isEnabled())
        return;

    if (textEntry == nullptr)
    {
        // The field is kept once made and only hidden, so that none of its own
        // callbacks ever deletes it.
        textEntry = std::make_unique<ValueField> (*this);
        textEntry->setJustification (juce::Justification::centred);
        textEntry->setSelectAllWhenFocused (true);
        textEntry->onReturnKey = [this] { finishTextEntry (true); };
        textEntry->onEscapeKey = [this] { finishTextEntry (false); };
        addChildComponent (*textEntry);
    }

    textShownInEntry = getTextFromValue (getValue());
    lastPressWhenEntryOpened = latestPressTime();

    textEntry->setFont (vantel::kitFont (vantel::fontsOrFallback (fonts), true, 13.0f, 0.0f));
    textEntry->setBounds (textEntryArea());
    textEntry->setText (textShownInEntry, false);
    textEntry->setVisible (true);
    textEntry->selectAllFromTheStart();
    textEntry->startFollowingFocus();

    if (textEntry->isShowing())
        textEntry->grabKeyboardFocus();

    repaint();
}

juce::TextEditor* Knob::getTextEntry() const noexcept
{
    return textEntry != nullptr && textEntry->isVisible() ? textEntry.get() : nullptr;
}

void Knob::closeTextEntry()
{
    finishTextEntry (true);
}

bool Knob::noPressSinceTextEntryOpened() const
{
    return latestPressTime() <= lastPressWhenEntryOpened;
}

void Knob::textEntryLostFocus (FocusChangeType cause)
{
    if (getTextEntry() == nullptr)
        return;

    // A window that had no focus gets its focus-in after the press that opened the
    // field (X11 does this), and the window then hands the focus to itself: that is
    // not the user leaving the field, which stays open and takes the focus back.
    if (cause == focusChangedDirectly && noPressSinceTextEntryOpened())
        return;

    finishTextEntry (true);
}

void Knob::focusMovedWhileTextEntryOpen (juce::Component* focused)
{
    if (getTextEntry() == nullptr || textEntry->hasKeyboardFocus (true))
        return;

    if (! noPressSinceTextEntryOpened())
    {
        // The user pressed somewhere else while the field did not have the focus.
        finishTextEntry (true);
        return;
    }

    auto* top = getTopLevelComponent();
    auto* peer = getPeer();
    const bool inThisWindow = focused == nullptr || focused == top || top->isParentOf (focused);

    if (inThisWindow && peer != nullptr && peer->isFocused() && textEntry->isShowing())
        textEntry->grabKeyboardFocus();
}

void Knob::finishTextEntry (bool apply)
{
    if (getTextEntry() == nullptr)
        return;

    const auto typed = textEntry->getText();
    textEntry->stopFollowingFocus();
    textEntry->setVisible (false);

    // Confirming the text as it was shown changes nothing: reading it back could
    // round the value to the text's precision.
    if (apply && typed.trim() != textShownInEntry.trim())
        applyTypedText (typed);

    repaint();
}

bool Knob::applyTypedText (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || (canReadText && ! canReadText (trimmed)))
        return false;

    const auto typed = getValueFromText (trimmed);

    if (! std::isfinite (typed))
        return false;

    const auto before = getValue();

    if (juce::jlimit (getMinimum(), getMaximum(), typed) == before)
        return false;

    // One gesture around the change, as a drag would make: the host and the undo
    // history see it. Any gesture still open in the window ends first.
    getOpenGesture().end();
    const ScopedDragNotification gesture (*this);
    setValue (typed, juce::sendNotificationSync);
    return getValue() != before;
}
} // namespace vantelkit

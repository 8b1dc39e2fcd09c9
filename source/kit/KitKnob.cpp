#include "KitKnob.h"

#include "KitPalette.h"
#include "Palette.h"

namespace vantel
{
/*  Ends a run of key presses when 650 ms pass without a press or a release while
    no step key is held, or when a mouse button goes down anywhere (a click may
    start an undo or a preset change, which must not land inside the run's
    gesture). */
class KitKnob::KeyRunEnder final : private juce::Timer,
                                   private juce::MouseListener
{
public:
    explicit KeyRunEnder (KitKnob& knobToEnd) : knob (knobToEnd) {}

    ~KeyRunEnder() override  { stop(); }

    void restart()
    {
        if (! listening)
            juce::Desktop::getInstance().addGlobalMouseListener (this);

        listening = true;
        startTimer (juce::roundToInt (wheelGroupingMs));
    }

    void stop()
    {
        stopTimer();

        if (listening)
            juce::Desktop::getInstance().removeGlobalMouseListener (this);

        listening = false;
    }

private:
    void timerCallback() override
    {
        // A held key repeats only after a while; until then the run waits for it.
        if (knob.isStepKeyHeld())
            return;

        knob.endKeyRun();
    }

    void mouseDown (const juce::MouseEvent&) override  { knob.endKeyRun(); }

    KitKnob& knob;
    bool listening = false;
};

KitKnob::KitKnob (const FontPair* baseFonts, int sizeClassToUse, juce::String name, juce::Colour accent,
                  juce::String labelToUse, int kindToUse, float diameterToUse, const FontPair* fontsToUse)
    : vantelkit::Knob (baseFonts, sizeClassToUse, std::move (name), accent),
      label (std::move (labelToUse)),
      kind (kindToUse),
      diameter (diameterToUse),
      fonts (fontsToUse)
{
}

KitKnob::~KitKnob()
{
    endKeyRun();
}

void KitKnob::placeAt (juce::Point<float> p)
{
    const float a = diameter;
    const float r = a / 2.0f;

    if (kind == vantelkit::smallKnob)
    {
        const juce::Rectangle<float> area (p.x - (a + 40.0f) / 2.0f, p.y - (r + 15.0f), a + 40.0f, a + 30.0f);
        setBounds (area.getSmallestIntegerContainer());
        centre = p - getPosition().toFloat();
        return;
    }

    const bool large = kind == vantelkit::largeKnob;
    const float above = large ? 28.0f : 23.0f;
    const float below = large ? 46.0f : 22.0f;
    const juce::Rectangle<float> area (p.x - r - 40.0f, p.y - (r + above), a + 80.0f, a + above + below);
    setBounds (area.getSmallestIntegerContainer());

    vantelkit::Knob::diameter = a;
    centre = p - getPosition().toFloat();
    vantelkit::Knob::centre = centre;
}

TextRunList KitKnob::captionRuns() const
{
    if (kind != vantelkit::smallKnob)
        return vantelkit::Knob::captionRuns();

    // Small knobs: the label above and the value below, nothing on the cap.
    const auto& kit = vantelkit::kitPalette();
    const auto state = getState();
    const auto& typefaces = fontsOrFallback (fonts);
    const float r = diameter / 2.0f;
    const float cx = centre.x, cy = centre.y;

    TextRunList runs;
    appendTextRun (runs, label, kitFont (typefaces, true, 9.0f, 0.16f), { cx - 30.0f, cy - r - 14.0f, 60.0f, 11.0f },
                   state.disabled ? kit.inkDisabled : kit.ink, juce::Justification::centred, false);

    // The open field stands in for the value it edits.
    if (onValueText && getTextEntry() == nullptr)
    {
        // A disabled knob draws every text in inkDisabled.
        const auto colour = state.disabled ? kit.inkDisabled
                          : state.down     ? palette().accent.interpolatedWith (juce::Colours::white, 0.35f)
                                           : kit.inkDim;
        appendTextRun (runs, onValueText (getValue()), kitFont (typefaces, false, 8.5f, 0.1f),
                       { cx - 30.0f, cy + r + 3.0f, 60.0f, 11.0f }, colour, juce::Justification::centred, false);
    }

    return runs;
}

void KitKnob::paint (juce::Graphics& g)
{
    paintKnob (g, centre, diameter);
}

bool KitKnob::hitTest (int x, int y)
{
    return hitsKnob ({ (float) x, (float) y }, centre, diameter);
}

juce::Rectangle<int> KitKnob::textEntryArea() const
{
    return textEntryAreaAround (centre, diameter);
}

double KitKnob::wheelClockMs() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

bool KitKnob::startsANewStep (double now, double lastTime, juce::uint32 stepRevision) const
{
    if (now - lastTime >= wheelGroupingMs)
        return true;

    // Another step, an undo or a redo since: this knob's step is no longer the newest.
    return undoHistory != nullptr && undoHistory->getRevision() != stepRevision;
}

bool KitKnob::isStepKeyHeld() const
{
    // Only a knob in a window on the desktop receives keys, and only then is there
    // a keyboard to ask.
    if (getPeer() == nullptr)
        return false;

    for (const auto code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        if (juce::KeyPress::isKeyCurrentlyDown (code))
            return true;

    return false;
}

void KitKnob::startedDragging()
{
    gestureStarted = true;
    vantelkit::Knob::startedDragging();
}

void KitKnob::endOpenGesture()
{
    endKeyRun();
    vantelkit::Knob::endOpenGesture();
}

void KitKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The slider takes no wheel while a button is held, and the wheel must not end
    // the drag that the button holds.
    if (getOpenGesture().isHeldByMouse())
        return;

    // The field closes first, as a press closes it, so it never shows a stale text.
    closeTextEntry();
    getOpenGesture().end();

    const double now = wheelClockMs();
    const bool grouped = undoHistory != nullptr && ! startsANewStep (now, lastWheelTime, wheelRevision);
    gestureStarted = false;

    if (grouped)
    {
        // The step's gesture must not record a snapshot of its own: the burst's first move did.
        const mfrv::UndoHistory::ScopedSuppress suppress (*undoHistory);
        vantelkit::Knob::mouseWheelMove (e, wheel);
    }
    else
    {
        vantelkit::Knob::mouseWheelMove (e, wheel);
    }

    // A move the slider ignored (a repeated event, a button held) neither starts nor extends a burst.
    if (! gestureStarted)
        return;

    lastWheelTime = now;

    if (! grouped && undoHistory != nullptr)
        wheelRevision = undoHistory->getRevision();
}

void KitKnob::mouseDown (const juce::MouseEvent& e)
{
    endKeyRun();
    vantelkit::Knob::mouseDown (e);
}

bool KitKnob::keyPressed (const juce::KeyPress& key)
{
    if (! isStepKey (key) || ! isEnabled() || getOpenGesture().isHeldByMouse())
    {
        // Any other key ends the run first: Ctrl+Z, for one, reaches the window after this.
        endKeyRun();
        return vantelkit::Knob::keyPressed (key);
    }

    closeTextEntry();
    const double now = wheelClockMs();

    // A key held since the last press repeats into the same run, however late its first repeat.
    const double since = ! stepKeyReleased && isStepKeyHeld() ? now : lastKeyTime;

    if (keyRun.has_value() && startsANewStep (now, since, keyRevision))
        endKeyRun();

    lastKeyTime = now;
    stepKeyReleased = false;

    if (! keyRun.has_value())
    {
        // Any other gesture still open in the window ends first; the gesture's
        // start then records the run's undo step.
        getOpenGesture().opened (*this, false);
        keyRun.emplace (*this);
        keyRevision = undoHistory != nullptr ? undoHistory->getRevision() : 0;
    }

    if (keyRunEnder == nullptr)
        keyRunEnder = std::make_unique<KeyRunEnder> (*this);

    keyRunEnder->restart();
    return vantelkit::Knob::keyPressed (key);
}

bool KitKnob::keyStateChanged (bool isKeyDown)
{
    if (keyRun.has_value() && ! isKeyDown && ! isStepKeyHeld())
    {
        // The run's 650 ms count from the release too.
        stepKeyReleased = true;
        lastKeyTime = wheelClockMs();

        if (keyRunEnder != nullptr)
            keyRunEnder->restart();
    }

    return vantelkit::Knob::keyStateChanged (isKeyDown);
}

void KitKnob::endKeyRun()
{
    if (keyRunEnder != nullptr)
        keyRunEnder->stop();

    if (! keyRun.has_value())
        return;

    keyRun.reset();
    stepKeyReleased = true;
    getOpenGesture().closed (*this);
}

void KitKnob::focusLost (FocusChangeType cause)
{
    endKeyRun();
    vantelkit::Knob::focusLost (cause);
}

void KitKnob::enablementChanged()
{
    endKeyRun();
    vantelkit::Knob::enablementChanged();
}

void KitKnob::visibilityChanged()
{
    if (! isShowing())
        endKeyRun();

    vantelkit::Knob::visibilityChanged();
}

void KitKnob::parentHierarchyChanged()
{
    if (! isShowing())
        endKeyRun();

    vantelkit::Knob::parentHierarchyChanged();
}
} // namespace vantel

// The window's knob attached to a real parameter: placement, hit tests, drag,
// wheel steps and arrow-key runs (a held key among them) and their undo steps,
// one change gesture at a time among the knobs of a window, double-click reset,
// right-click, typed values and the value field, painting of the small kind, and
// one screenshot per kind.
#include "kit/KitKnob.h"
#include "kit/KitPalette.h"
#include "kit/Palette.h"
#include "processor/MFRVProcessor.h"
#include "processor/ParameterLayout.h"
#include "support/EditorTestPlatform.h"
#include "support/KnobTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** A knob whose wheel-grouping clock the test sets. */
class ClockedKnob final : public vantel::KitKnob
{
public:
    using vantel::KitKnob::KitKnob;
    // Milliseconds read by wheel bursts and by runs of arrow keys alike, so a test can place two
    // steps 649 or 650 ms apart without waiting. The timer that ends an idle run does not follow
    // it: a run also ends while this stays at 0 and messages are dispatched.
    double nowMs = 0.0;
    // Stands in for the state of the keyboard, which a test cannot hold down. While it is false, a
    // run is ended by its timer; while it is true, the timer leaves the run open.
    bool stepKeyDown = false;

protected:
    double wheelClockMs() const override  { return nowMs; }
    bool isStepKeyHeld() const override   { return stepKeyDown; }
};

// What a test needs to build one knob. It is a plain aggregate, so a test can copy one of the
// constants below and swap only the parameter, keeping the kind and the geometry.
struct KnobSetup
{
    // Must name a parameter that exists in the processor's state, since the lookup result is
    // dereferenced without a check.
    const char* parameterId;
    const char* label;
    // 0 is the large knob, 1 the medium and 2 the small. It selects the drag sensitivity too: 260,
    // 220 or 160 units for the whole range.
    int kind;
    float diameter;
    // In the coordinates of the knob's parent. The knob's own `centre` is relative to its bounds:
    // Size is at (168, 300) with bounds starting at (50, 194), so its local centre is (118, 106).
    juce::Point<float> centre;
};

const KnobSetup sizeKnobSetup { "size", "Size", 0, 156.0f, { 168.0f, 300.0f } };
const KnobSetup driftKnobSetup { "drift", "Drift", 1, 68.0f, { 168.0f, 478.0f } };
const KnobSetup mixKnobSetup { "mix", "Mix", 2, 22.0f, { 133.0f, 572.0f } };

/** A knob made and attached the way the window makes its knobs. */
class AttachedKnob
{
public:
    // The parameter reference is bound in the initialiser list, which works because `processor` is
    // declared before it and so is already built. The setup is only read during construction, so a
    // temporary may be passed.
    explicit AttachedKnob (const KnobSetup& setup, bool withUndoHistory = true)
        : parameter (*processor.valueTreeState.getParameter (setup.parameterId))
    {
        knob = std::make_unique<ClockedKnob> (&knobtests::kitFonts(), setup.kind, juce::String (setup.label).toUpperCase(),
                                              vantel::palette().accent, setup.label, setup.kind, setup.diameter,
                                              &knobtests::kitFonts());
        knob->placeAt (setup.centre);

        // The processor records undo steps with or without this pointer. The knob needs it to join
        // a wheel step to the one before: without it, three moves 300 ms apart count as three
        // steps instead of one.
        if (withUndoHistory)
            knob->undoHistory = &processor.undoHistory;

        // The attachment gives the slider the parameter's range, current value and text
        // conversions. A test that wants its own `textFromValueFunction` therefore has to set it
        // after this constructor has run, or the attachment would replace it.
        attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, *knob, nullptr);
        // The slider wants its reset value in the parameter's own units, while the parameter
        // reports its default as 0 to 1, hence the conversion.
        knob->setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        knob->onValueText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
        // The id is captured as a string of its own, because the lambda lives as long as the knob
        // and the setup may be gone by then. A text refused here leaves the value alone.
        knob->canReadText = [id = juce::String (setup.parameterId)] (const juce::String& text)
        {
            return mfrv::isReadableText (id, text);
        };
    }

    // Normalised, 0 to 1, whatever units the parameter displays.
    float value() const  { return parameter.getValue(); }

    // Puts the parameter at a starting value and forgets the history, so that `undoSteps()` counts
    // only what the test does next. No gesture is opened, so a `GestureLog` that is already
    // listening would record nothing.
    void set (float normalised)
    {
        parameter.setValueNotifyingHost (normalised);
        processor.undoHistory.clear();
    }

    size_t undoSteps() const  { return processor.undoHistory.getStacks().undo.size(); }

    // In the knob's local coordinates, which are the ones its mouse events use.
    juce::Point<float> centre() const  { return knob->centre; }

    // Sends the mouse-down alone, at the centre. A press with two clicks does not call
    // `mouseDoubleClick`; tests that need that event send it themselves.
    void press (juce::ModifierKeys mods, int clicks = 1)
    {
        knob->mouseDown (knobtests::mouseEvent (*knob, centre(), mods, centre(), juce::Time::getCurrentTime(), clicks));
    }

    // The offset is counted from the press at the centre and not from the previous drag event:
    // offsets of 13 and then 26 make a drag of 26, not 39.
    void dragBy (juce::Point<float> offset, juce::ModifierKeys mods)
    {
        knob->mouseDrag (knobtests::mouseEvent (*knob, centre() + offset, mods, centre()));
    }

    void release (juce::ModifierKeys mods)
    {
        knob->mouseUp (knobtests::mouseEvent (*knob, centre(), mods, centre()));
    }

    // The clock is set before the key arrives, because the knob compares this time with the last
    // step or release to decide whether the key joins the open run.
    void key (int keyCode, double atMs, juce::ModifierKeys mods = {})
    {
        knob->nowMs = atMs;
        knob->keyPressed (juce::KeyPress (keyCode, mods, 0));
    }

    /** A drag of another parameter, as its own knob makes it. */
    void dragOther (const char* id, float normalised)
    {
        // The gesture around the change is what makes it an undo step of its own, placed on top of
        // any step the knob under test has made. It bypasses that knob entirely.
        auto& other = *processor.valueTreeState.getParameter (id);
        other.beginChangeGesture();
        other.setValueNotifyingHost (normalised);
        other.endChangeGesture();
    }

    // One wheel event at a given time. The time goes both to the knob's clock, which groups steps
    // for undo, and to the event. The event's time starts from an offset, so a move at 0 ms does
    // not carry the zero time of a default `juce::Time`.
    void wheel (float deltaY, double atMs)
    {
        knob->nowMs = atMs;
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        // The slider ignores a wheel event with the same time as the one before.
        const auto time = juce::Time (1'000'000 + (juce::int64) atMs);
        knob->mouseWheelMove (knobtests::mouseEvent (*knob, centre(), {}, centre(), time), details);
    }

    // Declared first and so destroyed last: the parameter reference, the knob's undo pointer and
    // the attachment all refer into it.
    MFRVProcessor processor;
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<ClockedKnob> knob;
    // Declared after the knob so that it is destroyed before it, while the slider it listens to
    // still exists.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
// In JUCE `commandModifier` is Ctrl on Windows and Linux and the Command key on macOS.
const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier };

/** The change gestures a host sees on one parameter, as "b" and "e" in order, and
    how deep they ever nested. */
class GestureLog final : private juce::AudioProcessorParameter::Listener
{
public:
    // Listens for its whole lifetime, so it must go before the parameter does. Tests declare it
    // after the knob or the editor fixture, which gives that order.
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
    ~GestureLog() override                                                  { parameter.removeListener (this); }

    juce::String events;
    // `deepest` catches what the balance of the log alone would not: "bebe" peaks at 1, while a
    // second gesture begun inside the first, "bbee", peaks at 2.
    int depth = 0, deepest = 0;

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        events << (starting ? "b" : "e");
        depth += starting ? 1 : -1;
        deepest = juce::jmax (deepest, depth);
    }

    juce::AudioProcessorParameter& parameter;
};

/** Two knobs of one window on one processor, sharing the window's open gesture,
    and the gestures the host sees on both, as "+drift -drift +size -size". */
class TwoKnobs final : private juce::AudioProcessorParameter::Listener
{
public:
    TwoKnobs()
    {
        // The order matters: `drift()` and `size()` below read the knobs by index, 0 and 1.
        for (const auto* setup : { &driftKnobSetup, &sizeKnobSetup })
        {
            auto& parameter = *processor.valueTreeState.getParameter (setup->parameterId);
            auto knob = std::make_unique<ClockedKnob> (&knobtests::kitFonts(), setup->kind, juce::String (setup->label).toUpperCase(),
                                                       vantel::palette().accent, setup->label, setup->kind, setup->diameter,
                                                       &knobtests::kitFonts());
            knob->placeAt (setup->centre);
            knob->undoHistory = &processor.undoHistory;
            // Both knobs get the same object, and through it an edit on one can end a gesture that
            // the other has left open.
            knob->setOpenGesture (&openGesture);
            // The attachment keeps a reference to the knob itself, so it stays valid when the
            // owning pointer is moved into the vector on the next line.
            attachments.push_back (std::make_unique<juce::SliderParameterAttachment> (parameter, *knob, nullptr));
            knobs.push_back (std::move (knob));
            parameter.addListener (this);
            watched.push_back (&parameter);
        }
    }

    // Listening stops before any member is destroyed. `events` is the last member and is destroyed
    // first, so a gesture ended while the knobs are torn down would otherwise be written to a dead
    // list.
    ~TwoKnobs() override
    {
        for (auto* parameter : watched)
            parameter->removeListener (this);
    }

    ClockedKnob& drift() const  { return *knobs[0]; }
    ClockedKnob& size() const   { return *knobs[1]; }

    juce::String log() const    { return events.joinIntoString (" "); }

    // Static, with the knob as an argument, so that a test can press one knob and send keys or
    // wheel moves to the other.
    static void press (ClockedKnob& knob, juce::ModifierKeys mods)
    {
        knob.mouseDown (knobtests::mouseEvent (knob, knob.centre, mods, knob.centre, juce::Time::getCurrentTime()));
    }

    static void release (ClockedKnob& knob)
    {
        knob.mouseUp (knobtests::mouseEvent (knob, knob.centre, juce::ModifierKeys::leftButtonModifier, knob.centre));
    }

    // Half a unit of wheel movement upwards, neither reversed, smooth nor inertial.
    static void wheel (ClockedKnob& knob, double atMs)
    {
        knob.nowMs = atMs;
        juce::MouseWheelDetails details { 0.0f, 0.5f, false, false, false };
        knob.mouseWheelMove (knobtests::mouseEvent (knob, knob.centre, {}, knob.centre, juce::Time (1'000'000 + (juce::int64) atMs)),
                             details);
    }

    // Counted over both parameters together. A gesture on Size begun while Drift's is still open
    // takes this to 2, although each parameter on its own would look well ordered.
    int depth = 0, deepest = 0;
    MFRVProcessor processor;
    // Declared before the knobs that point to it, so it outlives them.
    vantelkit::OpenGesture openGesture;

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        // The callback receives only the parameter's index, so the name is looked up in the
        // processor: Drift's begin and end become "+drift" and "-drift".
        events.add ((starting ? "+" : "-") + processor.getParameters()[index]->getName (16).toLowerCase());
        depth += starting ? 1 : -1;
        deepest = juce::jmax (deepest, depth);
    }

    std::vector<std::unique_ptr<ClockedKnob>> knobs;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;
    // Not owned; the processor owns its parameters. Kept so that the destructor can remove the
    // listener from the same ones.
    std::vector<juce::RangedAudioParameter*> watched;
    juce::StringArray events;
};

// Dispatches messages in slices of 5 ms and tests the condition before each one, so at the default
// limit there are at most 50 slices and none at all if the condition already holds. Running out of
// time is not reported: the caller has to check the condition again.
void runMessagesUntil (const std::function<bool()>& done, int maxMs = 250)
{
    for (int waited = 0; waited < maxMs && ! done(); waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Lets every message already posted (a field's focus loss, its Return) arrive. */
void runPostedMessages()
{
    // A fixed wait, for tests that expect nothing to change and so have no condition to poll for.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

//==============================================================================
TEST (KitKnob, PlacesItselfAroundItsCentre)
{
    // The bounds leave room for captions and need not be symmetric. Size's centre is 118 units in
    // from either side of its width of 236, but has 106 units above it and 124 below.
    const struct { KnobSetup setup; juce::Rectangle<int> bounds; } cases[] {
        { sizeKnobSetup, { 50, 194, 236, 230 } },
        { driftKnobSetup, { 94, 421, 148, 113 } },
        { mixKnobSetup, { 102, 546, 62, 52 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setup.label);
        AttachedKnob k (c.setup);
        EXPECT_EQ (k.knob->getBounds(), c.bounds);
        EXPECT_EQ (k.knob->centre, c.setup.centre - c.bounds.getPosition().toFloat());
    }

    AttachedKnob size (sizeKnobSetup);
    // The knob's `centre` hides a member of the same name in the base, so the qualified name is
    // needed to reach the other one. For the larger kinds the two must agree.
    EXPECT_EQ (size.knob->vantelkit::Knob::centre, size.knob->centre);
    EXPECT_FLOAT_EQ (size.knob->vantelkit::Knob::diameter, 156.0f);

    AttachedKnob mix (mixKnobSetup);
    EXPECT_EQ (mix.knob->vantelkit::Knob::centre, juce::Point<float>()) << "a small knob leaves the base's centre alone";
    // 160 is the base's own starting diameter, not the 22 of this knob, so code that reads the
    // base's geometry gets the wrong circle for a small knob.
    EXPECT_FLOAT_EQ (mix.knob->vantelkit::Knob::diameter, 160.0f);
}

TEST (KitKnob, HitsItsCircleWithFourUnitsToSpareAndNothingElse)
{
    // The limit is the radius plus 4: 82 for Size, 38 for Drift and 15 for Mix. The diagonal case
    // is a close one: 58 units on both axes is a distance of about 82.02. A square test would
    // accept it, the circle does not.
    const struct { KnobSetup setup; juce::Point<float> offset; bool hits; } cases[] {
        { sizeKnobSetup, { 81.0f, 0.0f }, true },       // 3 units outside the circle
        { sizeKnobSetup, { 0.0f, -81.9f }, true },
        { sizeKnobSetup, { 83.0f, 0.0f }, false },
        { sizeKnobSetup, { 58.0f, 58.0f }, false },     // towards the bounds' corner, past the circle
        { driftKnobSetup, { -37.0f, 0.0f }, true },
        { driftKnobSetup, { 0.0f, 39.0f }, false },
        { mixKnobSetup, { 14.0f, 0.0f }, true },
        { mixKnobSetup, { 0.0f, -16.0f }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.setup.label << " at " << c.offset.toString());
        AttachedKnob k (c.setup);
        // Hit tests take whole units. For the offset of 81.9 the point 106 - 81.9 = 24.1 becomes
        // 24, which is 82 units from the centre, right on the limit, and still hits.
        const auto p = k.centre() + c.offset;
        EXPECT_EQ (k.knob->hitTest (juce::roundToInt (p.x), juce::roundToInt (p.y)), c.hits);
    }

    // Corners of the bounds pass through; for the small knob the corner is where the base's
    // untouched centre lies, so this also shows the base's circle is never used.
    for (const auto& setup : { sizeKnobSetup, mixKnobSetup })
    {
        AttachedKnob k (setup);
        EXPECT_FALSE (k.knob->hitTest (0, 0)) << setup.label;
        EXPECT_FALSE (k.knob->hitTest (k.knob->getWidth() - 1, k.knob->getHeight() - 1)) << setup.label;
    }
}

TEST (KitKnob, DragMovesTheValueByTheClassSensitivityWithoutVelocity)
{
    // Held during the drag only, never at the press. A slider may switch to a velocity-based drag
    // on such modifiers, and this case shows that here the distance alone counts.
    const auto shiftCtrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                               | juce::ModifierKeys::ctrlModifier);

    // Right and up add, left and down subtract, and both axes share one sum: (-13, 13) on Size
    // gives (-13 - 13) / 260 = -0.1, so 0.5 becomes 0.4. On Mix, 200 / 160 is 1.25 of the range,
    // and the value stops at 1.
    const struct { const char* name; KnobSetup setup; juce::Point<float> offset; juce::ModifierKeys mods; float expected; } cases[] {
        { "large, right", sizeKnobSetup, { 26.0f, 0.0f }, left, 0.6f },     // 260 units for the whole range
        { "large, up", sizeKnobSetup, { 0.0f, -26.0f }, left, 0.6f },
        { "large, left and down", sizeKnobSetup, { -13.0f, 13.0f }, left, 0.4f },
        { "large, modifiers held", sizeKnobSetup, { 26.0f, 0.0f }, shiftCtrl, 0.6f },
        { "medium", driftKnobSetup, { 22.0f, 0.0f }, left, 0.6f },          // 220
        { "small", mixKnobSetup, { 0.0f, -16.0f }, left, 0.6f },            // 160
        { "past the end", mixKnobSetup, { 200.0f, 0.0f }, left, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedKnob k (c.setup);
        k.set (0.5f);

        k.press (left);
        // Two drag events make sure that movement is measured from the press. If each event's
        // offset were added up, 13 and 26 units on Size would give 0.65 instead of 0.6.
        k.dragBy (c.offset * 0.5f, c.mods);
        k.dragBy (c.offset, c.mods);
        k.release (left);

        EXPECT_NEAR (k.value(), c.expected, 1.0e-5f);
        EXPECT_EQ (k.undoSteps(), 1u) << "one drag, one undo step";
    }
}

TEST (KitKnob, WheelMovesCloserThan650msMakeOneUndoStep)
{
    // The gap is measured from the latest move, not from the first of the burst, so 0, 600, 1200
    // and 1800 ms remain one step. The limit itself is outside: 649 joins the move at 0, while
    // 1299 - 649 = 650 starts a second step.
    const struct { const char* name; std::vector<double> times; bool withHistory; size_t steps; } cases[] {
        { "three moves 300 ms apart", { 0.0, 300.0, 600.0 }, true, 1 },
        { "two moves 700 ms apart", { 0.0, 700.0 }, true, 2 },
        { "the window slides with each move", { 0.0, 600.0, 1200.0, 1800.0 }, true, 1 },
        { "exactly 650 ms starts a new step", { 0.0, 649.0, 1299.0 }, true, 2 },
        { "without an undo history every move is a step", { 0.0, 300.0, 600.0 }, false, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedKnob k (sizeKnobSetup, c.withHistory);
        k.set (0.2f);

        for (const auto t : c.times)
            k.wheel (0.1f, t);

        // Each wheel step moves 0.15 of the wheel delta along the range.
        EXPECT_NEAR (k.value(), 0.2f + 0.015f * (float) c.times.size(), 1.0e-4f);
        EXPECT_EQ (k.undoSteps(), c.steps);
    }

    // Undoing the grouped burst goes back to where it started.
    AttachedKnob k (sizeKnobSetup);
    k.set (0.2f);
    k.wheel (0.1f, 0.0);
    k.wheel (0.1f, 300.0);
    k.wheel (-0.3f, 600.0);
    k.wheel (0.1f, 900.0);
    ASSERT_EQ (k.undoSteps(), 1u);
    k.processor.undoHistory.undo();
    EXPECT_NEAR (k.value(), 0.2f, 1.0e-6f);
}

TEST (KitKnob, DoubleClickAndAltClickReturnToTheDefault)
{
    for (const auto byAlt : { false, true })
    {
        SCOPED_TRACE (byAlt ? "alt-click" : "double click");
        AttachedKnob k (sizeKnobSetup);
        k.set (0.9f);

        if (byAlt)
        {
            // Alt has to be down at the press; the release that follows is a plain one.
            k.press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
            k.release (left);
        }
        else
        {
            // The event is sent straight to the handler, as the press helper only produces a
            // mouse-down.
            k.knob->mouseDoubleClick (knobtests::mouseEvent (*k.knob, k.centre(), left, k.centre(), juce::Time::getCurrentTime(), 2));
        }

        EXPECT_NEAR (k.value(), k.parameter.getDefaultValue(), 1.0e-6f);
        EXPECT_EQ (k.undoSteps(), 1u);
    }
}

TEST (KitKnob, RightButtonRunsTheCallbackAndNothingElse)
{
    AttachedKnob k (sizeKnobSetup);
    k.set (0.3f);
    int menus = 0;
    k.knob->onRightClick = [&menus] { ++menus; };

    k.press (right);
    EXPECT_EQ (menus, 1);
    // Stays set from the press to the release, which is how the drag in between can be told from a
    // normal one. With the left button the same movement would add 120 / 260 of the range.
    EXPECT_TRUE (k.knob->rightClickActive);
    EXPECT_FALSE (k.knob->getState().down);
    EXPECT_FALSE (k.knob->getState().over);

    k.dragBy ({ 60.0f, -60.0f }, right);
    EXPECT_NEAR (k.value(), 0.3f, 1.0e-6f);

    k.release (right);
    EXPECT_FALSE (k.knob->rightClickActive);
    EXPECT_NEAR (k.value(), 0.3f, 1.0e-6f);
    EXPECT_EQ (k.undoSteps(), 0u) << "no gesture began";

    // A quick second right click is a double click to the library, which would reset the knob.
    k.press (right, 2);
    k.knob->mouseDoubleClick (knobtests::mouseEvent (*k.knob, k.centre(), right, k.centre(), juce::Time::getCurrentTime(), 2));
    k.release (right);
    // Two and not three: the second press runs the callback once, and the double-click event adds
    // no call of its own.
    EXPECT_EQ (menus, 2);
    EXPECT_NEAR (k.value(), 0.3f, 1.0e-6f);
    EXPECT_EQ (k.undoSteps(), 0u);
}

TEST (KitKnob, TypedValuesAreReadByTheParameter)
{
    // `moves` is both the result expected from `applyTypedText` and the number of undo steps. A
    // refused text must leave no empty step behind, and the starting 0.3 must survive. Surrounding
    // spaces and the unit are ignored, so " 42 % " reads like "42".
    const struct { const char* parameterId; const char* typed; bool moves; float expected; } cases[] {
        { "size", "42", true, 0.42f },
        { "size", " 42 % ", true, 0.42f },
        { "size", "250", true, 1.0f },        // clamped to the range
        { "size", "nan", false, 0.3f },       // the parameter refuses numbers that are not finite
        { "size", "inf %", false, 0.3f },
        { "size", "", false, 0.3f },
        { "size", "   ", false, 0.3f },
        { "decay", "Infinite", true, 1.0f },
        { "size", "abc", false, 0.3f },       // no number: the value stays (hosts still read it as 0)
        { "size", "open", false, 0.3f },
        { "decay", "forever", false, 0.3f },
        { "tone", "open", true, 1.0f },       // the words the readings know
        { "tone", "bright", false, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.parameterId << " typed '" << c.typed << "'");
        // Only the parameter changes; the knob keeps Size's kind and geometry, which typed values
        // do not depend on.
        KnobSetup setup = sizeKnobSetup;
        setup.parameterId = c.parameterId;
        AttachedKnob k (setup);
        k.set (0.3f);

        EXPECT_EQ (k.knob->applyTypedText (c.typed), c.moves);
        EXPECT_NEAR (k.value(), c.expected, 1.0e-5f);
        EXPECT_EQ (k.undoSteps(), c.moves ? 1u : 0u);
    }
}

TEST (KitKnob, ValueFieldOpensWithTheValueAndCommitsOnReturn)
{
    AttachedKnob k (sizeKnobSetup);
    k.set (0.5f);
    // Does not own the knob, as JUCE components never delete their children. It is declared after
    // `k` and so is destroyed first, which detaches the knob.
    juce::Component parent;
    parent.setSize (400, 600);
    parent.addAndMakeVisible (*k.knob);

    // Ctrl-click opens the field over the cap, filled with the parameter's text.
    k.press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    k.release (left);
    auto* field = k.knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), k.parameter.getCurrentValueAsText());
    EXPECT_TRUE (k.knob->getLocalBounds().contains (field->getBounds()));
    EXPECT_TRUE (field->getBounds().contains (k.centre().toInt()));
    // JUCE asks a component's own hit test before it looks at the children. A part of the field
    // that the knob's test refused would not receive clicks, so the open field has to count as a
    // hit as well.
    EXPECT_TRUE (k.knob->hitTest (field->getX() + 1, field->getY() + 1));
    EXPECT_NEAR (k.value(), 0.5f, 1.0e-6f) << "opening the field does not move the value";

    field->setText ("25 %");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The field handles Return through a posted message, so it is still open when `keyPressed`
    // comes back and messages have to run before the result can be checked.
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_EQ (k.knob->getTextEntry(), nullptr);
    EXPECT_NEAR (k.value(), 0.25f, 1.0e-5f);
    EXPECT_EQ (k.undoSteps(), 1u);

    // Return on the focused knob opens it too; Escape closes it and keeps the value.
    EXPECT_TRUE (k.knob->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Each opening makes the pointer from the last one useless, so it is fetched again.
    field = k.knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    field->setText ("80");
    field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_EQ (k.knob->getTextEntry(), nullptr);
    EXPECT_NEAR (k.value(), 0.25f, 1.0e-5f);

    // A bad value leaves the value where it was.
    k.knob->showTextEntry();
    field = k.knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    field->setText ("nan");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_NEAR (k.value(), 0.25f, 1.0e-5f);
    // Still the single step from the "25 %" typed earlier: neither the Escape nor the refused text
    // has added one.
    EXPECT_EQ (k.undoSteps(), 1u);

    // A disabled knob opens nothing.
    k.knob->setEnabled (false);
    k.knob->showTextEntry();
    EXPECT_EQ (k.knob->getTextEntry(), nullptr);
}

TEST (KitKnob, SmallKnobPaintsAroundItsOwnCentre)
{
    AttachedKnob k (mixKnobSetup);

    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale);
        const auto image = knobtests::snapshot (*k.knob, scale);
        // The base's untouched centre is the top-left corner: nothing may be drawn there.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, 0).getAlpha(), 0);
        // The centre must be more than half opaque. Together with the empty corners this shows
        // that the drawing sits where the knob's own centre says.
        EXPECT_GT (knobtests::pixelAt (image, k.centre(), scale).getAlpha(), 0x80);
        // Kept in the knob's units and not in pixels, so it stays 22 at scale 2, where the knob
        // covers 44 pixels.
        EXPECT_FLOAT_EQ (k.knob->renderer.cachedDiameter, 22.0f);
    }
}

//==============================================================================
TEST (KitKnob, ValueFieldConfirmedUnchangedChangesNothing)
{
    // Reading back the shown text would round decay to its display (0.5 shows 11 s,
    // which reads as 0.4987) and move tone to the cut-off's tenth of a kilohertz.
    const struct { const char* parameterId; float value; } knobs[] { { "decay", 0.5f }, { "tone", 0.5f }, { "size", 0.503f } };
    // Return goes through the key handler, the other two through a loss of focus with its cause.
    // The cause matters: a mouse click or Tab confirms the field, while a direct focus change need
    // not.
    const struct { const char* name; std::function<void (juce::TextEditor&)> confirm; } ways[] {
        { "Return", [] (juce::TextEditor& f) { f.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "a click elsewhere", [] (juce::TextEditor& f) { f.focusLost (juce::Component::focusChangedByMouseClick); } },
        { "Tab", [] (juce::TextEditor& f) { f.focusLost (juce::Component::focusChangedByTabKey); } },
    };

    for (const auto& knob : knobs)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (testing::Message() << knob.parameterId << ", " << way.name);
            KnobSetup setup = driftKnobSetup;
            setup.parameterId = knob.parameterId;
            AttachedKnob k (setup);
            k.set (knob.value);
            GestureLog gestures (k.parameter);

            k.knob->showTextEntry();
            auto* field = k.knob->getTextEntry();
            ASSERT_NE (field, nullptr);
            way.confirm (*field);
            runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });

            EXPECT_EQ (k.knob->getTextEntry(), nullptr);
            // Compared exactly on purpose. A decay read back from its text would be 0.4987, close
            // enough to pass a loose tolerance.
            EXPECT_EQ (k.value(), knob.value);
            EXPECT_EQ (k.undoSteps(), 0u);
            EXPECT_EQ (gestures.events, "");
        }
    }

    // A changed text is still set, whichever way it is confirmed.
    AttachedKnob k (sizeKnobSetup);
    k.set (0.5f);
    k.knob->showTextEntry();
    k.knob->getTextEntry()->setText ("40");
    k.knob->getTextEntry()->focusLost (juce::Component::focusChangedByMouseClick);
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_NEAR (k.value(), 0.4f, 1.0e-6f);
    EXPECT_EQ (k.undoSteps(), 1u);
}

TEST (KitKnob, ValueFieldStaysOpenWhenTheWindowTakesTheFocusAfterTheOpeningPress)
{
    // Under X11 a window without the keyboard focus gets its focus-in after the
    // mouse-down: the Ctrl-click opens the field, then the window hands the focus
    // to itself, which the field sees as a direct focus loss.
    AttachedKnob k ({ "decay", "Decay", 0, 156.0f, { 792.0f, 300.0f } });
    k.set (0.5f);
    GestureLog gestures (k.parameter);

    k.press (ctrlLeft);
    auto* field = k.knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    // The cause is what sets this apart from a click elsewhere or Tab, which close the field.
    field->focusLost (juce::Component::focusChangedDirectly);
    k.release (left);
    runPostedMessages();

    // Comparing the pointers also rules out that the field was closed and a new one opened in its
    // place.
    EXPECT_EQ (k.knob->getTextEntry(), field) << "opening the field never closes it";
    EXPECT_EQ (field->getText(), "11 s");
    EXPECT_EQ (k.value(), 0.5f);
    EXPECT_EQ (k.undoSteps(), 0u);
    EXPECT_EQ (gestures.events, "");

    // The field still takes what the user types.
    field->setText ("Infinite");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_EQ (k.value(), 1.0f);
    EXPECT_EQ (k.undoSteps(), 1u);
    EXPECT_EQ (gestures.events, "be");
}

TEST (KitKnob, PressingTheKnobClosesItsFieldBeforeTheDragBegins)
{
    // The drag of 26 units adds 0.1 to whatever the field left behind: 0.25 + 0.1 = 0.35 after the
    // typed 25, and 0.5 + 0.1 = 0.6 when the text was not touched.
    const struct { const char* name; const char* typed; const char* gestures; float expected; } cases[] {
        { "changed text", "25", "bebe", 0.35f },      // the text's gesture, then the drag's
        { "unchanged text", nullptr, "be", 0.6f },    // only the drag's
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedKnob k (sizeKnobSetup);
        k.set (0.5f);
        GestureLog gestures (k.parameter);

        k.knob->showTextEntry();
        auto* field = k.knob->getTextEntry();
        ASSERT_NE (field, nullptr);

        if (c.typed != nullptr)
            field->setText (c.typed);

        // The press takes the focus from the field; its focus loss is posted and
        // arrives while the drag runs.
        k.press (left);
        // Checked before any message runs: the text has to be set at the press itself. Were it set
        // later, its value would land in the middle of the drag, with its gesture nested in the
        // drag's.
        EXPECT_EQ (k.knob->getTextEntry(), nullptr) << "the press closes the field";
        field->focusLost (juce::Component::focusChangedByMouseClick);
        runPostedMessages();
        k.dragBy ({ 13.0f, 0.0f }, left);
        k.dragBy ({ 26.0f, 0.0f }, left);
        k.release (left);
        runPostedMessages();

        EXPECT_EQ (gestures.events, c.gestures);
        EXPECT_EQ (gestures.deepest, 1) << "gestures never nest";
        EXPECT_NEAR (k.value(), c.expected, 1.0e-5f) << "the whole drag counts";
    }
}

TEST (KitKnob, ArrowKeyRunIsOneGestureAndOneUndoStep)
{
    AttachedKnob k (driftKnobSetup);
    k.set (0.5f);
    GestureLog gestures (k.parameter);

    // Drag Drift to 70 %, press Up three times: 73 %.
    k.press (left);
    // 44 of Drift's 220 units are 0.2 of the range, so 0.5 becomes 0.7. Each arrow key after that
    // adds 0.01.
    k.dragBy ({ 44.0f, 0.0f }, left);
    k.release (left);
    ASSERT_NEAR (k.value(), 0.7f, 1.0e-5f);

    for (const double t : { 0.0, 200.0, 400.0 })
        k.key (juce::KeyPress::upKey, t);

    EXPECT_NEAR (k.value(), 0.73f, 1.0e-5f);
    EXPECT_TRUE (k.knob->isInKeyRun());
    EXPECT_EQ (gestures.events, "beb") << "the run's gesture stays open";
    // One step for the drag and one for the run. The run's step is already there while its gesture
    // is open, so it can be undone without waiting for the timer.
    EXPECT_EQ (k.undoSteps(), 2u);

    // Ctrl+Z reaches the knob first (the slider passes it on to the window): the run ends, then undo.
    k.key ('z', 500.0, juce::ModifierKeys::ctrlModifier);
    // The key only ends the run; the knob does not undo anything itself, which is why the test
    // calls `undo()` as the window would.
    EXPECT_FALSE (k.knob->isInKeyRun());
    EXPECT_EQ (gestures.events, "bebe");
    k.processor.undoHistory.undo();
    EXPECT_NEAR (k.value(), 0.7f, 1.0e-5f);
    k.processor.undoHistory.undo();
    EXPECT_NEAR (k.value(), 0.5f, 1.0e-5f);
    EXPECT_EQ (gestures.deepest, 1);
}

TEST (KitKnob, ArrowKeyRunsEndAfter650msOrWhenAnythingElseHappens)
{
    // The log covers Drift only, so the drag of Size adds a step but no letters. Two cases have a
    // third pair: the undo writes the old value inside a gesture, and the click opens one without
    // moving the value, which makes no undo step.
    const struct { const char* name; std::function<void (AttachedKnob&)> between; size_t steps; const char* gestures; } cases[] {
        { "presses 300 ms apart", [] (AttachedKnob&) {}, 1, "be" },
        { "a gap of 650 ms", [] (AttachedKnob& k) { k.knob->nowMs = 950.0; }, 2, "bebe" },
        { "another knob's step", [] (AttachedKnob& k) { k.dragOther ("size", 0.9f); }, 3, "bebe" },
        { "Ctrl+Z", [] (AttachedKnob& k) { k.key ('z', 310.0, juce::ModifierKeys::ctrlModifier);
                                           k.processor.undoHistory.undo(); }, 1, "bebebe" },
        { "a click on the knob", [] (AttachedKnob& k) { k.press (left); k.release (left); }, 2, "bebebe" },
        { "the focus leaving", [] (AttachedKnob& k) { k.knob->focusLost (juce::Component::focusChangedByMouseClick); }, 2, "bebe" },
        { "another key", [] (AttachedKnob& k) { k.key (juce::KeyPress::escapeKey, 310.0); }, 2, "bebe" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedKnob k (driftKnobSetup);
        k.set (0.5f);
        GestureLog gestures (k.parameter);

        k.key (juce::KeyPress::rightKey, 0.0);
        k.key (juce::KeyPress::rightKey, 300.0);
        k.knob->nowMs = 300.0;
        c.between (k);
        // Sent 300 ms after the second press unless the case moved the clock further. At 600 the
        // key would join the run by time alone, so a new step there comes from what happened in
        // between; in the gap case it is sent at 950, exactly 650 ms later.
        k.key (juce::KeyPress::rightKey, juce::jmax (k.knob->nowMs, 600.0));
        // Closes the last run now, so that the log ends with its "e" and the test need not wait
        // for the timer.
        k.knob->endKeyRun();

        EXPECT_EQ (k.undoSteps(), c.steps);
        EXPECT_EQ (gestures.events, c.gestures);
        EXPECT_EQ (gestures.deepest, 1);
    }

    // Left on its own, the run's gesture ends 650 ms after the last press.
    AttachedKnob k (driftKnobSetup);
    k.set (0.5f);
    GestureLog gestures (k.parameter);
    k.key (juce::KeyPress::downKey, 0.0);
    // The knob's clock stays at 0 here, so it is the timer that ends the run. The limit of 3000 ms
    // leaves plenty of room on a slow machine and costs nothing when the run ends on time.
    runMessagesUntil ([&] { return ! k.knob->isInKeyRun(); }, 3000);
    EXPECT_FALSE (k.knob->isInKeyRun());
    EXPECT_EQ (gestures.events, "be");
    EXPECT_NEAR (k.value(), 0.49f, 1.0e-5f);
}

TEST (KitKnob, WheelStepJoinsOnlyTheNewestStepOfItsOwnBurst)
{
    const auto sizeAt = [] (AttachedKnob& k) { return k.value(); };

    // Wheel Size, drag Drift, wheel Size within 650 ms: one undo reverts only the second Size step.
    {
        // Size goes from 0.2 to 0.215 and then to 0.23, with Drift's step between the two. Joining
        // the second move to the first would reach past Drift's step in the history, so being
        // within 650 ms is not enough.
        AttachedKnob k (sizeKnobSetup);
        k.set (0.2f);
        k.wheel (0.1f, 0.0);
        k.dragOther ("drift", 0.8f);
        k.wheel (0.1f, 300.0);
        EXPECT_EQ (k.undoSteps(), 3u);
        k.processor.undoHistory.undo();
        EXPECT_NEAR (sizeAt (k), 0.215f, 1.0e-4f);
        EXPECT_NEAR (k.processor.valueTreeState.getParameter ("drift")->getValue(), 0.8f, 1.0e-6f);
    }

    // Wheel, undo, wheel within 650 ms: the last step can be undone.
    {
        // The undone step is no longer on the stack, so the move at 300 has nothing to join
        // although it is in time. It starts a step, the move at 600 joins that one, and a single
        // undo takes 0.23 back to 0.2.
        AttachedKnob k (sizeKnobSetup);
        k.set (0.2f);
        k.wheel (0.1f, 0.0);
        k.processor.undoHistory.undo();
        ASSERT_NEAR (sizeAt (k), 0.2f, 1.0e-6f);
        k.wheel (0.1f, 300.0);
        k.wheel (0.1f, 600.0);
        EXPECT_TRUE (k.processor.undoHistory.canUndo());
        k.processor.undoHistory.undo();
        EXPECT_NEAR (sizeAt (k), 0.2f, 1.0e-6f) << "the second burst is one step of its own";
    }

    // Wheel, undo, redo, wheel: undo takes back only the last wheel step.
    {
        // The redo puts the first step back on top, but it no longer belongs to a running burst.
        // The next move makes its own step, and undoing it goes from 0.23 to 0.215 instead of 0.2.
        AttachedKnob k (sizeKnobSetup);
        k.set (0.2f);
        k.wheel (0.1f, 0.0);
        k.processor.undoHistory.undo();
        k.processor.undoHistory.redo();
        k.wheel (0.1f, 300.0);
        k.processor.undoHistory.undo();
        EXPECT_NEAR (sizeAt (k), 0.215f, 1.0e-4f);
    }
}

TEST (KitKnob, WindowKnobsKeepTheValueForTextsTheReadingDoesNotKnow)
{
    // Uses the knobs of a real editor, so it covers the text check that the editor gives them and
    // not the one `AttachedKnob` sets up.
    editortest::EditorFixture fixture;
    auto& processor = fixture.processor;

    // The known words are read without regard to case: "infinite" and "Open" work as "Infinite"
    // and "open" do above.
    const struct { const char* name; const char* parameterId; const char* typed; float expected; } cases[] {
        { "Size", "size", "abc", 0.5f },
        { "Decay", "decay", "infinite", 1.0f },
        { "Tone", "tone", "Open", 1.0f },
        { "Tone", "tone", "abc", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " '" << c.typed << "'");
        auto& parameter = *processor.valueTreeState.getParameter (c.parameterId);
        parameter.setValueNotifyingHost (0.5f);

        for (auto* knob : fixture.editor->getKnobs())
        {
            if (knob->getName() == c.name)
            {
                knob->applyTypedText (c.typed);
                EXPECT_NEAR (parameter.getValue(), c.expected, 1.0e-6f);
            }
        }
    }
}

TEST (KitKnob, ClosingTheWindowEndsAnArrowKeyRunOrADrag)
{
    // Both leave a gesture open on purpose: the run is waiting for its timer, and the drag never
    // gets its mouse-up.
    const struct { const char* name; std::function<void (vantel::KitKnob&)> open; } cases[] {
        { "a run of keys", [] (vantel::KitKnob& knob) { knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); } },
        { "a drag", [] (vantel::KitKnob& knob)
          {
              knob.mouseDown (knobtests::mouseEvent (knob, knob.centre, left, knob.centre, juce::Time::getCurrentTime()));
              knob.mouseDrag (knobtests::mouseEvent (knob, knob.centre + juce::Point<float> (0.0f, -20.0f), left, knob.centre));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editortest::EditorFixture fixture;
        auto& drift = *fixture.processor.valueTreeState.getParameter ("drift");
        // Declared after the fixture, and listening to a parameter of the processor, which
        // outlives the editor. It can therefore still record the end of the gesture when the
        // editor goes.
        GestureLog gestures (drift);

        for (auto* knob : fixture.editor->getKnobs())
            if (knob->getName() == "Drift")
                c.open (*knob);

        EXPECT_EQ (gestures.events, "b");
        // Destroys the editor and its knobs. No further key, mouse or timer event can reach them,
        // so this is the last chance to close the gesture.
        fixture.editor.reset();
        EXPECT_EQ (gestures.events, "be") << "the host must not be left inside a gesture";
    }
}

TEST (KitKnob, KnobsOfOneWindowHoldOneGestureOpenAtATime)
{
    // Drift's run of keys stays open after its last key; whatever edit starts next,
    // on either knob, ends it first.
    const struct { const char* name; std::function<void (TwoKnobs&)> next; const char* log; } afterARun[] {
        { "the wheel on the other knob", [] (TwoKnobs& w) { TwoKnobs::wheel (w.size(), 100.0); }, "+drift -drift +size -size" },
        { "a drag of the other knob", [] (TwoKnobs& w) { TwoKnobs::press (w.size(), left); TwoKnobs::release (w.size()); },
          "+drift -drift +size -size" },
        { "a value typed into the other knob", [] (TwoKnobs& w) { w.size().applyTypedText ("12"); }, "+drift -drift +size -size" },
        { "the wheel on the same knob", [] (TwoKnobs& w) { TwoKnobs::wheel (w.drift(), 100.0); }, "+drift -drift +drift -drift" },
    };

    for (const auto& c : afterARun)
    {
        SCOPED_TRACE (c.name);
        TwoKnobs window;
        window.drift().keyPressed (juce::KeyPress (juce::KeyPress::upKey));
        c.next (window);
        // Ending a run that has already ended does nothing; otherwise the log would show one more
        // "-drift".
        window.drift().endKeyRun();

        EXPECT_EQ (window.log(), c.log);
        EXPECT_EQ (window.deepest, 1);
        EXPECT_FALSE (window.openGesture.isOpen());
    }

    // While a button holds Size's drag, keys that would step or open a field, and
    // the wheel, do nothing on either knob.
    for (const bool sameKnob : { true, false })
    {
        SCOPED_TRACE (sameKnob ? "keys on the dragged knob" : "keys on the other knob");
        TwoKnobs window;
        auto& target = sameKnob ? window.size() : window.drift();
        const auto before = target.getValue();
        TwoKnobs::press (window.size(), left);

        // The key counts as handled although it changes nothing. Returning false would pass it on
        // to the parent components.
        EXPECT_TRUE (target.keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << "the key goes nowhere else";
        target.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        TwoKnobs::wheel (target, 100.0);

        EXPECT_EQ (target.getTextEntry(), nullptr) << "Return opened the field during the drag";
        EXPECT_EQ (target.getValue(), before);
        EXPECT_FALSE (target.isInKeyRun());
        TwoKnobs::release (window.size());
        // A single pair: none of the ignored input closed the drag's gesture early or opened one
        // of its own.
        EXPECT_EQ (window.log(), "+size -size");
    }
}

TEST (KitKnob, AHeldArrowKeyKeepsItsRunOpenUntil650msAfterTheRelease)
{
    AttachedKnob k (driftKnobSetup);
    k.set (0.5f);
    GestureLog gestures (k.parameter);

    // Held: the first press, then the repeats, the first of them later than 650 ms.
    k.knob->stepKeyDown = true;
    k.key (juce::KeyPress::upKey, 0.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);   // the run's timer finds the key held
    EXPECT_TRUE (k.knob->isInKeyRun());

    // The first repeat comes 700 ms after the press, beyond the limit of 650. It joins all the
    // same, because the key has not been released in between.
    for (const double t : { 700.0, 740.0, 780.0 })
        k.key (juce::KeyPress::upKey, t);

    k.knob->stepKeyDown = false;
    k.knob->nowMs = 800.0;
    // Tells the knob that the state of the keys has changed, so it can notice the release. The 650
    // ms now count from 800 on its clock.
    k.knob->keyStateChanged (false);

    // A press soon after the release joins the run; one 650 ms after the release does not.
    k.key (juce::KeyPress::upKey, 1400.0);
    EXPECT_TRUE (k.knob->isInKeyRun());
    // The second release, at 1400. The next press at 2050 is exactly 650 ms later and starts a new
    // run. In all six presses are made, 1 + 3 + 1 + 1, which takes 0.5 to 0.56.
    k.knob->keyStateChanged (false);
    k.key (juce::KeyPress::upKey, 2050.0);
    k.knob->endKeyRun();

    EXPECT_EQ (gestures.events, "bebe");
    EXPECT_EQ (k.undoSteps(), 2u);
    EXPECT_NEAR (k.value(), 0.56f, 1.0e-5f);
}

TEST (KitKnob, AWheelMoveOrAnArrowKeyClosesTheOpenFieldFirst)
{
    // `stepFrom` is the value the step has to start from: 0.25 if the typed 25 was set first, 0.5
    // if the text was left alone. A step made before the field closed would be overwritten by the
    // typed value.
    const struct { const char* name; const char* typed; std::function<void (AttachedKnob&)> step; const char* gestures; float stepFrom; } cases[] {
        { "wheel, text unchanged", nullptr, [] (AttachedKnob& k) { k.wheel (0.5f, 1000.0); }, "be", 0.5f },
        { "wheel, text changed", "25", [] (AttachedKnob& k) { k.wheel (0.5f, 1000.0); }, "bebe", 0.25f },
        { "arrow key, text unchanged", nullptr, [] (AttachedKnob& k) { k.key (juce::KeyPress::upKey, 1000.0); }, "be", 0.5f },
        { "arrow key, text changed", "25", [] (AttachedKnob& k) { k.key (juce::KeyPress::upKey, 1000.0); }, "bebe", 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AttachedKnob k (driftKnobSetup);
        k.set (0.5f);
        GestureLog gestures (k.parameter);

        k.knob->showTextEntry();
        ASSERT_NE (k.knob->getTextEntry(), nullptr);

        if (c.typed != nullptr)
            k.knob->getTextEntry()->setText (c.typed);

        c.step (k);
        // Ends the run that the arrow-key cases leave open, so that their log is complete. The
        // wheel cases have no run to end.
        k.knob->endKeyRun();

        EXPECT_EQ (k.knob->getTextEntry(), nullptr) << "the field still shows a text that is no longer the value";
        EXPECT_EQ (gestures.events, c.gestures);
        EXPECT_GT (k.value(), c.stepFrom) << "one step up from the field's value";
        // Wide enough for both kinds of step, 0.01 for a key and more for the wheel, yet far below
        // the 0.25 between the two starting values.
        EXPECT_LT (k.value(), c.stepFrom + 0.1f);
    }
}

//==============================================================================
/** Draws the knob over the window's panel colour, as it sits in the window. */
juce::Image onPanel (juce::Component& knob, float scale)
{
    // The snapshot is transparent where the knob draws nothing. The result has no alpha channel,
    // so the panel colour is filled in first and shows through there.
    const auto shot = knobtests::snapshot (knob, scale);
    juce::Image image (juce::Image::RGB, shot.getWidth(), shot.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (vantel::palette().panel);
    g.drawImageAt (shot, 0, 0);
    return image;
}

/** A made-up scene: a violet sky that brightens towards a pale horizon. */
juce::Image sceneCrop (int side)
{
    // The new image is not cleared, since the gradient covers all of it. The gradient runs
    // straight down, from y = 0 to the full height.
    juce::Image scene (juce::Image::RGB, side, side, false);
    juce::Graphics g (scene);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2350), 0.0f, 0.0f,
                                             juce::Colour (0xffc9b8e8), 0.0f, (float) side, false));
    g.fillAll();
    return scene;
}

TEST (KitKnob, TheOpenFieldStandsInForTheValueAndShowsTheStartOfItsText)
{
    const struct { KnobSetup setup; const char* file; } kinds[] {
        { sizeKnobSetup, "knob-large-field" },
        { driftKnobSetup, "knob-medium-field" },
        { mixKnobSetup, "knob-small-field" },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.file);
        AttachedKnob k (kind.setup);
        k.parameter.setValueNotifyingHost (0.35f);
        const auto valueText = k.knob->onValueText (k.knob->getValue()).toUpperCase();
        // A text wider than the small knobs' field.
        k.knob->textFromValueFunction = [] (double) { return juce::String ("12345.678 Hz"); };

        // Looks for the number without its unit, "35" out of "35 %", so it also finds the value if
        // the unit is drawn as a separate run.
        const auto showsValue = [&]
        {
            for (const auto& run : k.knob->captionRuns())
                if (run.text.contains (valueText.upToFirstOccurrenceOf (" ", false, false)))
                    return true;

            return false;
        };

        // Makes sure that the value is found while the field is closed; without this the check
        // after opening could pass for the wrong reason.
        ASSERT_TRUE (showsValue());
        k.knob->showTextEntry();
        auto* field = k.knob->getTextEntry();
        ASSERT_NE (field, nullptr);
        EXPECT_FALSE (showsValue()) << "the knob's own value shows around the field";

        // The field takes the focus once it shows, and selects its text again then.
        field->focusGained (juce::Component::focusChangedDirectly);
        // The editor scrolls to keep its caret in view. A selection made from the end back to the
        // start leaves the caret at 0, so the beginning of a long text is what shows.
        EXPECT_EQ (field->getCaretPosition(), 0) << "the field scrolls to the end of its text";
        EXPECT_EQ (field->getHighlightedText(), "12345.678 Hz") << "the whole text is still selected";

        for (const float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (knobtests::writeScreenshot (onPanel (*k.knob, scale), juce::String (kind.file) + "-" + juce::String ((int) scale) + "x"));

        k.knob->getTextEntry()->setText ("35");
        k.knob->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

TEST (KitKnob, WritesAScreenshotOfEachKind)
{
    const struct { KnobSetup setup; const char* file; float value; bool backdrop; } kinds[] {
        { sizeKnobSetup, "knob-large", 0.62f, true },
        { driftKnobSetup, "knob-medium", 0.35f, true },
        { mixKnobSetup, "knob-small", 0.35f, false },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.file);
        // A new knob for each kind, so that captions and backdrop do not carry over to the next
        // image.
        AttachedKnob k (kind.setup);
        k.parameter.setValueNotifyingHost (kind.value);
        k.knob->minCaption = kind.setup.kind == 0 ? "near" : "still";
        k.knob->maxCaption = kind.setup.kind == 0 ? "far" : "100 %";

        // Only the large kind gets a second line of text. At 0.62 it reads 20 + 0.62 * 180 =
        // 131.6, rounded to "132 ms".
        if (kind.setup.kind == 0)
            k.knob->onDetailText = [] (double v) { return juce::String (juce::roundToInt (20.0 + v * 180.0)) + " ms"; };

        // The crop is as wide as the knob in units, 156 or 68, and not scaled by the 2 used for
        // the image.
        if (kind.backdrop)
            k.knob->renderer.setBackdrop (sceneCrop (juce::roundToInt (kind.setup.diameter)));

        EXPECT_TRUE (knobtests::writeScreenshot (onPanel (*k.knob, 2.0f), kind.file));
        EXPECT_TRUE (kittest::screenshotFile (kind.file).existsAsFile());
    }
}
} // namespace

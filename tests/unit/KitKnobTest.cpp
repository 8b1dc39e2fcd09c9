// The window's knob attached to a real parameter: placement, hit tests, drag,
// wheel steps and their undo grouping, double-click reset, right-click, typed
// values, painting of the small kind, and one screenshot per kind.
#include "kit/KitKnob.h"
#include "kit/KitPalette.h"
#include "kit/Palette.h"
#include "processor/MFRVProcessor.h"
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
    double nowMs = 0.0;

protected:
    double wheelClockMs() const override  { return nowMs; }
};

struct KnobSetup
{
    const char* parameterId;
    const char* label;
    int kind;
    float diameter;
    juce::Point<float> centre;
};

const KnobSetup sizeKnobSetup { "size", "Size", 0, 156.0f, { 168.0f, 300.0f } };
const KnobSetup driftKnobSetup { "drift", "Drift", 1, 68.0f, { 168.0f, 478.0f } };
const KnobSetup mixKnobSetup { "mix", "Mix", 2, 22.0f, { 133.0f, 572.0f } };

/** A knob made and attached the way the window makes its knobs. */
class AttachedKnob
{
public:
    explicit AttachedKnob (const KnobSetup& setup, bool withUndoHistory = true)
        : parameter (*processor.valueTreeState.getParameter (setup.parameterId))
    {
        knob = std::make_unique<ClockedKnob> (&knobtests::kitFonts(), setup.kind, juce::String (setup.label).toUpperCase(),
                                              vantel::palette().accent, setup.label, setup.kind, setup.diameter,
                                              &knobtests::kitFonts());
        knob->placeAt (setup.centre);

        if (withUndoHistory)
            knob->undoHistory = &processor.undoHistory;

        attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, *knob, nullptr);
        knob->setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        knob->onValueText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
    }

    float value() const  { return parameter.getValue(); }

    void set (float normalised)
    {
        parameter.setValueNotifyingHost (normalised);
        processor.undoHistory.clear();
    }

    size_t undoSteps() const  { return processor.undoHistory.getStacks().undo.size(); }

    juce::Point<float> centre() const  { return knob->centre; }

    void press (juce::ModifierKeys mods, int clicks = 1)
    {
        knob->mouseDown (knobtests::mouseEvent (*knob, centre(), mods, centre(), juce::Time::getCurrentTime(), clicks));
    }

    void dragBy (juce::Point<float> offset, juce::ModifierKeys mods)
    {
        knob->mouseDrag (knobtests::mouseEvent (*knob, centre() + offset, mods, centre()));
    }

    void release (juce::ModifierKeys mods)
    {
        knob->mouseUp (knobtests::mouseEvent (*knob, centre(), mods, centre()));
    }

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

    MFRVProcessor processor;
    juce::RangedAudioParameter& parameter;
    std::unique_ptr<ClockedKnob> knob;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

//==============================================================================
TEST (KitKnob, PlacesItselfAroundItsCentre)
{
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
    EXPECT_EQ (size.knob->vantelkit::Knob::centre, size.knob->centre);
    EXPECT_FLOAT_EQ (size.knob->vantelkit::Knob::diameter, 156.0f);

    AttachedKnob mix (mixKnobSetup);
    EXPECT_EQ (mix.knob->vantelkit::Knob::centre, juce::Point<float>()) << "a small knob leaves the base's centre alone";
    EXPECT_FLOAT_EQ (mix.knob->vantelkit::Knob::diameter, 160.0f);
}

TEST (KitKnob, HitsItsCircleWithFourUnitsToSpareAndNothingElse)
{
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
    const auto shiftCtrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier
                                               | juce::ModifierKeys::ctrlModifier);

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
        k.dragBy (c.offset * 0.5f, c.mods);
        k.dragBy (c.offset, c.mods);
        k.release (left);

        EXPECT_NEAR (k.value(), c.expected, 1.0e-5f);
        EXPECT_EQ (k.undoSteps(), 1u) << "one drag, one undo step";
    }
}

TEST (KitKnob, WheelMovesCloserThan650msMakeOneUndoStep)
{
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
            k.press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
            k.release (left);
        }
        else
        {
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
    EXPECT_EQ (menus, 2);
    EXPECT_NEAR (k.value(), 0.3f, 1.0e-6f);
    EXPECT_EQ (k.undoSteps(), 0u);
}

TEST (KitKnob, TypedValuesAreReadByTheParameter)
{
    const struct { const char* parameterId; const char* typed; bool moves; float expected; } cases[] {
        { "size", "42", true, 0.42f },
        { "size", " 42 % ", true, 0.42f },
        { "size", "250", true, 1.0f },        // clamped to the range
        { "size", "nan", false, 0.3f },       // the parameter refuses numbers that are not finite
        { "size", "inf %", false, 0.3f },
        { "size", "", false, 0.3f },
        { "size", "   ", false, 0.3f },
        { "decay", "Infinite", true, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.parameterId << " typed '" << c.typed << "'");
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
    juce::Component parent;
    parent.setSize (400, 600);
    parent.addAndMakeVisible (*k.knob);

    const auto runMessagesUntil = [] (const std::function<bool()>& done)
    {
        for (int i = 0; i < 50 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    };

    // Ctrl-click opens the field over the cap, filled with the parameter's text.
    k.press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier));
    k.release (left);
    auto* field = k.knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), k.parameter.getCurrentValueAsText());
    EXPECT_TRUE (k.knob->getLocalBounds().contains (field->getBounds()));
    EXPECT_TRUE (field->getBounds().contains (k.centre().toInt()));
    EXPECT_TRUE (k.knob->hitTest (field->getX() + 1, field->getY() + 1));
    EXPECT_NEAR (k.value(), 0.5f, 1.0e-6f) << "opening the field does not move the value";

    field->setText ("25 %");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessagesUntil ([&] { return k.knob->getTextEntry() == nullptr; });
    EXPECT_EQ (k.knob->getTextEntry(), nullptr);
    EXPECT_NEAR (k.value(), 0.25f, 1.0e-5f);
    EXPECT_EQ (k.undoSteps(), 1u);

    // Return on the focused knob opens it too; Escape closes it and keeps the value.
    EXPECT_TRUE (k.knob->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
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
        EXPECT_GT (knobtests::pixelAt (image, k.centre(), scale).getAlpha(), 0x80);
        EXPECT_FLOAT_EQ (k.knob->renderer.cachedDiameter, 22.0f);
    }
}

//==============================================================================
/** Draws the knob over the window's panel colour, as it sits in the window. */
juce::Image onPanel (juce::Component& knob, float scale)
{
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
    juce::Image scene (juce::Image::RGB, side, side, false);
    juce::Graphics g (scene);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2350), 0.0f, 0.0f,
                                             juce::Colour (0xffc9b8e8), 0.0f, (float) side, false));
    g.fillAll();
    return scene;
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
        AttachedKnob k (kind.setup);
        k.parameter.setValueNotifyingHost (kind.value);
        k.knob->minCaption = kind.setup.kind == 0 ? "near" : "still";
        k.knob->maxCaption = kind.setup.kind == 0 ? "far" : "100 %";

        if (kind.setup.kind == 0)
            k.knob->onDetailText = [] (double v) { return juce::String (juce::roundToInt (20.0 + v * 180.0)) + " ms"; };

        if (kind.backdrop)
            k.knob->renderer.setBackdrop (sceneCrop (juce::roundToInt (kind.setup.diameter)));

        EXPECT_TRUE (knobtests::writeScreenshot (onPanel (*k.knob, 2.0f), kind.file));
        EXPECT_TRUE (kittest::screenshotFile (kind.file).existsAsFile());
    }
}
} // namespace

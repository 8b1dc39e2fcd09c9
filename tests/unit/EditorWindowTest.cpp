// The window as built: its size, the layout of every control at each window size,
// the bindings of the controls to their parameters, tooltips, read-outs and teardown.
#include "editor/VantelEditor.h"
#include "engine/EngineTiming.h"
#include "parameters/ParameterMappings.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // A control's component name and the bounds it must have inside the content component. They
    // are the same at each window size, since scaling happens in the content's transform and not
    // in the children.
    struct Placed
    {
        juce::String name;
        juce::Rectangle<int> bounds;   // design units
    };

    // Built on the first call and then shared by reference. Each name must equal the control's
    // component name, because findControl compares them; the two meters are the exception, as they
    // are answered by getter.
    const std::vector<Placed>& designLayout()
    {
        static const std::vector<Placed> layout {
            { "Menu", { 232, 6, 28, 28 } },           { "Save", { 264, 6, 28, 28 } },
            { "Preset", { 296, 6, 200, 28 } },        { "Previous preset", { 502, 6, 28, 28 } },
            { "Next preset", { 534, 6, 28, 28 } },    { "A", { 692, 6, 26, 28 } },
            { "B", { 722, 6, 26, 28 } },              { "A>B", { 752, 6, 42, 28 } },
            { "Undo", { 804, 6, 28, 28 } },           { "Redo", { 836, 6, 28, 28 } },
            { "Settings", { 876, 6, 28, 28 } },       { "Help", { 908, 6, 28, 28 } },
            { "IN", { 24, 546, 80, 52 } },            { "OUT", { 164, 546, 80, 52 } },
            { "Freeze", { 350, 559, 84, 26 } },       { "Sync", { 442, 559, 72, 26 } },
            { "Engage", { 816, 552, 120, 40 } },
        };
        return layout;
    }

    // Searches only the direct children of the content and takes the first whose name matches.
    // Returns nullptr when there is none, so a caller has to check before using the result.
    juce::Component* findControl (VantelEditor& editor, const juce::String& name)
    {
        if (name == "IN")  return &editor.getInputMeter();
        if (name == "OUT") return &editor.getOutputMeter();

        for (auto* child : editor.getContent().getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }

    // A knob is placed by the centre and diameter of its dial, not by its component bounds, so the
    // component may be larger than the dial without upsetting the check.
    struct KnobPlace
    {
        const char* label;
        const char* parameterId;
        juce::Point<float> centre;
        float diameter;
    };

    // The order must match getKnobs(), because the tests pair the two by index. Tests further down
    // use bare indices in the same order: 0 is Size, 1 Decay, 4 Tone, 6 Duck.
    const KnobPlace knobPlaces[] {
        { "Size", "size", { 168, 300 }, 156 },   { "Decay", "decay", { 792, 300 }, 156 },
        { "Drift", "drift", { 168, 478 }, 68 },  { "Shimmer", "shimmer", { 792, 478 }, 68 },
        { "Tone", "tone", { 480, 478 }, 68 },    { "Mix", "mix", { 133, 572 }, 22 },
        { "Duck", "duck", { 294, 572 }, 22 },
    };

    // Takes the normalised 0 to 1 value, not the parameter's own units, and wraps the change in a
    // gesture as a control would. The id must exist: the pointer is used unchecked.
    void setParameter (MFRVProcessor& p, const char* id, float normalised)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
} // namespace

TEST (EditorWindow, OpensAtTheDesignSizeWithinItsLimits)
{
    EditorFixture f;
    EXPECT_EQ (f.editor->getWidth(), 960);
    EXPECT_EQ (f.editor->getHeight(), 600);
    EXPECT_TRUE (f.editor->isResizable());
    EXPECT_TRUE (f.editor->isOpaque());

    auto* limits = f.editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 720);
    EXPECT_EQ (limits->getMinimumHeight(), 450);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 1200);
    // 960 / 600, 720 / 450 and 1920 / 1200 all give 1.6, so the opening size and both limits can
    // be reached without breaking the fixed ratio.
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1.6);
}

TEST (EditorWindow, EveryControlKeepsItsDesignPlaceAtEachScale)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& content = editor.getContent();

    // The first and last scales are the window's limits: 0.75 gives 720 x 450 and 2.0 gives 1920 x
    // 1200.
    for (const auto scale : { 0.75f, 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        editor.setSize (juce::roundToInt (960 * scale), juce::roundToInt (600 * scale));

        // The content keeps its design size however large the window is; only its transform
        // changes. That is why the bounds below are compared unscaled.
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 960, 600));
        EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor.getNoticesOverlay().getBounds(), editor.getLocalBounds());
        // Menus follow the window's scale only up to 1.5: at 2.0 the expected menuScale is still
        // 1.5.
        EXPECT_FLOAT_EQ (editor.getKitLookAndFeel()->menuScale, juce::jlimit (0.75f, 1.5f, scale));

        for (const auto& placed : designLayout())
        {
            SCOPED_TRACE (placed.name);
            auto* control = findControl (editor, placed.name);
            ASSERT_NE (control, nullptr);
            EXPECT_EQ (control->getParentComponent(), &content);
            EXPECT_EQ (control->getBounds(), placed.bounds);

            // In the window's own pixels the control is its design rectangle times the scale.
            const auto inWindow = editor.getLocalArea (control, control->getLocalBounds().toFloat());
            // For example, Menu has x 232 in the design, so at scale 1.5 it must start at 348 in
            // the window. The tolerance absorbs float rounding in the transform.
            EXPECT_NEAR (inWindow.getX(), (float) placed.bounds.getX() * scale, 1.0e-3);
            EXPECT_NEAR (inWindow.getY(), (float) placed.bounds.getY() * scale, 1.0e-3);
            EXPECT_NEAR (inWindow.getWidth(), (float) placed.bounds.getWidth() * scale, 1.0e-3);
            EXPECT_NEAR (inWindow.getHeight(), (float) placed.bounds.getHeight() * scale, 1.0e-3);
        }

        const auto knobs = editor.getKnobs();
        // Stops the test on a wrong count, since the loop below would otherwise index knobPlaces
        // past its seven entries.
        ASSERT_EQ (knobs.size(), 7u);

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            SCOPED_TRACE (knobPlaces[i].label);
            auto* knob = knobs[i];
            EXPECT_EQ (knob->getName(), knobPlaces[i].label);
            EXPECT_EQ (knob->getParentComponent(), &content);
            // knob->centre is relative to the knob itself, so its position has to be added to get
            // a point in the content.
            EXPECT_EQ (knob->getPosition().toFloat() + knob->centre, knobPlaces[i].centre);
            EXPECT_FLOAT_EQ (knob->diameter, knobPlaces[i].diameter);

            // getLocalPoint passes through the content's transform: Size, centred at (168, 300),
            // must land on (336, 600) at scale 2.0.
            const auto centreInWindow = editor.getLocalPoint (knob, knob->centre);
            EXPECT_NEAR (centreInWindow.x, knobPlaces[i].centre.x * scale, 1.0e-3);
            EXPECT_NEAR (centreInWindow.y, knobPlaces[i].centre.y * scale, 1.0e-3);
        }
    }
}

TEST (EditorWindow, KnobsFollowTheirParametersBothWays)
{
    EditorFixture f;
    const auto knobs = f.editor->getKnobs();

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        SCOPED_TRACE (knobPlaces[i].parameterId);
        auto* knob = knobs[i];
        auto* parameter = f.processor.valueTreeState.getParameter (knobPlaces[i].parameterId);

        setParameter (f.processor, knobPlaces[i].parameterId, 0.25f);
        // The knob works in the parameter's own units while setParameter is given a normalised
        // value, hence the conversion on the expected side.
        EXPECT_NEAR (knob->getValue(), parameter->convertFrom0to1 (0.25f), 1.0e-6);

        // The synchronous notification runs the knob's listeners before setValue returns, so the
        // parameter can be read on the next line without running the message loop.
        knob->setValue (parameter->convertFrom0to1 (0.75f), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), 0.75f, 1.0e-6);

        // A double click returns the knob to the parameter's default.
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1.0e-6);
        // The knob must point at the processor's own history, not at a separate one, for its moves
        // to share the undo list with program changes.
        EXPECT_EQ (knob->undoHistory, &f.processor.undoHistory);
        EXPECT_TRUE (static_cast<bool> (knob->onRightClick));
    }
}

TEST (EditorWindow, PillsAndEngageFollowTheirParameters)
{
    EditorFixture f;
    auto& freeze = f.editor->getFreezePill();
    auto& sync = f.editor->getSyncPill();

    setParameter (f.processor, "freeze", 1.0f);
    EXPECT_TRUE (freeze.getToggleState());
    freeze.triggerClick();
    // triggerClick only posts a message. Without running the loop for a moment the click would not
    // have arrived when the state is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (freeze.getToggleState());
    EXPECT_LT (f.processor.valueTreeState.getParameter ("freeze")->getValue(), 0.5f);

    setParameter (f.processor, "sync", 0.0f);
    EXPECT_FALSE (sync.getToggleState());

    // Engage: clicking while the host has bypass on switches it off, and the key
    // shows the engaged state at once.
    auto* bypass = f.processor.valueTreeState.getParameter ("bypass");
    setParameter (f.processor, "bypass", 1.0f);
    // The key is brought up to date by hand after the change from outside. After onEngageClicked
    // below there is no such call, because the click itself must update the key.
    f.editor->refreshHeader();
    EXPECT_FALSE (f.editor->getEngageKey().engaged);

    // The key shows the opposite of the parameter: bypass below 0.5 means engaged, above 0.5 not
    // engaged. Two clicks in a row must therefore go on and back off.
    f.editor->onEngageClicked();
    EXPECT_LT (bypass->getValue(), 0.5f);
    EXPECT_TRUE (f.editor->getEngageKey().engaged);

    f.editor->onEngageClicked();
    EXPECT_GT (bypass->getValue(), 0.5f);
    EXPECT_FALSE (f.editor->getEngageKey().engaged);
}

TEST (EditorWindow, Tooltips)
{
    EditorFixture f;
    auto& editor = *f.editor;

    const std::pair<juce::Component*, const char*> cases[] {
        { editor.getKnobs()[0], "SIZE\nHow far away the space is, and how slowly it blooms. 0 to 100 %." },
        { editor.getKnobs()[1], "DECAY\nHow long the tail lasts: about 2 seconds to a minute. At 100 % it never ends: the space holds, as FREEZE does." },
        { editor.getKnobs()[6], "DUCK\nThe space steps back while you play or sing, and blooms in the gaps. 0 to 100 %." },
        { &editor.getFreezePill(), "FREEZE\nThe space holds what it has, forever, and takes in nothing new." },
        { &editor.getSyncPill(), "SYNC\nThe space starts a sixteenth note after the sound, at the session's tempo. Off: at once." },
        { editor.getHeaderKey ("Menu"), "MENU\nPresets, reset to default, save and load preset files, check for updates." },
        { &editor.getPresetField(), "PRESET\nThe preset these settings came from. Click for the list." },
        { editor.getHeaderKey ("Previous preset"), "PREVIOUS PRESET" },
        { editor.getHeaderKey ("A>B"), "A>B\nOn A: copy A to B. On B: copy A over these settings." },
        { editor.getHeaderKey ("Redo"), "REDO\nCtrl+Shift+Z or Ctrl+Y" },
        { editor.getHeaderKey ("Help"), "HELP\nOpens the manual." },
        { &editor.getEngageKey(), "ENGAGE\nThe effect on or off (the host's bypass)." },
    };

    for (const auto& [component, tip] : cases)
    {
        // The table holds plain Component pointers and the tooltip interface is a separate base
        // class, so a cross-cast is needed. It gives nullptr for a control that has no tooltip
        // support.
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (component);
        ASSERT_NE (client, nullptr);
        EXPECT_EQ (client->getTooltip(), tip);
    }

    EXPECT_TRUE (editor.getInputMeter().getProperties().isEmpty());
    // The meters are not tooltip clients at all, which is stricter than having an empty tooltip.
    EXPECT_EQ (dynamic_cast<juce::TooltipClient*> (&editor.getInputMeter()), nullptr);
}

TEST (EditorWindow, KnobReadOuts)
{
    EditorFixture f;
    auto& editor = *f.editor;

    EXPECT_EQ (VantelEditor::percentText (0.0), "0 %");
    // 0.355 is 35.5 %, which rounds up to 36: the text carries no decimals.
    EXPECT_EQ (VantelEditor::percentText (0.355), "36 %");
    EXPECT_EQ (VantelEditor::percentText (1.0), "100 %");
    EXPECT_EQ (VantelEditor::toneText (1.0), "OPEN");
    EXPECT_EQ (VantelEditor::toneText (0.5), mfrv::formatToneText (0.5f).toUpperCase());
    EXPECT_EQ (VantelEditor::sizeDetailText (0.0), juce::String (juce::roundToInt (mfrv::sizeToMilliseconds (0.0f))) + " MS");

    // Decay: the seconds the engine makes at the current size, one decimal below 9.95.
    for (const auto v : { 0.0, 0.2, 0.4, 0.6, 0.8, 0.95 })
    {
        // Only decay is replaced; the rest comes from the processor, because the resulting seconds
        // also depend on other parameters, such as size.
        auto parameters = f.processor.getEngineParameters();
        parameters.decay = static_cast<float> (v);
        const auto t = effectiveDecaySeconds (parameters);
        // The limit is 9.95 and not 10 because one decimal would turn 9.96 into "10.0". With it,
        // 9.94 reads "9.9 S" and 9.96 reads "10 S".
        const auto expected = (t < 9.95 ? juce::String (t, 1) : juce::String (juce::roundToInt (t))) + " S";
        EXPECT_EQ (editor.decayText (v), expected) << v;
        EXPECT_EQ (editor.decayDetailText (v), VantelEditor::percentText (v));
    }

    // The infinite reading starts slightly before the end of the travel, so a knob a hair below
    // 1.0 does not show a number of seconds.
    EXPECT_EQ (editor.decayText (0.9995), "INFINITE");
    EXPECT_EQ (editor.decayText (1.0), "INFINITE");

    // Freeze overrides the knob: 0.3 would normally read as seconds with "30 %" beneath it, but a
    // held space has no decay time to show.
    setParameter (f.processor, "freeze", 1.0f);
    EXPECT_EQ (editor.decayText (0.3), "INFINITE");
    EXPECT_EQ (editor.decayDetailText (0.3), "HOLDING");

    // The knobs show them.
    const auto knobs = editor.getKnobs();
    // Freeze is still on from the step above, which is why 0.3 reads as infinite here too.
    EXPECT_EQ (knobs[1]->onValueText (0.3), "INFINITE");
    EXPECT_EQ (knobs[0]->onDetailText (0.0), VantelEditor::sizeDetailText (0.0));
    EXPECT_EQ (knobs[4]->onValueText (1.0), "OPEN");
    EXPECT_EQ (knobs[0]->minCaption, "NEAR");
    EXPECT_EQ (knobs[1]->maxCaption, "INFINITE");
    EXPECT_EQ (knobs[3]->maxCaption, "+1 OCT");
    // An empty function means the knob has no second line, so code that calls onDetailText has to
    // test it first.
    EXPECT_FALSE (static_cast<bool> (knobs[2]->onDetailText));
    EXPECT_TRUE (knobs[5]->minCaption.isEmpty());
}

TEST (EditorWindow, ClosingTheWindowEndsLearningAndLeavesNoCallback)
{
    EditorFixture f;
    f.editor->onMidiLearnMenuResult (VantelEditor::learnId, "mix");
    EXPECT_EQ (f.processor.midiLearn.getLearnState(), MidiLearnManager::LearnState::learning);

    // Destroys the window while learning is still waiting and the processor lives on. A callback
    // left in midiLearn would then be called for a window that no longer exists.
    f.editor.reset();
    EXPECT_EQ (f.processor.midiLearn.getLearnState(), MidiLearnManager::LearnState::idle);
    EXPECT_FALSE (static_cast<bool> (f.processor.midiLearn.onChange));

    // Parameter changes after the window closed reach nobody.
    setParameter (f.processor, "size", 0.9f);
}

TEST (EditorWindow, ClosingTheWindowClosesAlertsStillOpen)
{
    // An alert outliving the window would still use the window's look-and-feel.
    struct KeepingPlatform : editortest::RecordingPlatform
    {
        // Records the request through the base class, then hands back a real component instead of
        // the base's result. The test never deletes that component, so closing the window has to.
        juce::Component* showAlert (const AlertRequest& request, juce::Component& owner, juce::LookAndFeel* lnf,
                                    std::function<void (int)> onResult) override
        {
            RecordingPlatform::showAlert (request, owner, lnf, std::move (onResult));
            auto* alert = new juce::Component();
            alert->setLookAndFeel (lnf);
            shown = alert;
            return alert;
        }

        // Becomes null by itself when the component is deleted, so it can be read after the window
        // has gone.
        juce::Component::SafePointer<juce::Component> shown;
    };

    // Platform and processor are declared before the editor because it uses both and must be
    // destroyed first.
    KeepingPlatform platform;
    MFRVProcessor processor;
    auto editor = std::make_unique<VantelEditor> (processor, platform);
    // Choosing About from the settings menu opens the alert; the assertion after it makes sure
    // there is one to close.
    editor->handleSettingsMenuResult (VantelEditor::aboutId);
    ASSERT_NE (platform.shown.getComponent(), nullptr);

    editor.reset();
    EXPECT_EQ (platform.shown.getComponent(), nullptr);
}

TEST (EditorWindow, TheProcessorMakesThisWindowOnTheRealPlatform)
{
    MFRVProcessor processor;
    // createEditor returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    auto* window = dynamic_cast<VantelEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (window->getTimerHz(), 0);   // not on screen without a display

    // Without a display the work area counts as 1920 x 1040.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        EXPECT_EQ (EditorPlatform::createDefault()->userAreaFor ({}), juce::Rectangle<int> (0, 0, 1920, 1040));
    }

    // The window must go before the processor it belongs to, and it has to take its learn callback
    // with it on the real platform as well.
    editor.reset();
    EXPECT_FALSE (static_cast<bool> (processor.midiLearn.onChange));
}

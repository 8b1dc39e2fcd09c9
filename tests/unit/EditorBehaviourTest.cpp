// The window at work: the timer's rate in each state (with the test's clock and
// display), the meters and the animation it drives, the header keys and the
// keyboard shortcuts.
#include "editor/VantelEditor.h"
#include "processor/FactoryPresets.h"
#include "processor/PresetFiles.h"
#include "support/EditorTestPlatform.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::findEntry;
using editortest::readMenu;

namespace
{
    /** A window on screen whose timer the test drives by hand. */
    struct ShownEditor : EditorFixture
    {
        ShownEditor()
        {
            platform.showing = true;
            editor->visibilityChanged();
        }

        void tick (double milliseconds)
        {
            platform.nowMs += milliseconds;
            editor->timerCallback();
        }

        /** Ticks in silence until the window settles. */
        void settle()
        {
            for (int i = 0; i < 20; ++i)
                tick (250.0);
        }

        void setParameter (const char* id, float normalised)
        {
            auto* parameter = processor.valueTreeState.getParameter (id);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
        }

        MeterLevels& meters()  { return processor.engine.meters; }
    };

    float phaseStep (float rate, float seconds, float drift)
    {
        const auto speed = drift * 2.6f + 0.4f;
        return std::fmod (rate * seconds * speed * juce::MathConstants<float>::twoPi, juce::MathConstants<float>::twoPi);
    }

    juce::KeyPress ctrl (int key, bool shift = false)
    {
        auto mods = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
        return juce::KeyPress (key, juce::ModifierKeys (mods), 0);
    }
} // namespace

TEST (EditorTimer, RunsOnlyWhileShownAtTheRateOfItsState)
{
    EditorFixture hidden;
    EXPECT_EQ (hidden.editor->getTimerHz(), 0);
    EXPECT_FALSE (hidden.editor->isTimerRunning());

    ShownEditor f;
    auto& editor = *f.editor;

    // Shown and idle: 4 Hz. A newly shown window animates for about its first second.
    EXPECT_EQ (editor.getTimerHz(), 4);
    EXPECT_TRUE (editor.isTimerRunning());
    f.tick (250.0);
    EXPECT_TRUE (editor.isAnimating());
    EXPECT_EQ (editor.getTimerHz(), 30);
    EXPECT_EQ (editor.getTimerInterval(), 33);

    // One second of silence with nothing lit: back to idle.
    f.tick (250.0);
    f.tick (250.0);
    f.tick (250.0);
    EXPECT_EQ (editor.getTimerHz(), 30);
    f.tick (250.0);
    EXPECT_FALSE (editor.isAnimating());
    EXPECT_EQ (editor.getTimerHz(), 4);

    // A peak above about -70 dB at the input or the output: 30 Hz at the next tick.
    f.meters().inputPeak[1] = 0.001f;
    f.tick (250.0);
    EXPECT_EQ (editor.getTimerHz(), 30);
    f.settle();
    f.meters().outputPeak[0] = 0.0004f;
    f.tick (250.0);
    EXPECT_EQ (editor.getTimerHz(), 30);
    f.settle();
    f.meters().outputPeak[0] = 0.0003f;   // below the threshold
    f.tick (250.0);
    EXPECT_EQ (editor.getTimerHz(), 4);

    // Wider than 1.5 x 960 physical pixels: 15 Hz instead of 30.
    f.platform.displayScale = 2.0;
    f.meters().inputPeak[0] = 0.5f;
    f.tick (250.0);
    EXPECT_EQ (editor.getTimerHz(), 15);

    f.platform.displayScale = 1.0;
    editor.setSize (1440, 900);   // exactly 1.5: still 30
    EXPECT_EQ (editor.getTimerHz(), 30);
    editor.setSize (1600, 1000);
    EXPECT_EQ (editor.getTimerHz(), 15);
    editor.setSize (960, 600);
    EXPECT_EQ (editor.getTimerHz(), 30);

    // A learn target keeps the window animating in silence.
    f.settle();
    editor.onMidiLearnMenuResult (VantelEditor::learnId, "size");
    f.settle();
    EXPECT_EQ (editor.getTimerHz(), 30);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    f.settle();
    EXPECT_EQ (editor.getTimerHz(), 4);

    // Hidden: no timer; shown again: the rate of its state.
    f.platform.showing = false;
    editor.visibilityChanged();
    EXPECT_EQ (editor.getTimerHz(), 0);
    EXPECT_FALSE (editor.isTimerRunning());
    f.platform.showing = true;
    editor.parentHierarchyChanged();
    EXPECT_EQ (editor.getTimerHz(), 4);
}

TEST (EditorTimer, StartsWhenTheHostShowsTheWindowsParent)
{
    // Hosts put the window into a component of their own, add that to the desktop
    // and only then make it visible: the window's own visibility never changes.
    EditorFixture f;
    juce::Component hostWindow;
    hostWindow.addAndMakeVisible (*f.editor);
    EXPECT_EQ (f.editor->getTimerHz(), 0);

    f.platform.showing = true;
    hostWindow.setVisible (true);
    EXPECT_EQ (f.editor->getTimerHz(), 4);
    EXPECT_TRUE (f.editor->isTimerRunning());

    f.platform.showing = false;
    hostWindow.setVisible (false);
    EXPECT_EQ (f.editor->getTimerHz(), 0);
    EXPECT_FALSE (f.editor->isTimerRunning());

    hostWindow.removeChildComponent (f.editor.get());
}

TEST (EditorTimer, StepsAreClampedAndGlintPhasesStayWithinOneTurn)
{
    ShownEditor f;
    const auto drift = f.processor.getEngineParameters().drift;
    const auto first = f.editor->getGlints()[0];

    // The first tick counts as 1/30 s, however long the window waited.
    f.tick (5000.0);
    EXPECT_NEAR (f.editor->getGlints()[0].phase, first.phase + phaseStep (first.rate, 1.0f / 30.0f, drift), 1.0e-5);

    f.settle();
    ASSERT_FALSE (f.editor->isAnimating());

    // Idle, every tick steps the animation; a long pause counts as 0.25 s.
    const auto before = f.editor->getGlints()[1];
    f.tick (60000.0);
    const auto expected = std::fmod (before.phase + phaseStep (before.rate, 0.25f, drift), juce::MathConstants<float>::twoPi);
    EXPECT_NEAR (f.editor->getGlints()[1].phase, expected, 1.0e-4);

    // Days of ticks: every phase stays in one turn, so the twinkle keeps its precision.
    for (int i = 0; i < 20000; ++i)
        f.tick (250.0);

    for (const auto& glint : f.editor->getGlints())
    {
        EXPECT_GE (glint.phase, 0.0f);
        EXPECT_LT (glint.phase, juce::MathConstants<float>::twoPi);
    }
}

TEST (EditorTimer, GlowFollowsTheWetLevelAndFreezeHoldsTheGlints)
{
    ShownEditor f;
    f.settle();

    // A loud wet signal lights the glow at once (one of two ticks is an animation step).
    const auto loudTick = [&f]
    {
        f.meters().wetRms = 0.5f;
        f.meters().outputPeak[0] = 0.5f;
        f.tick (33.0);
    };

    loudTick();
    loudTick();
    EXPECT_FLOAT_EQ (f.editor->getGlowLevel(), 1.0f);
    EXPECT_GT (f.editor->getLogoGlowLevel(), 0.5f);

    // With freeze on, every glint holds at 0.6 of the brightness.
    f.setParameter ("freeze", 1.0f);
    loudTick();
    loudTick();

    for (const auto& glint : f.editor->getGlints())
        EXPECT_FLOAT_EQ (glint.level, 0.6f);

    // In silence the glow falls smoothly, then everything goes dark and idle.
    f.setParameter ("freeze", 0.0f);

    for (int i = 0; i < 4; ++i)
        f.tick (33.0);

    EXPECT_GT (f.editor->getGlowLevel(), 0.5f);
    EXPECT_LT (f.editor->getGlowLevel(), 1.0f);

    for (int i = 0; i < 40; ++i)
        f.tick (250.0);

    EXPECT_FLOAT_EQ (f.editor->getGlowLevel(), 0.0f);
    EXPECT_FLOAT_EQ (f.editor->getLogoGlowLevel(), 0.0f);
    EXPECT_FALSE (f.editor->isAnimating());
}

TEST (EditorTimer, MetersGetEveryPeakOnceAndHoldItBetweenUpdates)
{
    ShownEditor f;
    auto& input = f.editor->getInputMeter();

    // Animating, meters update on even ticks only; the peak of the odd tick is held.
    f.tick (33.0);                        // tick 1: animation
    f.meters().inputPeak[0] = 0.5f;
    f.tick (33.0);                        // tick 2: meters
    EXPECT_NEAR (input.leftDb, juce::Decibels::gainToDecibels (0.5f), 0.01f);

    f.meters().inputPeak[1] = 0.25f;
    f.tick (33.0);                        // tick 3: animation, peak held
    EXPECT_LE (input.rightDb, -99.0f);
    EXPECT_FLOAT_EQ (f.meters().inputPeak[1].load(), 0.0f);   // taken once
    f.tick (33.0);                        // tick 4: meters
    EXPECT_NEAR (input.rightDb, juce::Decibels::gainToDecibels (0.25f), 0.01f);

    f.meters().outputPeak[1] = 1.0f;
    f.tick (33.0);
    f.tick (33.0);
    EXPECT_NEAR (f.editor->getOutputMeter().rightDb, 0.0f, 0.01f);
}

TEST (EditorKeys, UndoRedoAndEscape)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto* size = f.processor.valueTreeState.getParameter ("size");
    const auto start = size->getValue();

    size->beginChangeGesture();
    size->setValueNotifyingHost (0.9f);
    size->endChangeGesture();

    EXPECT_TRUE (editor.keyPressed (ctrl ('Z')));
    EXPECT_FLOAT_EQ (size->getValue(), start);
    EXPECT_TRUE (editor.getHeaderKey ("Redo")->isEnabled());

    EXPECT_TRUE (editor.keyPressed (ctrl ('z', true)));
    EXPECT_FLOAT_EQ (size->getValue(), 0.9f);
    EXPECT_FALSE (editor.getHeaderKey ("Redo")->isEnabled());

    for (const auto& redo : { ctrl ('y'), ctrl ('Y', true) })
    {
        editor.keyPressed (ctrl ('z'));
        EXPECT_FLOAT_EQ (size->getValue(), start);
        EXPECT_TRUE (editor.keyPressed (redo));
        EXPECT_FLOAT_EQ (size->getValue(), 0.9f);
    }

    // Keys without Ctrl, and Escape with nothing to cancel, pass on to the host.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (editor.keyPressed (ctrl ('x')));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    // Escape while learning cancels learning and the highlight.
    editor.onMidiLearnMenuResult (VantelEditor::learnId, "decay");
    editor.refreshControls();
    EXPECT_TRUE (editor.getKnobs()[1]->learning);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (editor.getLearnTargetId().isEmpty());
    EXPECT_EQ (f.processor.midiLearn.getLearnState(), MidiLearnManager::LearnState::idle);
    editor.refreshControls();
    EXPECT_FALSE (editor.getKnobs()[1]->learning);
}

TEST (EditorHeader, CompareAndUndoKeysFollowTheProcessor)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto* keyA = editor.getHeaderKey ("A");
    auto* keyB = editor.getHeaderKey ("B");

    EXPECT_TRUE (keyA->lit);
    EXPECT_FALSE (keyB->lit);
    EXPECT_FALSE (editor.getHeaderKey ("Undo")->isEnabled());
    EXPECT_FALSE (editor.getHeaderKey ("Redo")->isEnabled());

    editor.getHeaderKey ("B")->onClick();
    EXPECT_EQ (f.processor.activeCompareSlot.load(), 1);
    EXPECT_FALSE (keyA->lit);
    EXPECT_TRUE (keyB->lit);

    editor.getHeaderKey ("A")->onClick();
    EXPECT_TRUE (keyA->lit);

    // A>B on A copies A into the stored B.
    auto* mix = f.processor.valueTreeState.getParameter ("mix");
    mix->beginChangeGesture();
    mix->setValueNotifyingHost (0.8f);
    mix->endChangeGesture();
    editor.refreshHeader();
    EXPECT_TRUE (editor.getHeaderKey ("Undo")->isEnabled());

    editor.getHeaderKey ("A>B")->onClick();
    EXPECT_NEAR (f.processor.getStoredCompareSlot().values[5], 0.8f, 1.0e-6);

    editor.getHeaderKey ("Undo")->onClick();
    EXPECT_TRUE (editor.getHeaderKey ("Redo")->isEnabled());

    // Redo goes dark as soon as anything changes after the undo.
    mix->setValueNotifyingHost (0.1f);
    editor.refreshHeader();
    EXPECT_FALSE (editor.getHeaderKey ("Redo")->isEnabled());

    editor.getHeaderKey ("Redo")->onClick();
    EXPECT_NEAR (mix->getValue(), 0.1f, 1.0e-6);
}

TEST (EditorHeader, PreviousAndNextWrapInDisplayOrder)
{
    EditorFixture f;
    auto& editor = *f.editor;
    const auto& order = mfrv::getFactoryPresetOrder();
    ASSERT_FALSE (order.empty());

    f.processor.setCurrentProgram (order.back());
    editor.getHeaderKey ("Next preset")->onClick();
    EXPECT_EQ (f.processor.getCurrentProgram(), order.front());
    EXPECT_EQ (editor.getPresetField().name, f.processor.getProgramName (order.front()));
    EXPECT_EQ (editor.getPresetField().kind, "FACTORY");

    editor.getHeaderKey ("Previous preset")->onClick();
    EXPECT_EQ (f.processor.getCurrentProgram(), order.back());

    editor.stepPreset (1);
    editor.stepPreset (1);
    EXPECT_EQ (f.processor.getCurrentProgram(), order[1]);

    // With a user preset loaded: next is the first, previous the last.
    f.processor.setUserPresetName ("Mine");
    editor.refreshHeader();
    EXPECT_EQ (editor.getPresetField().kind, "USER");
    EXPECT_EQ (editor.getPresetField().name, "Mine");
    editor.stepPreset (-1);
    EXPECT_EQ (f.processor.getCurrentProgram(), order.back());
    f.processor.setUserPresetName ("Mine");
    editor.stepPreset (1);
    EXPECT_EQ (f.processor.getCurrentProgram(), order.front());
    EXPECT_TRUE (f.processor.getUserPresetName().isEmpty());
}

TEST (EditorHeader, KeysOpenTheirMenusDialogsAndPages)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& platform = f.platform;

    editor.getHeaderKey ("Menu")->onClick();
    ASSERT_EQ (platform.menus.size(), 1u);
    EXPECT_NE (findEntry (readMenu (platform.menus[0].menu), "Reset to default"), nullptr);
    EXPECT_EQ (platform.menus[0].options.getTargetScreenArea(), editor.getHeaderKey ("Menu")->getScreenBounds());
    EXPECT_EQ (platform.menus[0].options.getParentComponent(), &editor);
    EXPECT_EQ (platform.menus[0].options.getStandardItemHeight(), 28);

    editor.getPresetField().onClick();
    ASSERT_EQ (platform.menus.size(), 2u);
    EXPECT_EQ (findEntry (readMenu (platform.menus[1].menu), "Reset to default"), nullptr);
    EXPECT_EQ (platform.menus[1].options.getTargetScreenArea(), editor.getPresetField().getScreenBounds());

    // Menus are drawn at the window's scale (within 0.75..1.5).
    editor.setSize (1920, 1200);
    editor.getHeaderKey ("Settings")->onClick();
    ASSERT_EQ (platform.menus.size(), 3u);
    EXPECT_NE (findEntry (readMenu (platform.menus[2].menu), "Window size"), nullptr);
    EXPECT_EQ (platform.menus[2].options.getStandardItemHeight(), 42);

    // A menu answered after the window is gone does nothing.
    editor.getHeaderKey ("Save")->onClick();
    ASSERT_EQ (platform.choosers.size(), 1u);
    EXPECT_EQ (platform.choosers[0].request.title, "Save preset");

    editor.getHeaderKey ("Help")->onClick();
    ASSERT_EQ (platform.pages.size(), 1u);
    EXPECT_EQ (platform.pages[0], "https://tessaly.example/halvorn-manual");

    auto late = platform.menus[0].onResult;
    f.editor.reset();
    late (VantelEditor::resetToDefaultId);
}

TEST (EditorHeader, TheManualLiesAtItsOwnPathOnTheHomePagesSite)
{
    // The home page setting may name any page of the maker's site.
    const std::pair<const char*, const char*> cases[] {
        { "https://tessaly.example", "https://tessaly.example/halvorn-manual" },
        { "https://tessaly.example/", "https://tessaly.example/halvorn-manual" },
        { "https://tessaly.example/products/halvorn/", "https://tessaly.example/halvorn-manual" },
        { "https://tessaly.example/?from=plugin", "https://tessaly.example/halvorn-manual" },
        { "https://tessaly.example#top", "https://tessaly.example/halvorn-manual" },
        { "https://www.tessaly.example:443/en", "https://www.tessaly.example:443/halvorn-manual" },
    };

    for (const auto& [home, manual] : cases)
        EXPECT_EQ (VantelEditor::manualPage (home).toString (true), manual) << home;
}

TEST (EditorHeader, TheManualAndThePresetsFolderSayWhenTheyDidNotOpen)
{
    EditorFixture f;
    f.platform.opens = false;

    f.editor->getHeaderKey ("Help")->onClick();
    ASSERT_EQ (f.platform.alerts.size(), 1u);
    EXPECT_EQ (f.platform.alerts[0].request.title, "The manual didn't open");
    EXPECT_TRUE (f.platform.alerts[0].request.message.contains ("/halvorn-manual"));

    f.editor->handlePresetMenuResult (VantelEditor::openPresetsFolderId);
    ASSERT_EQ (f.platform.alerts.size(), 2u);
    EXPECT_EQ (f.platform.alerts[1].request.title, "The presets folder didn't open");
    EXPECT_TRUE (f.platform.alerts[1].request.message.contains (mfrv::getPresetsFolder().getFullPathName()));

    // Opened: nothing to say.
    f.platform.opens = true;
    f.editor->getHeaderKey ("Help")->onClick();
    f.editor->handlePresetMenuResult (VantelEditor::openPresetsFolderId);
    EXPECT_EQ (f.platform.alerts.size(), 2u);
}

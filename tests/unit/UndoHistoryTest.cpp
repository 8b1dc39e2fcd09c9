/*
 * Runs short scripts of edits against a processor and checks what its undo history makes of them.
 * An edit is a Step, a function that takes the processor, so a table row can chain several and the
 * loop plays them in order before reading back the values, the preset tag and the undo and redo
 * flags. Steps that wrap a change in a gesture are expected to be recorded, while a bare value
 * change moves just the live state. The later tests look closer at the stacks, their depth, the
 * equality of snapshots, the preset tag, the thread rule and the revision number.
 */
#include "processor/MFRVProcessor.h"
#include "processor/UndoHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

namespace
{
    using Step = std::function<void (MFRVProcessor&)>;

    // Gives the value in the parameter's own units, not the 0 to 1 form hosts use. The id must
    // exist, because an unknown one yields a null pointer here.
    float raw (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    /** A knob drag or key press: one gesture around the change. */
    Step drag (const char* id, float value)
    {
        // The step keeps the id as a bare pointer, so it has to be a string literal or something
        // else that outlives the step.
        return [id, value] (MFRVProcessor& p)
        {
            auto* param = p.valueTreeState.getParameter (id);
            param->beginChangeGesture();
            // Hosts set parameters in the 0 to 1 form, so the value in the parameter's own units
            // is converted first. It has to change between the two gesture calls to count as a
            // drag.
            param->setValueNotifyingHost (param->convertTo0to1 (value));
            param->endChangeGesture();
        };
    }

    /** A click that does not move the value. */
    Step click (const char* id)
    {
        return [id] (MFRVProcessor& p)
        {
            auto* param = p.valueTreeState.getParameter (id);
            param->beginChangeGesture();
            param->endChangeGesture();
        };
    }

    /** Host automation or a MIDI value: no gesture. */
    Step automate (const char* id, float value)
    {
        return [id, value] (MFRVProcessor& p)
        {
            auto* param = p.valueTreeState.getParameter (id);
            // Without a gesture the history gets no entry of its own: after a drag to 0.7 and
            // automation to 0.9, a single undo lands on 0.35, the value before the drag.
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        };
    }

    Step program (int index)  { return [index] (MFRVProcessor& p) { p.setCurrentProgram (index); }; }
    // Slot 0 is A, which is live on a new processor, and slot 1 is B.
    Step slot (int s)         { return [s] (MFRVProcessor& p) { p.selectCompareSlot (s); }; }

    const Step undo           = [] (MFRVProcessor& p) { p.undoHistory.undo(); };
    const Step redo           = [] (MFRVProcessor& p) { p.undoHistory.redo(); };
    const Step reset          = [] (MFRVProcessor& p) { p.resetToDefault(); };
    const Step copyAToB       = [] (MFRVProcessor& p) { p.copyAToB(); };

    /** Loads a user preset named Pad that sets mix to 0.9 (everything else default). */
    const Step loadPad = [] (MFRVProcessor& p)
    {
        // Parameters the preset does not mention go to their defaults, so a size dragged to 0.8
        // earlier does not survive the load.
        const auto xml = juce::parseXML (R"(<MoonfoldSpace><PARAM id="mix" value="0.9"/></MoonfoldSpace>)");
        // A failed assertion leaves just this lambda. The steps after it in the row still run.
        ASSERT_TRUE (p.applyPresetXml (*xml, "Pad"));
    };

    /** The host saves the session and restores it into the same instance. */
    const Step restoreSession = [] (MFRVProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // Expected values once the last step has run, in the parameters' own units.
        float mix, size;
        const char* tag;
        bool canUndo, canRedo;
    };
} // namespace

TEST (UndoHistory, SequencesOfEditsUndoAndRedo)
{
    // A new processor has mix 0.35, size 0.5 and the tag program:0. In the row with a drag and a
    // click, the drag stores the state with size 0.5 and the click stores the one with size 0.8,
    // which equals the live state. Undo passes over that entry and lands on 0.5, leaving nothing
    // more to undo.
    const Case cases[] = {
        { "fresh: nothing to undo or redo", { undo, redo }, 0.35f, 0.5f, "program:0", false, false },
        { "drag then undo", { drag ("mix", 0.7f), undo }, 0.35f, 0.5f, "program:0", false, true },
        { "drag, undo, redo", { drag ("mix", 0.7f), undo, redo }, 0.7f, 0.5f, "program:0", true, false },
        { "clicks without moving make no undoable step", { click ("mix"), click ("mix"), click ("mix"), undo },
          0.35f, 0.5f, "program:0", false, false },
        { "undo skips an entry equal to the live state",
          { drag ("size", 0.8f), click ("mix"), undo }, 0.35f, 0.5f, "program:0", false, true },
        { "a click after undo keeps redo", { drag ("mix", 0.7f), undo, click ("mix") }, 0.35f, 0.5f, "program:0", false, true },
        { "moving after undo drops redo", { drag ("mix", 0.7f), undo, drag ("mix", 0.2f), redo },
          0.2f, 0.5f, "program:0", true, false },
        { "automation moves the live state only", { drag ("mix", 0.7f), automate ("mix", 0.9f), undo },
          0.35f, 0.5f, "program:0", false, true },
        { "redo brings back the automated value it left", { drag ("mix", 0.7f), automate ("mix", 0.9f), undo, redo },
          0.9f, 0.5f, "program:0", true, false },
        { "program change is one step with its tag", { drag ("size", 0.8f), program (1), undo },
          0.35f, 0.8f, "program:0", true, true },
        { "undo across a program change brings the user preset back", { loadPad, program (3), undo },
          0.9f, 0.5f, "user:Pad", true, true },
        { "a preset load is one step", { drag ("size", 0.8f), loadPad, undo }, 0.35f, 0.8f, "program:0", true, true },
        { "a preset load sets the tag", { loadPad }, 0.9f, 0.5f, "user:Pad", true, false },
        { "reset to default is one step", { program (1), reset, undo }, 1.0f, 0.79f, "program:1", true, true },
        { "each slot keeps its own history",
          { slot (1), drag ("mix", 0.6f), slot (0) }, 0.35f, 0.5f, "program:0", false, false },
        { "the slot's history comes back with it",
          { slot (1), drag ("mix", 0.6f), slot (0), slot (1) }, 0.6f, 0.5f, "program:0", true, false },
        { "undo in B after switching back and forth",
          { slot (1), drag ("mix", 0.6f), slot (0), slot (1), undo }, 0.35f, 0.5f, "program:0", false, true },
        { "switching slots is not itself a step",
          { drag ("mix", 0.6f), slot (1), drag ("size", 0.9f), slot (0), undo }, 0.35f, 0.5f, "program:0", false, true },
        { "copy A over a live B is undoable in B",
          { slot (1), drag ("mix", 0.6f), copyAToB }, 0.35f, 0.5f, "program:0", true, false },
        { "undo of the copy in B", { slot (1), drag ("mix", 0.6f), copyAToB, undo }, 0.6f, 0.5f, "program:0", true, true },
        { "copy into a stored B leaves A and its history alone",
          { slot (1), drag ("mix", 0.6f), slot (0), drag ("size", 0.2f), copyAToB }, 0.35f, 0.2f, "program:0", true, false },
        { "the stored B shows A and undoes to its own values",
          { slot (1), drag ("mix", 0.6f), slot (0), drag ("size", 0.2f), copyAToB, slot (1), undo },
          0.6f, 0.5f, "program:0", true, true },
        { "restoring a session empties the live history",
          { drag ("mix", 0.6f), drag ("size", 0.2f), undo, restoreSession }, 0.6f, 0.5f, "program:0", false, false },
        { "restoring a session empties the stored slot's history too",
          { slot (1), drag ("mix", 0.6f), slot (0), restoreSession, slot (1), undo }, 0.6f, 0.5f, "program:0", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each row, so that no history or slot content carries over.
        MFRVProcessor p;

        for (const auto& step : c.steps)
            step (p);

        // The values went to the 0 to 1 form and back, which can cost a rounding step, hence the
        // tolerance.
        EXPECT_NEAR (raw (p, "mix"), c.mix, 1.0e-6f);
        EXPECT_NEAR (raw (p, "size"), c.size, 1.0e-6f);
        EXPECT_EQ (p.getPresetTag(), c.tag);
        EXPECT_EQ (p.undoHistory.canUndo(), c.canUndo);
        EXPECT_EQ (p.undoHistory.canRedo(), c.canRedo);
    }
}

TEST (UndoHistory, UndoRestoresInsideGesturesSoHostsRecordIt)
{
    struct GestureCounter final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        // Both counters are plain ints, so the conditional yields the counter itself and the
        // increment changes the chosen one.
        void parameterGestureChanged (int, bool starting) override  { (starting ? begins : ends)++; }
        int begins = 0, ends = 0;
    };

    MFRVProcessor p;
    // Done before the listener is attached, so the drag's own gesture is not counted.
    drag ("mix", 0.7f) (p);

    GestureCounter counter;
    auto* mix = p.valueTreeState.getParameter ("mix");
    mix->addListener (&counter);
    p.undoHistory.undo();
    // The counter dies before the processor at the end of the test, so it has to be detached
    // first.
    mix->removeListener (&counter);

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (p.undoHistory.getStacks().redo.size(), 1u);   // restoring records nothing
}

TEST (UndoHistory, DepthIsLimitedTo128Entries)
{
    MFRVProcessor p;

    // A gesture stores the state before it, so the entries hold 0.35, then 1/200, 2/200 and so on
    // up to 129/200. Of these 130 the newest 128 stay.
    for (int i = 0; i < 130; ++i)
        drag ("mix", static_cast<float> (i + 1) / 200.0f) (p);

    const auto stacks = p.undoHistory.getStacks();
    // Stops here on a wrong size, since front() of an empty stack is undefined. In a snapshot's
    // values, index 5 is mix.
    ASSERT_EQ (stacks.undo.size(), 128u);

    // The two oldest (mix 0.35 and 1/200) are gone; the oldest left holds 2/200.
    EXPECT_FLOAT_EQ (stacks.undo.front().values[5], 2.0f / 200.0f);
}

TEST (UndoHistory, SnapshotEqualityComparesCountValuesAndTag)
{
    using Snapshot = mfrv::UndoHistory::Snapshot;
    const Snapshot a { { 0.5f, 0.25f }, "program:0" };

    // The inner parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE (a == (Snapshot { { 0.5f, 0.25f }, "program:0" }));
    EXPECT_TRUE (a != (Snapshot { { 0.5f, 0.25f }, "Program:0" }));
    EXPECT_TRUE (a != (Snapshot { { 0.5f }, "program:0" }));
    EXPECT_TRUE (a != (Snapshot { { 0.5f, 0.26f }, "program:0" }));

    const Snapshot withNan { { std::numeric_limits<float>::quiet_NaN() }, "" };
    // NaN differs from itself, so this holds as long as the values are compared as floats, with no
    // shortcut for the same object or the same bytes.
    EXPECT_FALSE (withNan == withNan);
}

TEST (UndoHistory, TagsSelectTheProgramOrThePresetName)
{
    struct Case
    {
        const char* tag;
        int program;
        const char* name;
    };

    // A program tag sets the number and empties the name, and a number out of range or unreadable
    // gives program 0. A user tag keeps program 7 and takes what follows the first prefix, even if
    // that contains the prefix again. Other tags, including one in the wrong case, change nothing.
    const Case cases[] = {
        { "program:4", 4, "" }, { "program:12", 0, "" }, { "program:-2", 0, "" }, { "program:x", 0, "" },
        { "user:Pad user:2", 7, "Pad user:2" }, { "User:Pad", 7, "Old" }, { "", 7, "Old" },
    };

    for (const auto& c : cases)
    {
        MFRVProcessor p;
        // Start values that differ from the program tags' results, so a field left alone can be
        // told from one that was reset.
        p.currentProgram = 7;
        p.setUserPresetName ("Old");
        p.setPresetTag (c.tag);

        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.tag;
        EXPECT_EQ (p.getUserPresetName(), c.name) << c.tag;
    }
}

TEST (UndoHistory, GesturesOffTheMessageThreadRecordNothing)
{
    MFRVProcessor p;
    std::thread other ([&p] { drag ("mix", 0.7f) (p); });
    // Joining first means the stacks are read after the other thread's gesture has ended.
    other.join();

    EXPECT_TRUE (p.undoHistory.getStacks().undo.empty());
}

TEST (UndoHistory, RevisionMovesWheneverTheNewestStepChanges)
{
    // The rows run on one processor in this order and build on each other: the second click
    // records nothing because the first one already stored the live state.
    const struct { const char* name; Step step; bool moves; } cases[] = {
        { "a drag", drag ("mix", 0.7f), true },
        { "a click after it records the live state", click ("mix"), true },
        { "a second click records nothing new", click ("mix"), false },
        { "automation", automate ("size", 0.2f), false },
        { "undo", undo, true },
        { "redo", redo, true },
        { "undo with nothing to undo", [] (MFRVProcessor& p) { p.undoHistory.clear(); p.undoHistory.undo(); }, true },
        { "a program change", program (3), true },
        { "selecting the other slot", slot (1), true },
        { "a session restore", restoreSession, true },
    };

    MFRVProcessor p;
    drag ("size", 0.6f) (p);
    drag ("size", 0.65f) (p);
    // Leaves size at 0.6 with one step to undo and one to redo, so the first drag starts with both
    // stacks filled.
    undo (p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = p.undoHistory.getRevision();
        c.step (p);
        // Asks whether the number changed, not by how much or in which direction.
        EXPECT_EQ (p.undoHistory.getRevision() != before, c.moves);
    }
}

/*
 * Runs the processor through its factory programs and checks what each change leaves behind:
 * parameter values, names and tags, messages to the host and undo steps. Expected values come from
 * one table of defaults with a program's differences laid over it, in the parameters' own units,
 * and the helpers that read and write parameters use the same units. A listener counts host
 * messages only while it is in scope, so it is created just before the change it should observe.
 * Each test makes its own processor, so none depends on another's state.
 */
#include "processor/FactoryPresets.h"
#include "processor/MFRVProcessor.h"
#include "parameters/ParameterMappings.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace
{
    using Values = std::map<juce::String, float>;

    // Values in the parameters' own units. Bypass and freeze are left out because programs must
    // not touch them. This is also the complete expectation for Init.
    const Values defaults { { "size", 0.5f }, { "decay", 0.4f }, { "drift", 0.5f }, { "shimmer", 0.0f },
                            { "tone", 0.5f }, { "mix", 0.35f }, { "duck", 0.75f }, { "sync", 1.0f },
                            { "input", 0.0f }, { "output", 0.0f } };

    // Lays the changes over a copy of the defaults, so the result still lists every parameter in
    // that table. With drift 0 alone, the other nine keep their default and are checked too.
    Values with (Values changes)
    {
        auto v = defaults;
        for (const auto& [id, value] : changes)
            v[id] = value;
        return v;
    }

    // Reads the value in the parameter's own units, not the normalised one. The id must exist, as
    // the pointer is not checked.
    float raw (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    // Converts to the normalised range first, as setValueNotifyingHost expects 0 to 1. No gesture
    // is opened, unlike a change made by a control.
    void setRaw (MFRVProcessor& p, const char* id, float value)
    {
        auto* param = p.valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** Counts what the host would hear: value changes and gesture starts. */
    struct HostCounter final : juce::AudioProcessorListener
    {
        // Listens from construction to destruction, so it must not outlive the processor it refers
        // to.
        explicit HostCounter (juce::AudioProcessor& p) : processor (p)  { processor.addListener (this); }
        ~HostCounter() override                                        { processor.removeListener (this); }

        // Keeps the parameter indices in order of arrival, so a test can tell which parameters
        // moved and not just how many.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override  { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override   { ++gestures; }

        juce::AudioProcessor& processor;
        std::vector<int> changed;
        int gestures = 0;
    };
} // namespace

TEST (FactoryPresets, EachProgramSetsItsValuesAndDefaultsElsewhereButKeepsBypassAndFreeze)
{
    const auto padDecay = mfrv::secondsToDecay (mfrv::decayTimeForFeedback (0.79f, 0.4f));
    const auto bloomDecay = mfrv::secondsToDecay (mfrv::decayTimeForFeedback (0.5f, 0.5f));
    const auto throwDecay = mfrv::secondsToDecay (4.5f);
    const auto washDecay = mfrv::secondsToDecay (3.5f);

    // Pins the mapping functions to fixed numbers. The table below uses their results, so without
    // these lines a changed mapping would shift the expected values unnoticed.
    EXPECT_NEAR (padDecay, 0.6991f, 2.0e-4f);
    EXPECT_NEAR (bloomDecay, 0.5373f, 2.0e-4f);
    EXPECT_NEAR (throwDecay, 0.2372f, 2.0e-4f);
    EXPECT_NEAR (washDecay, 0.1637f, 2.0e-4f);

    struct Case
    {
        const char* name;
        Values values;
    };

    // The position in this table is the program number, so the entries must stay in the order of
    // the factory presets.
    const Case cases[] = {
        { "Init", defaults },
        { "Space / Ambient Pad", with ({ { "size", 0.79f }, { "decay", padDecay }, { "mix", 1.0f }, { "tone", 1.0f },
                                         { "duck", 0.0f }, { "output", 3.3f } }) },
        { "Space / Short Bloom", with ({ { "decay", bloomDecay }, { "mix", 0.5f }, { "tone", 1.0f }, { "duck", 0.0f },
                                         { "output", -2.7f } }) },
        { "Space / Still Air", with ({ { "drift", 0.0f } }) },
        { "Vocal / Ad-Lib Throw", with ({ { "decay", throwDecay }, { "duck", 0.5f } }) },
        { "Vocal / Ducked Send", with ({ { "decay", throwDecay }, { "duck", 0.5f }, { "mix", 1.0f }, { "output", 4.0f } }) },
        { "Vocal / Short Wash", with ({ { "decay", washDecay }, { "sync", 0.0f }, { "duck", 0.0f }, { "output", -1.5f } }) },
        { "Shimmer / Octave Halo", with ({ { "shimmer", 0.5f }, { "decay", 0.6f }, { "duck", 0.0f }, { "output", -1.6f } }) },
        { "Shimmer / Full Shimmer", with ({ { "shimmer", 1.0f }, { "decay", 0.6f }, { "duck", 0.0f }, { "output", -1.5f } }) },
        { "Shimmer / Background Pad", with ({ { "shimmer", 1.0f }, { "decay", 0.6f }, { "mix", 1.0f }, { "duck", 0.0f },
                                              { "output", -1.1f } }) },
    };

    MFRVProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 10);

    for (int index = 0; index < 10; ++index)
    {
        const auto& expected = cases[index];
        SCOPED_TRACE (expected.name);

        // Start every program from an unusual state, with bypass and freeze on.
        for (const auto* id : mfrv::kParameterIdsInOrder)
            setRaw (p, id, juce::String (id) == "input" || juce::String (id) == "output" ? -7.0f : 0.93f);
        // Set after the loop so that nothing in it can overwrite these two.
        setRaw (p, "bypass", 1.0f);
        setRaw (p, "freeze", 1.0f);
        p.setUserPresetName ("Pad");

        p.setCurrentProgram (index);

        EXPECT_EQ (p.getProgramName (index), expected.name);
        EXPECT_EQ (p.getCurrentProgram(), index);
        // A program replaces the user preset: the name set above is cleared and the tag names the
        // program, for example "program:4".
        EXPECT_EQ (p.getUserPresetName(), "");
        EXPECT_EQ (p.getPresetTag(), "program:" + juce::String (index));
        EXPECT_EQ (raw (p, "bypass"), 1.0f);
        EXPECT_EQ (raw (p, "freeze"), 1.0f);

        for (const auto& [id, value] : expected.values)
            EXPECT_NEAR (raw (p, id.toRawUTF8()), value, 1.0e-6f) << id;
    }
}

TEST (FactoryPresets, ProgramNamesCategoriesAndDisplayOrder)
{
    MFRVProcessor p;
    EXPECT_EQ (p.getProgramName (10), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    // The category is the part of the name before the slash. Init has none, so its category is
    // empty.
    EXPECT_EQ (mfrv::getFactoryPresets()[0].getCategory(), "");
    EXPECT_EQ (mfrv::getFactoryPresets()[4].getCategory(), "Vocal");
    EXPECT_EQ (mfrv::getFactoryPresetOrder(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // Compares addresses: both calls must return the same table, not a fresh copy.
    EXPECT_EQ (&mfrv::getFactoryPresets(), &mfrv::getFactoryPresets());
}

TEST (FactoryPresets, DecayTextsOfThePresets)
{
    // Program 3 is left out because it keeps the default decay shown for 0, and 5 because it
    // shares its decay with 4.
    const std::pair<int, const char*> cases[] = { { 1, "22 s" }, { 2, "13 s" }, { 4, "4.5 s" }, { 6, "3.5 s" },
                                                  { 7, "16 s" }, { 8, "16 s" }, { 9, "16 s" }, { 0, "7.8 s" } };
    MFRVProcessor p;

    for (const auto& [index, text] : cases)
    {
        p.setCurrentProgram (index);
        auto* decay = p.valueTreeState.getParameter ("decay");
        // getText takes the normalised value, which is what getValue returns, so raw() would be
        // the wrong source here.
        EXPECT_EQ (decay->getText (decay->getValue(), 0), text) << index;
    }
}

TEST (FactoryPresets, OnlyParametersThatMoveReachTheHost)
{
    MFRVProcessor p;

    {
        HostCounter host (p);
        p.setCurrentProgram (0);   // already at every default
        EXPECT_TRUE (host.changed.empty());
        EXPECT_EQ (host.gestures, 0);
    }

    {
        HostCounter host (p);
        p.setCurrentProgram (3);   // only drift moves
        // Index 2 is drift. Sending all ten values would make the host record changes that never
        // happened.
        EXPECT_EQ (host.changed, std::vector<int> { 2 });
        EXPECT_EQ (host.gestures, 1);
    }

    {
        // Within 1e-7 of the target counts as there.
        auto* size = p.valueTreeState.getParameter ("size");
        // The nearest float is about 6e-8 above 0.5, so size differs but stays inside the margin.
        // It is set before the counter exists and is not counted itself.
        size->setValueNotifyingHost (0.5f + 5.0e-8f);
        HostCounter host (p);
        p.setCurrentProgram (0);
        // Drift returns from 0 to 0.5 and is reported; the tiny offset in size is not.
        EXPECT_EQ (host.changed, std::vector<int> { 2 });
    }
}

TEST (FactoryPresets, OutOfRangeProgramsChangeNothing)
{
    MFRVProcessor p;
    p.setCurrentProgram (1);

    // 10 is the first index past the last program, -1 the first below the range.
    for (const auto index : { 10, -1, 1000 })
    {
        HostCounter host (p);
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 1);
        EXPECT_TRUE (host.changed.empty());
    }

    // Rejected indices must not add empty undo steps either.
    EXPECT_EQ (p.undoHistory.getStacks().undo.size(), 1u);   // only the change to program 1
}

TEST (FactoryPresets, StillAirAfterAmbientPadBringsTheOthersBackToDefaults)
{
    MFRVProcessor p;
    p.setCurrentProgram (1);
    p.setCurrentProgram (3);

    // Ambient Pad moved size, decay, mix, tone, duck and output. All must be back at default,
    // since a program sets its unlisted values as well.
    for (const auto& [id, value] : with ({ { "drift", 0.0f } }))
        EXPECT_NEAR (raw (p, id.toRawUTF8()), value, 1.0e-6f) << id;
}

TEST (FactoryPresets, ResetToDefaultIsOneUndoStep)
{
    MFRVProcessor p;
    p.setCurrentProgram (7);
    setRaw (p, "bypass", 1.0f);
    p.resetToDefault();

    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (raw (p, "shimmer"), 0.0f);
    EXPECT_EQ (raw (p, "bypass"), 1.0f);

    // A single undo must restore both the values and the current program, so the two cannot drift
    // apart.
    p.undoHistory.undo();
    EXPECT_EQ (raw (p, "shimmer"), 0.5f);
    EXPECT_EQ (p.getCurrentProgram(), 7);

    // A user preset's name comes back with its tag.
    p.setUserPresetName ("Pad");
    // The reset clears the user preset's name, and the undo has to bring it back along with the
    // values.
    p.resetToDefault();
    EXPECT_EQ (p.getUserPresetName(), "");
    p.undoHistory.undo();
    EXPECT_EQ (p.getUserPresetName(), "Pad");
}

TEST (FactoryPresets, ProgramChangeFromAHostThreadAppliesWithoutAnUndoStep)
{
    MFRVProcessor p;
    std::thread host ([&p] { p.setCurrentProgram (8); });
    // Joining first ensures the program change has finished before its results are read on this
    // thread.
    host.join();

    EXPECT_EQ (p.getCurrentProgram(), 8);
    EXPECT_EQ (raw (p, "shimmer"), 1.0f);
    // The same call made on the test's own thread leaves one undo step; from this other thread the
    // values change but the history stays empty.
    EXPECT_TRUE (p.undoHistory.getStacks().undo.empty());
    EXPECT_FALSE (p.undoHistory.canUndo());
}

/*
 * Checks how MFRVProcessor swaps its live settings with one stored slot, copies one slot to the
 * other, and carries both through a saved session. Edits go in as whole change gestures, and
 * results are read back from the raw parameter values, the stored slot and the undo stacks.
 * Session tests move state as a binary block, decoded to XML for inspection or built from
 * hand-written XML. The last test saves and restores on a second thread while the first one edits.
 */
#include "processor/MFRVProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // The result is in the parameter's own units, not normalised. The id must name an existing
    // parameter, because the pointer is dereferenced directly.
    float raw (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    // Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
    // expects 0 to 1. The begin and end calls make it one complete gesture.
    void drag (MFRVProcessor& p, const char* id, float value)
    {
        auto* param = p.valueTreeState.getParameter (id);
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        param->endChangeGesture();
    }

    juce::MemoryBlock saveState (MFRVProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restoreState (MFRVProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // Gives null when the block does not hold JUCE's binary XML, so callers assert on the result
    // before using it.
    std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }

    /** A session whose parameters are all default, with the given COMPARE text. */
    juce::MemoryBlock sessionWithCompare (const juce::String& compareXml)
    {
        const auto xml = juce::parseXML ("<MoonfoldSpace program=\"0\">" + compareXml + "</MoonfoldSpace>");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // Registers itself for its lifetime, so it must be declared after the processor it watches and
    // be destroyed first.
    struct HostCounter final : juce::AudioProcessorListener
    {
        explicit HostCounter (juce::AudioProcessor& p) : processor (p)  { processor.addListener (this); }
        ~HostCounter() override                                        { processor.removeListener (this); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override  { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        int changes = 0;
    };
} // namespace

TEST (CompareSlots, FirstSwitchCopiesTheLiveStateAndSlotsKeepTheirValues)
{
    MFRVProcessor p;
    const auto a = p.undoHistory.capture();

    {
        // Slot 1 has never been set, so the switch copies the live values into it and no parameter
        // changes for the host to hear about.
        HostCounter host (p);
        p.selectCompareSlot (1);
        EXPECT_EQ (host.changes, 0);
    }

    EXPECT_EQ (p.activeCompareSlot.load(), 1);
    EXPECT_TRUE (p.getStoredCompareSlot() == a);

    // This edit belongs to slot 1 alone. Back in slot 0, mix reads its default 0.35 again, and
    // there is no step to undo there.
    drag (p, "mix", 0.6f);
    p.selectCompareSlot (0);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.35f);
    EXPECT_FALSE (p.undoHistory.canUndo());

    p.selectCompareSlot (1);
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.6f);
}

TEST (CompareSlots, SelectingTheLiveSlotOrAnUnknownOneDoesNothing)
{
    MFRVProcessor p;

    // 0 is already live, while 2 and -1 lie outside the pair. The store stays empty because no
    // switch has happened yet.
    for (const auto s : { 0, 2, -1 })
    {
        p.selectCompareSlot (s);
        EXPECT_EQ (p.activeCompareSlot.load(), 0) << s;
        EXPECT_TRUE (p.getStoredCompareSlot().isEmpty()) << s;
        EXPECT_TRUE (p.undoHistory.getStacks().undo.empty()) << s;
    }
}

TEST (CompareSlots, SlotsCarryTheirPresetNames)
{
    MFRVProcessor p;
    // Slot 1 starts as a copy, so both slots hold program 3 until slot 1 alone is named Pad.
    p.setCurrentProgram (3);
    p.selectCompareSlot (1);
    p.setUserPresetName ("Pad");
    p.selectCompareSlot (0);
    EXPECT_EQ (p.getUserPresetName(), "");
    EXPECT_EQ (p.getCurrentProgram(), 3);

    p.selectCompareSlot (1);
    EXPECT_EQ (p.getUserPresetName(), "Pad");
}

TEST (CompareSlots, CopyIntoALiveBWhenAIsEqualRecordsNothing)
{
    MFRVProcessor p;
    // B is live and still equals A, so overwriting it changes nothing and must not leave an undo
    // step.
    p.selectCompareSlot (1);
    p.copyAToB();

    EXPECT_TRUE (p.undoHistory.getStacks().undo.empty());
    EXPECT_FLOAT_EQ (raw (p, "mix"), 0.35f);
}

TEST (CompareSlots, CopyWhenBIsStoredCopiesWithoutTouchingA)
{
    MFRVProcessor p;
    drag (p, "size", 0.9f);
    // Attached after the drag, so only changes caused by the copy are counted.
    HostCounter host (p);
    p.copyAToB();   // B was never set: it becomes A, nothing to undo in B

    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (p.activeCompareSlot.load(), 0);
    EXPECT_TRUE (p.getStoredCompareSlot() == p.undoHistory.capture());

    p.selectCompareSlot (1);
    EXPECT_FLOAT_EQ (raw (p, "size"), 0.9f);
    // The size drag was made in A, so its undo step does not follow the copied value into B.
    EXPECT_FALSE (p.undoHistory.canUndo());
}

TEST (CompareSlots, SessionRoundTripKeepsTheLiveSlotAndTheStoredOne)
{
    MFRVProcessor source;
    source.setCurrentProgram (1);
    source.setUserPresetName ("Pad");
    source.selectCompareSlot (1);      // B starts as a copy of A
    source.setCurrentProgram (7);      // B is now "Shimmer / Octave Halo"

    const auto stored = source.getStoredCompareSlot();
    const auto block = saveState (source);

    const auto xml = stateXml (block);
    ASSERT_NE (xml, nullptr);
    auto* compare = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_TRUE (compare->hasTagName ("COMPARE"));
    EXPECT_EQ (compare->getStringAttribute ("active"), "B");
    auto* other = compare->getChildByName ("OTHER");
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getStringAttribute ("preset"), "user:Pad");
    // One child per parameter, in the order of kParameterIdsInOrder, so child i matches
    // stored.values[i].
    ASSERT_EQ (other->getNumChildElements(), 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (other->getChildElement (i)->getStringAttribute ("id"), mfrv::kParameterIdsInOrder[static_cast<size_t> (i)]);
        // Compared without a tolerance: the value written as text must read back as the identical
        // float.
        EXPECT_EQ (static_cast<float> (other->getChildElement (i)->getDoubleAttribute ("v")), stored.values[static_cast<size_t> (i)]);
    }

    MFRVProcessor restored;
    restoreState (restored, block);

    EXPECT_EQ (restored.activeCompareSlot.load(), 1);
    EXPECT_TRUE (restored.getStoredCompareSlot() == stored);
    EXPECT_EQ (restored.getCurrentProgram(), 7);
    EXPECT_FLOAT_EQ (raw (restored, "shimmer"), 0.5f);

    restored.selectCompareSlot (0);
    EXPECT_EQ (restored.getUserPresetName(), "Pad");
    // 0.79 and 0.0 come from program 1 in A, whereas B's program 7 has shimmer at 0.5, so mixed-up
    // slots would show here.
    EXPECT_FLOAT_EQ (raw (restored, "size"), 0.79f);
    EXPECT_FLOAT_EQ (raw (restored, "shimmer"), 0.0f);
}

TEST (CompareSlots, StoredSlotReadsDefendAgainstBadValues)
{
    struct Case
    {
        // storedSize and storedMix are only checked when storedEmpty is false; the other rows fill
        // them with 0.
        const char* name;
        const char* compare;
        int active;
        bool storedEmpty;
        float storedSize, storedMix;
    };

    const auto defaultMix = 0.35f;
    // Out-of-range numbers are clamped: 1.5 becomes 1 and -3 becomes 0. Text such as "loud" parses
    // as 0, so it gives 0 and not the default. Values that are not finite, or missing, give the
    // default, 0.5 for size. When an id appears twice the first one counts, even without a value,
    // so the later 0.1 is ignored.
    const Case cases[] = {
        { "missing COMPARE", "", 0, true, 0, 0 },
        { "no OTHER, B live", R"(<COMPARE active="B"/>)", 1, true, 0, 0 },
        { "lower-case b selects A", R"(<COMPARE active="b"/>)", 0, true, 0, 0 },
        { "only size, out of range", R"(<COMPARE active="A"><OTHER preset="program:2"><P id="size" v="1.5"/></OTHER></COMPARE>)",
          0, false, 1.0f, defaultMix },
        { "negative and text", R"(<COMPARE><OTHER><P id="size" v="-3"/><P id="mix" v="loud"/></OTHER></COMPARE>)",
          0, false, 0.0f, 0.0f },
        { "not finite gives the default", R"(<COMPARE><OTHER><P id="size" v="nan"/><P id="mix" v="inf"/></OTHER></COMPARE>)",
          0, false, 0.5f, defaultMix },
        { "missing v gives the default", R"(<COMPARE><OTHER><P id="size"/><P id="size" v="0.1"/></OTHER></COMPARE>)",
          0, false, 0.5f, defaultMix },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MFRVProcessor p;
        p.selectCompareSlot (1);   // something to be replaced
        restoreState (p, sessionWithCompare (c.compare));

        // Slot 1 was live with a filled store before the restore, so slot 0 or an empty store here
        // proves the session replaced them.
        EXPECT_EQ (p.activeCompareSlot.load(), c.active);
        const auto stored = p.getStoredCompareSlot();
        EXPECT_EQ (stored.isEmpty(), c.storedEmpty);

        if (! c.storedEmpty)
        {
            ASSERT_EQ (stored.values.size(), 12u);
            // Indices follow the parameter order: 0 is size, 5 is mix and 8 is sync. No case
            // mentions sync, so it shows that absent ids are filled with defaults.
            EXPECT_FLOAT_EQ (stored.values[0], c.storedSize);
            EXPECT_FLOAT_EQ (stored.values[5], c.storedMix);
            EXPECT_FLOAT_EQ (stored.values[8], 1.0f);   // sync's default

            // Switching to the stored slot puts only finite values in range into the parameters.
            p.selectCompareSlot (1 - c.active);
            // getValue is normalised, and a NaN would fail both comparisons.
            for (auto* param : p.getParameters())
                EXPECT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f);
        }
    }
}

TEST (CompareSlots, CompareIsTheLastChildAfterTheMappings)
{
    MFRVProcessor p;
    p.midiLearn.clearAllMappings();   // writes an (empty) mappings element into the tree

    const auto xml = stateXml (saveState (p));
    ASSERT_NE (xml, nullptr);
    const auto n = xml->getNumChildElements();
    // Twelve parameters, the mappings element and COMPARE.
    ASSERT_EQ (n, 14);
    EXPECT_TRUE (xml->getChildElement (n - 2)->hasTagName ("MIDI_MAPPINGS"));
    EXPECT_TRUE (xml->getChildElement (n - 1)->hasTagName ("COMPARE"));
    EXPECT_EQ (xml->getChildElement (n - 1)->getNumChildElements(), 0);   // B never set
}

// The host saves and restores on a thread of its own while the window switches
// slots, learns controllers and undoes. Run under the sanitizers, this finds any
// unguarded shared state.
TEST (CompareSlots, StateCallsFromAHostThreadWhileTheWindowEdits)
{
    MFRVProcessor p;
    p.setCurrentProgram (2);
    // Taken before the thread starts and only read afterwards, so it needs no lock.
    const auto initial = saveState (p);

    std::atomic<bool> stop { false };
    // Captures the locals by reference, so it must be joined before they go out of scope.
    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            if (i % 2 == 0)
                saveState (p);
            else
                restoreState (p, initial);
        }
    });

    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);

    for (int i = 0; i < 300; ++i)
    {
        // The other thread may restore a different live slot at any moment, so the loop checks no
        // values.
        p.selectCompareSlot (i % 2);
        drag (p, "mix", static_cast<float> (i % 10) / 10.0f);
        p.copyAToB();
        p.undoHistory.undo();
        p.midiLearn.startLearn();
        p.midiLearn.processMidi (controller);
        // Called directly because no message loop runs here to fire the timer between hearing the
        // controller and assigning it.
        p.midiLearn.timerCallback();
        p.midiLearn.assignLearnedController (i % 3 == 0 ? "mix" : "size");
        p.setUserPresetName ("Pad " + juce::String (i));
        p.createPresetXml();
        p.getPresetTag();
        if (i % 50 == 0)
            p.midiLearn.clearAllMappings();
    }

    // Must come before the join, since the host loop ends only on this flag.
    stop = true;
    host.join();

    // Which edits survive depends on timing, so only the structure of the saved state is checked.
    const auto xml = stateXml (saveState (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getChildElement (xml->getNumChildElements() - 1)->hasTagName ("COMPARE"));
}

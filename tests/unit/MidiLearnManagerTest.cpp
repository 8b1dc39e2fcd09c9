/*
 * Puts real MFRVProcessor instances through MIDI learn, from a captured controller to a mapping, a
 * parameter move and the saved session. Messages enter through processBlock or directly through
 * processMidi, and the tests see their effect after timerCallback, which most of them call by hand
 * instead of waiting for the message loop. A learning round therefore has a fixed order:
 * startLearn, MIDI in, timerCallback, assignLearnedController. Mappings are checked both in the
 * manager's list and in the MIDI_MAPPINGS child of the processor's state tree.
 */
#include "processor/MFRVProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using Mapping = MidiLearnManager::Mapping;
    using LearnState = MidiLearnManager::LearnState;

    // Returns the normalised 0 to 1 value, not the plain one: output at its +24 dB end reads 1.0
    // here. The ID must exist, because the pointer is used unchecked.
    float value (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getParameter (id)->getValue();
    }

    // Channel comes first here, while a Mapping lists the controller number first: the message {
    // 2, 21, 10 } is learned as { 21, 2, "mix" }.
    juce::MidiBuffer controllers (std::initializer_list<std::array<int, 3>> messages)   // channel, cc, value
    {
        juce::MidiBuffer midi;
        // Rising sample positions keep the messages in the order written, which the tests about
        // the first controller depend on.
        int position = 0;

        for (const auto& m : messages)
            midi.addEvent (juce::MidiMessage::controllerEvent (m[0], m[1], m[2]), position++);

        return midi;
    }

    /** Runs one audio block through the processor with the given MIDI. */
    void processBlock (MFRVProcessor& p, juce::MidiBuffer midi)
    {
        // The MIDI buffer arrives by value because the processor's processBlock takes it by
        // non-const reference, so callers can pass temporaries and their own buffers stay as they
        // were.
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        p.processBlock (audio, midi);
    }

    /** Learns the first controller of the block for a parameter, as the window does. */
    void learn (MFRVProcessor& p, const char* parameterId, const juce::MidiBuffer& midi)
    {
        // The order matters: the timer call turns the seen controller into a capture, and without
        // it the state is still learning and the assignment does nothing.
        p.midiLearn.startLearn();
        p.midiLearn.processMidi (midi);
        p.midiLearn.timerCallback();
        p.midiLearn.assignLearnedController (parameterId);
    }

    juce::MemoryBlock saveState (MFRVProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }
} // namespace

// Two controllers in one block and a third in the next compete; controller 21 on channel 2 wins
// because it came first, not because of its value.
TEST (MidiLearn, CapturesTheFirstControllerOfTheLearningPeriod)
{
    MFRVProcessor p;
    std::vector<LearnState> seen;
    // Records the state at each notification, so the comparison below also fails on a missing,
    // repeated or misplaced callback.
    p.midiLearn.onChange = [&] { seen.push_back (p.midiLearn.getLearnState()); };

    p.midiLearn.startLearn();
    processBlock (p, controllers ({ { 2, 21, 10 }, { 2, 22, 90 } }));
    processBlock (p, controllers ({ { 3, 40, 10 } }));
    EXPECT_EQ (p.midiLearn.getLearnState(), LearnState::learning);   // completes on the timer

    p.midiLearn.timerCallback();
    EXPECT_EQ (p.midiLearn.getLastController(), 21);
    EXPECT_EQ (p.midiLearn.getLastChannel(), 2);

    p.midiLearn.assignLearnedController ("mix");
    EXPECT_EQ (p.midiLearn.getMappings(), (std::vector<Mapping> { { 21, 2, "mix" } }));
    EXPECT_EQ (seen, (std::vector<LearnState> { LearnState::learning, LearnState::captured, LearnState::assigned }));

    // Nothing was applied while learning.
    EXPECT_FLOAT_EQ (value (p, "mix"), 0.35f);

    // -1 is neither a controller nor a channel, so the checks below pass only if findMapping wrote
    // both outputs.
    int cc = -1, ch = -1;
    EXPECT_TRUE (p.midiLearn.findMapping ("mix", cc, ch));
    EXPECT_EQ (cc, 21);
    EXPECT_EQ (ch, 2);
    EXPECT_FALSE (p.midiLearn.findMapping ("tone", cc, ch));
}

TEST (MidiLearn, AssignWithoutACaptureDoesNothing)
{
    MFRVProcessor p;
    p.midiLearn.assignLearnedController ("mix");      // idle
    p.midiLearn.startLearn();
    p.midiLearn.timerCallback();
    p.midiLearn.assignLearnedController ("mix");      // learning, nothing seen
    processBlock (p, controllers ({ { 1, 5, 1 } }));
    p.midiLearn.timerCallback();
    // Controller 5 has been captured by now, so the empty ID is the only thing left that can stop
    // this assignment.
    p.midiLearn.assignLearnedController ("");         // empty ID
    EXPECT_TRUE (p.midiLearn.getMappings().empty());
    // The refused calls must not leave even an empty element in the state tree.
    EXPECT_FALSE (p.valueTreeState.state.getChildWithName ("MIDI_MAPPINGS").isValid());

    p.midiLearn.cancelLearn();
    EXPECT_EQ (p.midiLearn.getLearnState(), LearnState::idle);
}

TEST (MidiLearn, ANewMappingReplacesOnesForTheSameControllerOrParameter)
{
    struct Case
    {
        const char* name;
        // Each entry pairs a parameter ID with the { channel, controller, value } message it is
        // learned from, applied in order.
        std::vector<std::pair<const char*, std::array<int, 3>>> learned;
        std::vector<Mapping> expected;
    };

    // In the last case the list is 1 mix, 2 size, 3 tone before tone is learned again from
    // controller 1. That removes mix, which held the controller, and tone's old entry, keeps size,
    // and appends the new mapping at the end.
    const Case cases[] = {
        { "same controller, other parameter", { { "mix", { 2, 21, 0 } }, { "duck", { 2, 21, 0 } } }, { { 21, 2, "duck" } } },
        { "same parameter, other controller", { { "mix", { 1, 21, 0 } }, { "mix", { 1, 30, 0 } } }, { { 30, 1, "mix" } } },
        { "same number on another channel is another controller",
          { { "mix", { 1, 21, 0 } }, { "duck", { 2, 21, 0 } } }, { { 21, 1, "mix" }, { 21, 2, "duck" } } },
        { "both conflicts at once keep the order of the rest",
          { { "mix", { 1, 1, 0 } }, { "size", { 1, 2, 0 } }, { "tone", { 1, 3, 0 } }, { "tone", { 1, 1, 0 } } },
          { { 2, 1, "size" }, { 1, 1, "tone" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so no mapping carries over from the one before.
        MFRVProcessor p;

        for (const auto& [id, message] : c.learned)
            learn (p, id, controllers ({ message }));

        EXPECT_EQ (p.midiLearn.getMappings(), c.expected);
    }
}

TEST (MidiLearn, MappedControllersMoveTheirParameterOnTheTimer)
{
    MFRVProcessor p;
    learn (p, "mix", controllers ({ { 2, 21, 0 } }));
    learn (p, "bypass", controllers ({ { 16, 119, 0 } }));   // the last learnable controller

    // A controller value becomes value / 127, so 64 gives about 0.504 and only 127 reaches the
    // full 1.0.
    const std::pair<int, float> cases[] = { { 127, 1.0f }, { 0, 0.0f }, { 64, 64.0f / 127.0f } };

    for (const auto& [cc, expected] : cases)
    {
        // The two extra messages match the mapping in number only or in channel only. They come
        // last, so a looser match would leave mix at 99 / 127.
        processBlock (p, controllers ({ { 2, 21, cc }, { 1, 21, 99 }, { 2, 22, 99 } }));
        p.midiLearn.timerCallback();
        EXPECT_FLOAT_EQ (value (p, "mix"), expected) << cc;
    }

    processBlock (p, controllers ({ { 16, 119, 127 } }));
    p.midiLearn.timerCallback();
    // The raw value is in the parameter's own range, where 1.0 means bypass is on.
    EXPECT_EQ (p.valueTreeState.getRawParameterValue ("bypass")->load(), 1.0f);

    // Values without a gesture record no undo step.
    const auto entries = p.undoHistory.getStacks().undo.size();
    // Mix was left at 64 / 127, so 5 is a real change that could have produced an undo step.
    processBlock (p, controllers ({ { 2, 21, 5 } }));
    p.midiLearn.timerCallback();
    EXPECT_EQ (p.undoHistory.getStacks().undo.size(), entries);
}

TEST (MidiLearn, TheTimerRunsOnTheMessageLoop)
{
    MFRVProcessor p;
    learn (p, "tone", controllers ({ { 1, 74, 0 } }));
    processBlock (p, controllers ({ { 1, 74, 127 } }));

    // No timerCallback call follows the second block: the value can arrive only if the manager's
    // own timer fires while this loop runs for 200 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FLOAT_EQ (value (p, "tone"), 1.0f);
}

TEST (MidiLearn, WhileLearningMappedControllersDoNotMove)
{
    MFRVProcessor p;
    learn (p, "tone", controllers ({ { 1, 74, 0 } }));

    p.midiLearn.startLearn();
    // The message comes from the controller already mapped to tone. It is taken as the new
    // capture, and tone keeps its default of 0.5 instead of going to 1.0.
    processBlock (p, controllers ({ { 1, 74, 127 } }));
    p.midiLearn.timerCallback();

    EXPECT_FLOAT_EQ (value (p, "tone"), 0.5f);
    EXPECT_EQ (p.midiLearn.getLearnState(), LearnState::captured);
    p.midiLearn.cancelLearn();
}

TEST (MidiLearn, AFullQueueDropsTheRest)
{
    MFRVProcessor p;
    learn (p, "size", controllers ({ { 1, 1, 0 } }));

    int applied = 0;
    // Counts value notifications, which shows how many queued messages reached the parameter, not
    // just the last value.
    struct Counter final : juce::AudioProcessorParameter::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void parameterValueChanged (int, float) override  { ++count; }
        void parameterGestureChanged (int, bool) override {}
        int& count;
    } counter (applied);

    juce::MidiBuffer midi;
    // More messages than the queue holds, sent without a timer call in between. Neighbouring
    // values differ, so the final value tells which message was the last to get in.
    for (int i = 0; i < 600; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);

    p.midiLearn.processMidi (midi);

    auto* size = p.valueTreeState.getParameter ("size");
    // Added after the learning round and before the queue is emptied, so the count covers this one
    // timer call.
    size->addListener (&counter);
    p.midiLearn.timerCallback();
    // The counter is destroyed before the processor, so it must not stay in the parameter's
    // listener list.
    size->removeListener (&counter);

    // The queue takes one message fewer than its size.
    EXPECT_EQ (applied, MidiLearnManager::queueSize - 1);
    // Messages 0 to 510 fit, 511 in all, and later ones are lost. The last one kept has the value
    // 510 % 128 = 126, so the newest are dropped, not the oldest.
    EXPECT_FLOAT_EQ (size->getValue(), static_cast<float> (510 % 128) / 127.0f);

    // The queue is free again afterwards.
    p.midiLearn.processMidi (controllers ({ { 1, 1, 127 } }));
    p.midiLearn.timerCallback();
    EXPECT_FLOAT_EQ (size->getValue(), 1.0f);
}

TEST (MidiLearn, ForgetAndClearRewriteTheTreeOnlyWhenTheyShould)
{
    MFRVProcessor p;
    // Looks the child up again on each call, because it may not exist yet and a rewrite may
    // replace it. A missing child comes back as an invalid tree.
    const auto mappingsElement = [&p] { return p.valueTreeState.state.getChildWithName ("MIDI_MAPPINGS"); };

    p.midiLearn.forgetParameter ("mix");   // nothing mapped: no rewrite
    EXPECT_FALSE (mappingsElement().isValid());

    p.midiLearn.clearAllMappings();        // always writes, empty
    ASSERT_TRUE (mappingsElement().isValid());
    EXPECT_EQ (mappingsElement().getNumChildren(), 0);

    learn (p, "mix", controllers ({ { 1, 20, 0 } }));
    learn (p, "duck", controllers ({ { 1, 21, 0 } }));
    EXPECT_EQ (mappingsElement().getNumChildren(), 2);

    p.midiLearn.forgetParameter ("mix");
    EXPECT_EQ (p.midiLearn.getMappings(), (std::vector<Mapping> { { 21, 1, "duck" } }));
    EXPECT_EQ (mappingsElement().getNumChildren(), 1);

    processBlock (p, controllers ({ { 1, 20, 127 } }));   // forgotten: moves nothing
    p.midiLearn.timerCallback();
    EXPECT_FLOAT_EQ (value (p, "mix"), 0.35f);
}

TEST (MidiLearn, MappingsTravelWithTheSession)
{
    MFRVProcessor source;
    learn (source, "output", controllers ({ { 1, 7, 0 } }));
    const auto block = saveState (source);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    // Asserts rather than expects, as the lines below dereference these pointers.
    ASSERT_NE (xml, nullptr);
    auto* mappings = xml->getChildByName ("MIDI_MAPPINGS");
    ASSERT_NE (mappings, nullptr);
    ASSERT_EQ (mappings->getNumChildElements(), 1);
    auto* map = mappings->getFirstChildElement();
    EXPECT_TRUE (map->hasTagName ("MAP"));
    EXPECT_EQ (map->getIntAttribute ("cc"), 7);
    EXPECT_EQ (map->getIntAttribute ("ch"), 1);
    EXPECT_EQ (map->getStringAttribute ("param"), "output");

    MFRVProcessor restored;
    learn (restored, "mix", controllers ({ { 1, 9, 0 } }));   // replaced by the session's
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (restored.midiLearn.getMappings(), (std::vector<Mapping> { { 7, 1, "output" } }));
    // Controller 9 is sent too, so a mix mapping left over from before the restore would show as a
    // move away from 0.35.
    processBlock (restored, controllers ({ { 1, 7, 127 }, { 1, 9, 127 } }));
    restored.midiLearn.timerCallback();
    EXPECT_FLOAT_EQ (value (restored, "output"), 1.0f);
    EXPECT_FLOAT_EQ (value (restored, "mix"), 0.35f);
}

TEST (MidiLearn, BrokenMappingsFromASessionStayInertInTheList)
{
    // Four entries: an unknown parameter, a controller number above 127, a missing cc attribute
    // with channel 0, and a tag other than MAP.
    const auto xml = juce::parseXML (R"(<MoonfoldSpace><MIDI_MAPPINGS>)"
                                     R"(<MAP cc="7" ch="1" param="nonsense"/><MAP cc="200" ch="1" param="mix"/>)"
                                     R"(<MAP ch="0" param="duck"/><OTHER cc="8" ch="1" param="size"/>)"
                                     R"(</MIDI_MAPPINGS></MoonfoldSpace>)");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    MFRVProcessor p;
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // The list keeps each entry as read, in document order, with -1 for the missing controller
    // number.
    EXPECT_EQ (p.midiLearn.getMappings(), (std::vector<Mapping> { { 7, 1, "nonsense" }, { 200, 1, "mix" },
                                                                   { -1, 0, "duck" }, { 8, 1, "size" } }));

    // Controller 72 is 200 - 128, what 200 becomes when cut to seven bits, so mix would move if
    // the bad number were masked instead of left unmatched.
    processBlock (p, controllers ({ { 1, 7, 127 }, { 1, 72, 127 }, { 1, 8, 127 } }));
    p.midiLearn.timerCallback();
    EXPECT_FLOAT_EQ (value (p, "mix"), 0.35f);
    EXPECT_FLOAT_EQ (value (p, "duck"), 0.75f);
    EXPECT_FLOAT_EQ (value (p, "size"), 1.0f);   // any child counts as a mapping
}

// Runs processMidi on a second thread while this one keeps learning, applying and forgetting.
// Either thread's message may be the one captured, so no particular mapping is expected at the
// end.
TEST (MidiLearn, TheAudioThreadFeedsTheQueueWhileTheWindowRemaps)
{
    MFRVProcessor p;
    learn (p, "mix", controllers ({ { 1, 1, 0 } }));

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        const auto midi = controllers ({ { 1, 1, 100 }, { 1, 2, 50 }, { 2, 1, 10 } });
        while (! stop.load())
            p.midiLearn.processMidi (midi);
    });

    for (int i = 0; i < 200; ++i)
    {
        // Even rounds offer channel 1, controller 1 for size and odd rounds channel 2, controller
        // 2 for mix, so the list keeps changing under the other thread.
        learn (p, i % 2 == 0 ? "size" : "mix", controllers ({ { 1 + i % 2, 1 + i % 2, 0 } }));
        p.midiLearn.timerCallback();
        if (i % 20 == 0)
            p.midiLearn.forgetParameter ("size");
    }

    stop = true;
    // Joining first means nothing is still being queued at the last timer call, and the thread is
    // done with the processor before it is destroyed.
    audio.join();
    p.midiLearn.timerCallback();

    for (auto* param : p.getParameters())
        EXPECT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f);
}

TEST (MidiLearn, ChannelModeControllersAreNeverLearnedOrApplied)
{
    // 120 to 127 are All Sound Off, Reset All Controllers, ..., All Notes Off, which
    // hosts send by themselves when the transport stops.
    for (const auto controller : { 120, 121, 123, 127 })
    {
        MFRVProcessor p;
        p.midiLearn.startLearn();
        // The mode message comes first in the block, so learning has to pass over it and still
        // take 119, the highest number that can be learned.
        processBlock (p, controllers ({ { 1, controller, 0 }, { 1, 119, 5 } }));
        p.midiLearn.timerCallback();
        EXPECT_EQ (p.midiLearn.getLastController(), 119) << controller;

        // A mapping of one of them restored from a session stays inert.
        const auto xml = juce::parseXML ("<MoonfoldSpace><MIDI_MAPPINGS><MAP cc=\"" + juce::String (controller)
                                         + "\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS></MoonfoldSpace>");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        processBlock (p, controllers ({ { 1, controller, 0 } }));
        p.midiLearn.timerCallback();
        EXPECT_FLOAT_EQ (value (p, "mix"), 0.35f) << controller;
    }
}

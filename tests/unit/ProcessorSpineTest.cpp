/*
 * Checks the processor as a host sees it: bus layouts, identity, tempo, tail length, and above all
 * saving and restoring its state. The helpers build state blobs from XML or from raw text, and the
 * tests pass them to setStateInformation and read back parameters, the program or a new save.
 * Restored input is treated as unreliable, so many cases are about what must not change or which
 * default applies. The last test runs restore, audio and MIDI learn on three threads at once.
 */
#include "processor/MFRVProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
    using Set = juce::AudioChannelSet;

    // A disabled input adds no input bus at all, so those rows describe a layout with an output
    // only.
    juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout l;
        if (! in.isDisabled())
            l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    // Stands in for a host and can report three situations: no position, a position without a
    // tempo, and a position with one. The tempo test changes its fields between blocks.
    class TempoPlayHead final : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            PositionInfo info;
            if (bpm.hasValue())
                info.setBpm (*bpm);
            return info;
        }

        bool hasPosition = true;
        juce::Optional<double> bpm;
    };

    // Takes the value in the parameter's own units and converts it to the 0 to 1 form that
    // setValueNotifyingHost expects.
    void setParam (MFRVProcessor& p, const char* id, float value)
    {
        auto* param = p.valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    float getParam (MFRVProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    juce::MemoryBlock stateOf (MFRVProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // Text that does not parse gives an empty block, so this suits well-formed XML only. Broken or
    // refused text goes through binaryText.
    juce::MemoryBlock binaryXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        if (auto xml = juce::parseXML (xmlText))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    /** The binary wrapper around any text, as copyXmlToBinary lays it out. */
    juce::MemoryBlock binaryText (const juce::String& text)
    {
        // Writes the wrapper by hand because copyXmlToBinary needs a parsed element, which the
        // texts tested here would not yield or would lose their DOCTYPE in. The count is the size
        // of the text in bytes, without the closing zero.
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        // The stream reserves more memory than it has used, and flushing trims the block to the
        // bytes written. It has to happen before the return, as the stream is destroyed only
        // afterwards.
        out.flush();
        return block;
    }

    // Mix is fixed at 0.8 while size varies, so a test with an odd size value can still see
    // whether the rest of the state was applied.
    juce::String paramsXml (const juce::String& rootTag, const juce::String& extraAttributes,
                            const juce::String& sizeValue)
    {
        return "<" + rootTag + " " + extraAttributes + "><PARAM id=\"size\" value=\"" + sizeValue + "\"/>"
             + "<PARAM id=\"mix\" value=\"0.8\"/></" + rootTag + ">";
    }
} // namespace

TEST (ProcessorSpine, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    MFRVProcessor p;
    const Set none = Set::disabled();

    struct Case { Set in, out; bool accepted; };
    // Equal channel counts are not enough: LCR and quadraphonic fail with the same layout on both
    // sides. An output without an input is refused too, as this is an effect and not a generator.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { none, Set::stereo(), false },
        { none, Set::mono(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorSpine, IdentityAndDefaults)
{
    MFRVProcessor p;
    EXPECT_EQ (p.getName(), "Halvorn");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);

    // The engine's copy of the parameters is read before any block has run, so 120 is the starting
    // tempo and not one from a host.
    const auto e = p.getEngineParameters();
    EXPECT_FLOAT_EQ (e.size, 0.5f);
    EXPECT_FLOAT_EQ (e.decay, 0.4f);
    EXPECT_FLOAT_EQ (e.mix, 0.35f);
    EXPECT_FLOAT_EQ (e.duck, 0.75f);
    EXPECT_TRUE (e.sync);
    EXPECT_FALSE (e.freeze);
    EXPECT_FALSE (e.bypass);
    EXPECT_DOUBLE_EQ (e.bpm, 120.0);
}

TEST (ProcessorSpine, TempoFollowsThePlayHeadOnlyAboveOneBeatPerMinute)
{
    MFRVProcessor p;
    TempoPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    // The steps share one processor and depend on their order, because a missing or unusable tempo
    // keeps the last good one. 0.5 after 90 still expects 90, and so do the two steps after it.
    struct Step { bool hasPosition; double bpm; bool hasBpm; double expected; };
    const Step steps[] = {
        { true,  0.0,   false, 120.0 },   // no tempo: stays at the start value
        { true,  1.0,   true,  120.0 },   // 1 or less is not a tempo
        { true,  90.0,  true,  90.0 },
        { true,  0.5,   true,  90.0 },
        { true,  0.0,   false, 90.0 },    // the host stops reporting one
        { false, 0.0,   false, 90.0 },    // no position at all
        { true,  140.0, true,  140.0 },
    };

    for (const auto& s : steps)
    {
        head.hasPosition = s.hasPosition;
        head.bpm = s.hasBpm ? juce::Optional<double> (s.bpm) : juce::Optional<double>();
        buffer.clear();
        p.processBlock (buffer, midi);
        EXPECT_DOUBLE_EQ (p.getEngineParameters().bpm, s.expected);
    }

    // The play head is a local declared after the processor and is destroyed first, so it is
    // detached before the processor could be left with a dangling pointer.
    p.setPlayHead (nullptr);
}

// Freeze and full decay both give the upper limit of 60 seconds. For the default decay only the
// bounds are checked, which leaves the exact figure free to change with the engine.
TEST (ProcessorSpine, TailLengthFollowsTheEngineRules)
{
    MFRVProcessor p;
    setParam (p, "freeze", 1.0f);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 60.0);
    setParam (p, "freeze", 0.0f);
    setParam (p, "decay", 1.0f);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 60.0);
    setParam (p, "decay", 0.4f);
    const auto tail = p.getTailLengthSeconds();
    EXPECT_GE (tail, 1.0);
    EXPECT_LE (tail, 60.0);
}

TEST (ProcessorSpine, StateRoundTripsIntoAFreshInstance)
{
    MFRVProcessor source;
    // Covers all twelve parameters. Freeze and bypass are part of the session state, unlike a
    // preset load, which leaves both as they are.
    const std::pair<const char*, float> values[] = {
        { "size", 0.8f }, { "decay", 0.9f }, { "drift", 0.1f }, { "shimmer", 0.6f }, { "tone", 0.25f },
        { "mix", 0.5f }, { "duck", 0.0f }, { "freeze", 1.0f }, { "sync", 0.0f }, { "input", -6.5f },
        { "output", 3.0f }, { "bypass", 1.0f },
    };

    for (const auto& [id, value] : values)
        setParam (source, id, value);

    const auto program = juce::jmin (3, source.getNumPrograms() - 1);
    // Sets the field directly because setCurrentProgram would load the program's own values over
    // the ones just set.
    source.currentProgram = program;
    source.setUserPresetName ("My Pad");
    const auto state = stateOf (source);

    MFRVProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& [id, value] : values)
        EXPECT_NEAR (getParam (restored, id), value, 1e-6f) << id;

    EXPECT_EQ (restored.getCurrentProgram(), program);
    EXPECT_EQ (restored.getUserPresetName(), "") << "the preset name is not part of the session";

    // Decodes the blob on its own as well, so a mistake shared by saving and restoring cannot
    // cancel itself out.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MoonfoldSpace");
    EXPECT_EQ (xml->getIntAttribute ("program", -1), program);
    EXPECT_FALSE (state.toString().contains ("My Pad"));
}

TEST (ProcessorSpine, StoredBytesAreJucesBinaryXmlWrapper)
{
    MFRVProcessor p;
    const auto state = stateOf (p);
    // 9 is the size of the wrapper alone: two integers of four bytes and a closing zero. This also
    // guards the reads at fixed positions below.
    ASSERT_GT (state.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*> (state.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto count = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The count covers the text only, so the block is 4 + 4 + 1 bytes longer.
    EXPECT_EQ (count + 9u, state.getSize());
    EXPECT_EQ (bytes[state.getSize() - 1], 0);
}

// 4294967298 is 2^32 + 2 and would turn into program 2 if cut to 32 bits, while "2abc" and "2.5"
// would pass as 2 with a lenient number reader. In each case the parameters are still restored, so
// a bad program number does not reject the state.
TEST (ProcessorSpine, ProgramOutOfRangeOrMissingGivesProgramZero)
{
    // Anything but a whole number in range counts as 0: no wrapping, no exponent.
    for (const auto* attribute : { "program=\"10\"", "program=\"-1\"", "", "program=\"999999\"",
                                   "program=\"4294967298\"", "program=\"1e2\"", "program=\"2.5\"",
                                   "program=\"2abc\"", "program=\"0x2\"", "program=\" \"" })
    {
        MFRVProcessor p;
        // Starts from the last program, so that 0 can only come from the restore.
        p.currentProgram = p.getNumPrograms() - 1;
        const auto state = binaryXml (paramsXml ("MoonfoldSpace", attribute, "0.7"));
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.getCurrentProgram(), 0) << attribute;
        EXPECT_NEAR (getParam (p, "size"), 0.7f, 1e-6f) << attribute;
    }
}

// The counterpart to the test above: without it, a restore that ignored the attribute altogether
// would pass.
TEST (ProcessorSpine, AWholeProgramNumberInRangeIsRestored)
{
    MFRVProcessor p;
    const auto state = binaryXml (paramsXml ("MoonfoldSpace", "program=\"2\"", "0.7"));
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p.getCurrentProgram(), 2);
}

TEST (ProcessorSpine, DuplicateParametersKeepTheLastEverywhere)
{
    // Two PARAM elements for "size": the last sets the sound, and every later save
    // carries only that one, so a preset made from the session sounds the same.
    MFRVProcessor p;
    const auto state = binaryXml (R"(<MoonfoldSpace><PARAM id="size" value="0.2"/><PARAM id="mix" value="0.8"/>)"
                                  R"(<PARAM id="size" value="0.7"/></MoonfoldSpace>)");
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (getParam (p, "size"), 0.7f, 1e-6f);

    const auto preset = p.createPresetXml();
    ASSERT_NE (preset, nullptr);
    int sizes = 0;
    // Counts the elements instead of looking one up, since a lookup by ID would find the first and
    // not reveal a second.
    for (auto* child : preset->getChildIterator())
        sizes += child->getStringAttribute ("id") == "size" ? 1 : 0;
    EXPECT_EQ (sizes, 1);

    const auto saved = stateOf (p);
    const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (savedXml, nullptr);
    // Equal first and last positions mean that the saved text does not hold the ID twice.
    EXPECT_EQ (savedXml->toString().indexOf ("id=\"size\""), savedXml->toString().lastIndexOf ("id=\"size\""));

    // A preset file with duplicates follows the same rule.
    MFRVProcessor other;
    // 0.3 comes second and must win over 0.9, the same order rule as for a session.
    const auto duplicated = juce::parseXML (R"(<MoonfoldSpace><PARAM id="size" value="0.9"/><PARAM id="size" value="0.3"/></MoonfoldSpace>)");
    ASSERT_TRUE (other.applyPresetXml (*duplicated, "Twice"));
    EXPECT_NEAR (getParam (other, "size"), 0.3f, 1e-6f);
}

TEST (ProcessorSpine, BadStateBlobsChangeNothing)
{
    const auto good = binaryXml (paramsXml ("MoonfoldSpace", "program=\"0\"", "0.9"));
    // Six bytes end in the middle of the byte count, which takes up bytes 4 to 7.
    juce::MemoryBlock truncatedHeader (good.getData(), 6);
    juce::MemoryBlock zeroCount (good);
    // Sets the four bytes of the count to zero and leaves the text behind them in place.
    zeroCount[4] = 0; zeroCount[5] = 0; zeroCount[6] = 0; zeroCount[7] = 0;
    // Half of the block remains while the count still gives the full length, so the text ends
    // before the count says it does.
    juce::MemoryBlock truncatedText (good.getData(), good.getSize() / 2);
    juce::MemoryBlock garbage;
    // The length is passed explicitly because the pattern contains a zero byte, which would end it
    // early as a string. The block comes to 1200 bytes.
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x5a\xa5\x00\xff", 4);
    // Valid XML for an empty root but without the binary wrapper, so it has to fail on the header.
    const juce::MemoryBlock plainText ("<MoonfoldSpace/>", 16);
    const auto foreign = binaryXml (paramsXml ("SomethingElse", "", "0.9"));
    // Deep enough to overflow JUCE's recursive parser; refused before it runs.
    const auto deep = binaryText ("<MoonfoldSpace>" + juce::String::repeatedString ("<a>", 30000) + "</MoonfoldSpace>");
    const auto doctype = binaryText ("<!DOCTYPE MoonfoldSpace [<!ENTITY v \"0.9\">]>"
                                     + paramsXml ("MoonfoldSpace", "", "&v;"));

    struct Case { const char* what; const juce::MemoryBlock* blob; };
    const Case cases[] = {
        { "truncated header", &truncatedHeader }, { "zero byte count", &zeroCount },
        { "truncated text", &truncatedText },     { "garbage", &garbage },
        { "plain text", &plainText },             { "foreign root", &foreign },
        { "deep nesting", &deep },                { "a DOCTYPE", &doctype },
    };

    for (const auto& c : cases)
    {
        MFRVProcessor p;
        // 0.2 differs from both the 0.9 in the blobs and the default of 0.5, so a partial restore
        // and a reset to defaults would each be noticed.
        setParam (p, "size", 0.2f);
        p.currentProgram = 0;
        const auto before = stateOf (p);
        p.setStateInformation (c.blob->getData(), (int) c.blob->getSize());
        EXPECT_NEAR (getParam (p, "size"), 0.2f, 1e-6f) << c.what;
        // Comparing whole saves covers everything the state holds, not just size.
        EXPECT_EQ (stateOf (p), before) << c.what;
    }

    MFRVProcessor p;
    // A host may offer no data at all. The processor then keeps its defaults.
    p.setStateInformation (nullptr, 0);
    EXPECT_NEAR (getParam (p, "size"), 0.5f, 1e-6f);
}

TEST (ProcessorSpine, RootTagIsComparedIgnoringCase)
{
    MFRVProcessor p;
    const auto state = binaryXml (paramsXml ("moonfoldspace", "", "0.66"));
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (getParam (p, "size"), 0.66f, 1e-6f);
}

// "1e300" fits a double and is limited to 1, the top of the range for size, whereas "nan" and the
// overflowing exponent give the default of 0.5. The valid mix beside the bad size is restored in
// each case.
TEST (ProcessorSpine, NonFiniteRestoredValuesBecomeDefaults)
{
    // A number beyond double (an exponent JUCE's own reading overflows on) counts as
    // not finite; one beyond the range but within double is limited to the range.
    const std::pair<const char*, float> cases[] = { { "nan", 0.5f }, { "inf", 0.5f }, { "-inf", 0.5f },
                                                    { "0.3e419902395355", 0.5f }, { "1e300", 1.0f }, { "-1e300", 0.0f } };

    for (const auto& [bad, expected] : cases)
    {
        MFRVProcessor p;
        // Starts at 0.9, which is none of the expected results, so a value that was merely left
        // alone would fail.
        setParam (p, "size", 0.9f);
        const auto state = binaryXml (paramsXml ("MoonfoldSpace", "", bad));
        p.setStateInformation (state.getData(), (int) state.getSize());

        const auto size = getParam (p, "size");
        EXPECT_TRUE (std::isfinite (size)) << bad;
        EXPECT_FLOAT_EQ (size, expected) << bad;
        EXPECT_TRUE (std::isfinite (p.getEngineParameters().size)) << bad;
        EXPECT_NEAR (getParam (p, "mix"), 0.8f, 1e-6f) << bad;
    }
}

TEST (ProcessorSpine, EverySaveCarriesEveryParameterAfterAPartialRestore)
{
    MFRVProcessor p;
    // Decay is moved off its default and is absent from the partial state, which names only size
    // and mix. The save that follows must still list it, or a second instance would have to guess
    // its value.
    setParam (p, "decay", 0.77f);
    const auto partial = binaryXml (paramsXml ("MoonfoldSpace", "", "0.3"));
    p.setStateInformation (partial.getData(), (int) partial.getSize());

    const auto state = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);

    for (const auto* id : mfrv::kParameterIdsInOrder)
    {
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_TRUE (param->hasAttribute ("value")) << id;
    }

    MFRVProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const auto* id : mfrv::kParameterIdsInOrder)
        EXPECT_NEAR (getParam (restored, id), getParam (p, id), 1e-6f) << id;
}

TEST (ProcessorSpine, RestoreAnnouncesChangedParametersToTheHost)
{
    // Collects the index of each parameter the host is told about. A set is enough, since the test
    // asks whether a parameter was announced and not how often.
    struct Listener final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::SortedSet<int> changed;
    };

    MFRVProcessor p;
    Listener listener;
    p.addListener (&listener);

    // size changes; mix is written at its present value, so it stays quiet.
    setParam (p, "mix", 0.8f);
    // Setting mix notified the listener as well, so the set is emptied to leave only what the
    // restore announces.
    listener.changed.clear();
    const auto state = binaryXml (paramsXml ("MoonfoldSpace", "", "0.25"));
    p.setStateInformation (state.getData(), (int) state.getSize());

    // Index 0 is size and index 5 is mix, by their order in the processor. The test depends on
    // that order staying the same.
    EXPECT_TRUE (listener.changed.contains (0));
    EXPECT_FALSE (listener.changed.contains (5));
    // The listener is a local declared after the processor, so it is removed before it goes out of
    // scope.
    p.removeListener (&listener);
}

TEST (ProcessorSpine, BlocksWithNoSamplesOrNoChannelsAreHarmless)
{
    MFRVProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;

    // The processor was prepared for 256 samples, and the next two buffers are empty in one
    // dimension each: first channels without samples, then samples without channels.
    juce::AudioBuffer<float> noSamples (2, 0);
    p.processBlock (noSamples, midi);

    juce::AudioBuffer<float> noChannels (0, 256);
    p.processBlock (noChannels, midi);

    p.releaseResources();
    p.prepareToPlay (0.0, 0);   // a host that reports nothing gets the engine's fallbacks
    // 100 samples is more than the block size of 0 announced just above, so processing must not
    // rely on that figure. The output only has to be finite.
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (ProcessorSpine, AHostThreadRestoresAndSavesWhileAudioAndTheWindowRun)
{
    // A host may save and restore on a thread of its own while the audio thread
    // plays and the window edits MIDI learn; the ThreadSanitizer build runs this.
    MFRVProcessor p;
    p.prepareToPlay (48000.0, 64);
    setParam (p, "size", 0.3f);
    // Saved before any thread starts, so the blob is constant and the host thread can read it
    // without a lock.
    const auto saved = stateOf (p);

    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);

        // Runs blocks without a pause until told to stop, which gives the other two threads as
        // many chances as possible to meet it.
        while (! stop.load())
        {
            block.clear();
            p.processBlock (block, midi);
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            p.setStateInformation (saved.getData(), (int) saved.getSize());
            // Saves right after each restore, while the other threads keep working. The size check
            // only asks for more than the bare wrapper of 9 bytes.
            const auto copy = stateOf (p);
            EXPECT_GT (copy.getSize(), 9u);
        }
    });

    // This thread plays the part of the window. It feeds a controller to MIDI learn and calls
    // timerCallback itself, so the learning steps run in a fixed order without waiting for a
    // timer.
    for (int i = 0; i < 40; ++i)
    {
        p.midiLearn.startLearn();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 10), 0);
        p.midiLearn.processMidi (midi);
        p.midiLearn.timerCallback();
        p.midiLearn.assignLearnedController ("mix");
        p.midiLearn.timerCallback();
        // Switches between the two compare slots in turn, so slot changes overlap with restores on
        // the host thread.
        p.selectCompareSlot (i % 2);

        if (i % 4 == 3)
            p.midiLearn.clearAllMappings();
    }

    // The order matters: the host thread ends by itself while audio still runs, and the audio loop
    // ends only once stop is set. Joining audio before setting the flag would wait forever.
    host.join();
    stop.store (true);
    audio.join();

    // Size was 0.3 before the threads began and each restore writes 0.3 again, so any other value
    // would mean that a restore or a slot change mixed up the state.
    EXPECT_NEAR (getParam (p, "size"), 0.3f, 1e-6f);
}

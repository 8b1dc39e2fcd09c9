// What a host sees on loading the bundle, and instances created, used and
// destroyed over and over, one after another and side by side.
#include "HostFixture.h"

#include <thread>

using hostingtest::HostFixture;
using hostingtest::kParameterNames;

// Hosts use these values to file the plug-in and to route audio and MIDI to it, so a change here
// is visible to users. The channel counts are those of the stereo layout the fixture asks for.
TEST_F (HostFixture, DescribesItselfAsTheReverbEffect)
{
    const auto& description = host.getDescription();
    EXPECT_EQ (description.name, "Halvorn");
    EXPECT_EQ (description.manufacturerName, "Tessaly");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    // It takes MIDI yet must not count as an instrument, or hosts would offer it in place of a
    // sound source rather than as an effect.
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Reverb")) << description.category;

    auto* instance = host.getInstance();
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    // Asked at the default settings, where Decay is 7.8 s; the answer has to be a finite length a
    // host can add to a render.
    const auto tail = instance->getTailLengthSeconds();
    EXPECT_GE (tail, 1.0);
    EXPECT_LE (tail, 60.0);
}

TEST_F (HostFixture, ShowsTheTwelveParametersInOrderThenTheWrapperProgram)
{
    // Through VST3 the twelve come first, in the plug-in's order; the wrapper adds
    // a program parameter and MIDI controller stand-ins a host cannot automate.
    for (int i = 0; i < (int) kParameterNames.size(); ++i)
    {
        // The index is part of the contract: kParameterNames, the lookup by "1" and the bypass
        // check below all count on this order.
        auto* parameter = host.getParameter (i);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (64), kParameterNames[(size_t) i]) << "index " << i;
        EXPECT_TRUE (parameter->isAutomatable()) << kParameterNames[(size_t) i];
    }

    // Gathers the names and compares the whole list at once, so a missing "Program" fails as
    // surely as an unexpected extra, and the message shows which it was.
    juce::StringArray extraAutomatable;

    for (int i = (int) kParameterNames.size(); i < host.getNumParameters(); ++i)
        if (host.getParameter (i)->isAutomatable())
            extraAutomatable.add (host.getParameter (i)->getName (64));

    EXPECT_EQ (extraAutomatable, juce::StringArray { "Program" });

    // The host's own bypass is the plug-in's "Bypass", not an extra one.
    EXPECT_EQ (host.getInstance()->getBypassParameter(), host.getParameter (11));

    // The label differs from the unit in the text: Decay shows seconds and Tone kilohertz, while
    // both are labelled "%".
    EXPECT_EQ (parameter ("Decay").getLabel(), "%");
    EXPECT_EQ (parameter ("Tone").getLabel(), "%");
    EXPECT_EQ (parameter ("Input").getLabel(), "dB");
}

// The same parameter must be found by each kind of key. The name ignores case and surrounding
// spaces, and "1" is Decay's index counted from zero.
TEST_F (HostFixture, FindsParametersByNameIndexAndHashedId)
{
    auto* decay = host.findParameter ("decay");
    ASSERT_NE (decay, nullptr);
    EXPECT_EQ (decay, host.findParameter ("1"));
    EXPECT_EQ (decay, host.findParameter (" Decay "));

    // Only hosted parameters carry the ID the plug-in gave them, hence the cast from the general
    // parameter class.
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (decay);
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ (decay, host.findParameter (hosted->getParameterID()));

    EXPECT_EQ (host.findParameter ("Volume"), nullptr);
    // A number that is neither an index nor an ID must give null, not the nearest parameter.
    EXPECT_EQ (host.findParameter ("99999"), nullptr);
    EXPECT_TRUE (host.setParameterText ("Volume", "3").failed());
    // A value out of range is refused here, whereas typed text is clamped: "500" typed for Duck
    // reads as 1.
    EXPECT_TRUE (host.setParameterValue ("Mix", 1.5f).failed());
    EXPECT_TRUE (host.setParameterValue ("Mix", std::nanf ("")).failed());
}

TEST_F (HostFixture, StartsAtTheDefaults)
{
    // In the order of kParameterNames, from Size to Bypass; the loop pairs the two by index.
    const char* texts[] { "50 %", "7.8 s", "50 %", "0 %", "8.1 kHz", "35 %", "75 %", "Off", "On", "0.0 dB", "0.0 dB", "Off" };

    for (int i = 0; i < (int) kParameterNames.size(); ++i)
    {
        auto* p = host.getParameter (i);
        EXPECT_EQ (p->getText (p->getValue(), 64), texts[i]) << kParameterNames[(size_t) i];
        // Checked apart from the current value, since an instance could start correctly and still
        // report another default, which is what a host uses for a reset.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), texts[i]) << kParameterNames[(size_t) i];
    }

    EXPECT_EQ (host.getInstance()->getCurrentProgram(), 0);
}

TEST (PluginInstances, CreatedUsedAndDestroyedRepeatedly)
{
    // Twelve rounds go through every pairing of the two sample rates (round % 3) with the four
    // endings (round % 4).
    for (int round = 0; round < 12; ++round)
    {
        // Declared inside the loop, so the instance is destroyed before the next round loads
        // another.
        halvornhost::OfflineHost host;
        ASSERT_TRUE (host.load (hostingtest::pluginBundle()).wasOk());
        ASSERT_TRUE (host.setChannels (round % 2 == 0 ? 2 : 1).wasOk());
        ASSERT_TRUE (host.prepare (round % 3 == 0 ? 44100.0 : 96000.0, 256).wasOk());

        // Some rounds end without rendering, without release or right after a state call.
        if (round % 4 != 3)
        {
            // 0.05 s is 2205 samples at 44.1 kHz and 4800 at 96 kHz; neither is a multiple of 256,
            // so the audio does not divide evenly into blocks.
            auto audio = halvornhost::makeTestSignal (halvornhost::TestSignal::noise, host.getSampleRate(),
                                                      host.getNumOutputChannels(), 0.05);
            ASSERT_TRUE (host.render (audio, halvornhost::BlockPlan::fixed (256)).wasOk());
            EXPECT_TRUE (hostingtest::allFinite (audio));
        }

        // Rounds 1, 5 and 9 release before destruction. The others are destroyed while still
        // prepared, and rounds 3, 7 and 11 without having rendered.
        if (round % 4 == 1)
            host.release();

        if (round % 4 == 2)
        {
            EXPECT_FALSE (host.saveState().isEmpty());
        }
    }
}

TEST (PluginInstances, SeveralInstancesRenderSideBySide)
{
    constexpr int numInstances = 4;
    std::array<halvornhost::OfflineHost, numInstances> hosts;
    std::array<juce::AudioBuffer<float>, numInstances> outputs;

    for (int i = 0; i < numInstances; ++i)
    {
        ASSERT_TRUE (hosts[(size_t) i].load (hostingtest::pluginBundle()).wasOk());
        ASSERT_TRUE (hosts[(size_t) i].prepare (48000.0, 512).wasOk());
        // Mix is 0, 0.25, 0.5 and 0.75, so settings shared between instances by mistake would show
        // in the last check.
        ASSERT_TRUE (hosts[(size_t) i].setParameterValue ("Mix", 0.25f * (float) i).wasOk());
        outputs[(size_t) i] = halvornhost::makeTestSignal (halvornhost::TestSignal::burst, 48000.0, 2, 1.0);
    }

    // Each instance on its own audio thread, as a multi-threaded host runs them.
    std::array<bool, numInstances> rendered {};
    // Nothing between here and the joins may leave the test early: destroying a thread that can
    // still be joined ends the program. That is why results are stored and checked afterwards.
    std::vector<std::thread> threads;

    for (int i = 0; i < numInstances; ++i)
        threads.emplace_back ([&, i] {
            // The index is captured by value because the loop goes on changing it. Each thread
            // writes only its own buffer and flag; std::array keeps the flags as separate objects,
            // where std::vector<bool> would pack them into shared bytes and make the writes a data
            // race.
            rendered[(size_t) i] = hosts[(size_t) i].render (outputs[(size_t) i], halvornhost::BlockPlan::varying (512, 32, i + 1)).wasOk();
        });

    // The flags and buffers may be read only after these joins.
    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < numInstances; ++i)
    {
        EXPECT_TRUE (rendered[(size_t) i]);
        EXPECT_TRUE (hostingtest::allFinite (outputs[(size_t) i])) << "instance " << i;
    }

    // Closing them in an order other than the one they were made in.
    hosts[2].unload();
    // Instances 1 and 3 must go on working with their neighbours gone: 3 still reports its own Mix
    // of 0.25 * 3 = 0.75.
    hosts[0].unload();
    EXPECT_TRUE (hosts[1].isLoaded());
    EXPECT_EQ (hosts[3].getParameterText ("Mix"), "75 %");
}

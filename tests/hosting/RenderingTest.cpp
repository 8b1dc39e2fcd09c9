// Rendering as hosts drive it: every common sample rate, block sizes from 1 to
// 2048 (odd and varying), re-preparation without release, bypass and the dry
// path, extreme settings, and parameters moved from another thread mid-render.
#include "HostFixture.h"

#include <atomic>
#include <thread>

using halvornhost::BlockPlan;
using halvornhost::TestSignal;
using hostingtest::allFinite;
using hostingtest::HostFixture;

namespace
{
constexpr double kSampleRates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr int kBlockSizes[] { 1, 2, 3, 7, 16, 31, 64, 100, 127, 128, 441, 512, 1000, 1023, 1024, 2047, 2048 };

float rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return (float) std::sqrt (sum / juce::jmax (1, buffer.getNumChannels() * length));
}
} // namespace

TEST_F (HostFixture, RendersAtEveryRateAndBlockSizeWithoutRelease)
{
   #if HALVORN_SANITIZED
    constexpr double seconds = 0.02;
   #else
    constexpr double seconds = 0.1;
   #endif

    // A host may prepare again with new settings while the plug-in is active.
    for (auto rate : kSampleRates)
    {
        for (auto blockSize : kBlockSizes)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
            ASSERT_TRUE (host.prepare (rate, blockSize).wasOk());

            auto audio = halvornhost::makeTestSignal (TestSignal::noise, rate, 2, seconds);
            const auto input = audio;
            ASSERT_TRUE (host.render (audio, BlockPlan::fixed (blockSize)).wasOk());

            ASSERT_TRUE (allFinite (audio));
            EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 4.0f);
            // At 35 % mix the dry signal is still in the output at full level.
            EXPECT_GT (rms (audio, 0, audio.getNumSamples()), 0.25f * rms (input, 0, input.getNumSamples()));
        }
    }
}

TEST_F (HostFixture, RendersVaryingAndOddBlockSizes)
{
    const BlockPlan plans[] { BlockPlan::varying (2048, 64, 7), BlockPlan::varying (17, 64, 3),
                              BlockPlan { { 1, 2047, 3, 1024, 5, 511, 1, 1 } } };

    for (const auto& plan : plans)
    {
        SCOPED_TRACE (plan.describe().substring (0, 60));
        ASSERT_TRUE (host.prepare (44100.0, 2048).wasOk());
        const auto audio = render (TestSignal::burst, 1.0, plan);
        EXPECT_TRUE (allFinite (audio));
        EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 4.0f);
    }
}

TEST_F (HostFixture, BypassGivesBackTheInputUnchanged)
{
    setText ("Mix", "100");
    setText ("Bypass", "On");

    auto audio = halvornhost::makeTestSignal (TestSignal::noise, 48000.0, 2, 0.5);
    const auto input = audio;
    ASSERT_TRUE (host.render (audio, BlockPlan::varying (512)).wasOk());

    // Past the bypass crossfade the output is the input itself.
    const auto settled = 4800;
    EXPECT_LE (hostingtest::maxDifference (audio, input, settled, audio.getNumSamples() - settled), 1.0e-6f);
}

TEST_F (HostFixture, NoMixGivesTheDryInputWhateverTheReverbSettings)
{
    // At mix 0 with both gains at 0 dB only the dry path sounds.
    const std::vector<std::vector<std::pair<const char*, const char*>>> settings {
        {},
        { { "Size", "100" }, { "Decay", "infinite" }, { "Shimmer", "100" } },
        { { "Freeze", "On" }, { "Duck", "0" }, { "Tone", "0" }, { "Sync", "Off" } },
    };

    for (const auto& setting : settings)
    {
        HostFixture::loadInto (host);
        setText ("Mix", "0");

        for (const auto& [name, text] : setting)
            setText (name, text);

        auto audio = halvornhost::makeTestSignal (TestSignal::sine, 48000.0, 2, 0.3);
        const auto input = audio;
        ASSERT_TRUE (host.render (audio, BlockPlan::fixed (480)).wasOk());
        EXPECT_LE (hostingtest::maxDifference (audio, input, 0, audio.getNumSamples()), 1.0e-5f)
            << host.describeParameters().joinIntoString ("\n");
    }
}

TEST_F (HostFixture, ExtremeSettingsStayFinite)
{
    const std::vector<std::vector<std::pair<const char*, const char*>>> settings {
        { { "Freeze", "On" }, { "Mix", "100" }, { "Size", "100" } },
        { { "Decay", "infinite" }, { "Shimmer", "100" }, { "Drift", "100" }, { "Mix", "100" } },
        { { "Input", "+24" }, { "Output", "+24" }, { "Mix", "50" }, { "Duck", "0" }, { "Tone", "100" } },
        { { "Size", "0" }, { "Decay", "2" }, { "Tone", "0" }, { "Input", "-24" }, { "Output", "-24" } },
        { { "Sync", "Off" }, { "Duck", "100" }, { "Shimmer", "100" }, { "Decay", "60" }, { "Size", "100" } },
    };

    for (const auto& setting : settings)
    {
        HostFixture::loadInto (host, 2, 96000.0, 333);

        for (const auto& [name, text] : setting)
            setText (name, text);

        auto audio = halvornhost::makeTestSignal (TestSignal::burst, 96000.0, 2, 1.5);
        ASSERT_TRUE (host.render (audio, BlockPlan::fixed (333)).wasOk());
        EXPECT_TRUE (allFinite (audio)) << host.describeParameters().joinIntoString ("\n");

        // The tail after the input stops stays finite as well.
        auto silence = halvornhost::makeTestSignal (TestSignal::silence, 96000.0, 2, 1.0);
        ASSERT_TRUE (host.render (silence, BlockPlan::fixed (333)).wasOk());
        EXPECT_TRUE (allFinite (silence));
    }
}

TEST_F (HostFixture, ParametersMovedFromOtherThreadsWhileAudioRuns)
{
   #if HALVORN_SANITIZED
    constexpr int numBlocks = 400;
   #else
    constexpr int numBlocks = 2000;
   #endif

    ASSERT_TRUE (host.prepare (48000.0, 256).wasOk());
    std::atomic<bool> audioDone { false };
    std::atomic<bool> allBlocksFinite { true };

    // The audio thread renders noise block after block.
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::Random random (11);

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    block.setSample (channel, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

            host.processBlock (block);

            if (! allFinite (block))
                allBlocksFinite = false;
        }

        audioDone = true;
    });

    // An automation thread moves every parameter, switches included.
    std::thread automation ([&] {
        juce::Random random (5);

        while (! audioDone)
        {
            for (int i = 0; i < 12; ++i)
                host.getParameter (i)->setValueNotifyingHost (random.nextFloat());

            std::this_thread::yield();
        }
    });

    // The message thread keeps reading texts and lets the host hand values to the
    // plug-in's controller, as a host's window does.
    while (! audioDone)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE (host.getParameterText (juce::String (i)).isNotEmpty());
    }

    audio.join();
    automation.join();
    EXPECT_TRUE (allBlocksFinite);

    // Let the host hand over what the automation thread left pending.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Afterwards the plug-in still settles to what was last set.
    ASSERT_TRUE (host.setParameterText ("Bypass", "On").wasOk());
    auto after = halvornhost::makeTestSignal (TestSignal::sine, 48000.0, 2, 0.5);
    const auto input = after;
    ASSERT_TRUE (host.render (after, BlockPlan::fixed (256)).wasOk());
    EXPECT_LE (hostingtest::maxDifference (after, input, 4800, after.getNumSamples() - 4800), 1.0e-6f);
}

// Bus layouts as a host offers them: mono and stereo with the same count on both
// sides are taken, other channel counts are refused and leave the current layout.
// A VST3 host may also switch a bus off; the wrapper then keeps the plug-in in its
// last layout and feeds it silence.
#include "HostFixture.h"

using hostingtest::HostFixture;

namespace
{
struct LayoutCase
{
    const char* label;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

std::vector<LayoutCase> layoutCases()
{
    using Set = juce::AudioChannelSet;
    return {
        { "mono in, mono out", Set::mono(), Set::mono(), true },
        { "stereo in, stereo out", Set::stereo(), Set::stereo(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "three channels", Set::createLCR(), Set::createLCR(), false },
        { "four channels", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 surround", Set::create5point1(), Set::create5point1(), false },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
    };
}
} // namespace

TEST_F (HostFixture, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    for (const auto& layout : layoutCases())
    {
        SCOPED_TRACE (layout.label);

        // Start each case from stereo, prepared.
        ASSERT_TRUE (host.setChannels (2).wasOk());
        EXPECT_EQ (host.supportsLayout (layout.input, layout.output), layout.accepted);

        const auto result = host.setLayout (layout.input, layout.output);
        EXPECT_EQ (result.wasOk(), layout.accepted) << result.getErrorMessage();

        const auto expectedChannels = layout.accepted ? layout.output.size() : 2;
        EXPECT_EQ (host.getNumInputChannels(), expectedChannels);
        EXPECT_EQ (host.getNumOutputChannels(), expectedChannels);

        // Whatever was asked, the plug-in still renders in its current layout.
        ASSERT_TRUE (host.isPrepared());
        const auto audio = render (halvornhost::TestSignal::noise, 0.1);
        EXPECT_EQ (audio.getNumChannels(), expectedChannels);
        EXPECT_TRUE (hostingtest::allFinite (audio));
    }
}

TEST_F (HostFixture, SwitchedOffInputRendersSilenceAndRecovers)
{
    setText ("Mix", "100");
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto switchedOff = host.setLayout (juce::AudioChannelSet::disabled(), stereo);
    ASSERT_TRUE (switchedOff.wasOk()) << switchedOff.getErrorMessage();
    EXPECT_EQ (host.getNumInputChannels(), 0);
    EXPECT_EQ (host.getNumOutputChannels(), 2);

    // Whatever the host leaves in the buffer, the plug-in hears nothing.
    const auto audio = render (halvornhost::TestSignal::noise, 0.5);
    EXPECT_TRUE (hostingtest::allFinite (audio));
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 1.0e-6f);

    // Switched on again, the input reaches the plug-in: at mix 0 it comes out as it went in.
    ASSERT_TRUE (host.setLayout (stereo, stereo).wasOk());
    EXPECT_EQ (host.getNumInputChannels(), 2);
    setText ("Mix", "0");
    auto after = halvornhost::makeTestSignal (halvornhost::TestSignal::noise, 48000.0, 2, 0.2);
    const auto input = after;
    ASSERT_TRUE (host.render (after, halvornhost::BlockPlan::fixed (512)).wasOk());
    EXPECT_LE (hostingtest::maxDifference (after, input, 4800, after.getNumSamples() - 4800), 1.0e-5f);
}

TEST_F (HostFixture, MonoLayoutRendersOneChannelThroughTheWholeChain)
{
    ASSERT_TRUE (host.setChannels (1).wasOk());
    setText ("Mix", "100");
    setText ("Shimmer", "50");

    const auto audio = render (halvornhost::TestSignal::burst, 1.0, halvornhost::BlockPlan::fixed (100));
    ASSERT_EQ (audio.getNumChannels(), 1);
    EXPECT_TRUE (hostingtest::allFinite (audio));
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), 4.0f);

    // Back to stereo on the same instance.
    ASSERT_TRUE (host.setChannels (2).wasOk());
    const auto stereo = render (halvornhost::TestSignal::burst, 0.5);
    EXPECT_EQ (stereo.getNumChannels(), 2);
    EXPECT_TRUE (hostingtest::allFinite (stereo));
}

TEST_F (HostFixture, RefusesChannelCountsOtherThanOneOrTwo)
{
    EXPECT_TRUE (host.setChannels (0).failed());
    EXPECT_TRUE (host.setChannels (3).failed());
    EXPECT_EQ (host.getNumOutputChannels(), 2);
}

// Shared pieces of the hosting tests: the built VST3 bundle, a fixture with one
// loaded instance, and checks on rendered audio.
#pragma once

#include "OfflineHost.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace hostingtest
{
/** The bundle the build made (set by the build as a compile definition). */
inline juce::File pluginBundle()
{
    return juce::File (HALVORN_VST3_BUNDLE);
}

/** The twelve parameters in the plug-in's index order, by the names a host shows. */
inline constexpr std::array<const char*, 12> kParameterNames {
    "Size", "Decay", "Drift", "Shimmer", "Tone", "Mix", "Duck", "Freeze", "Sync", "Input", "Output", "Bypass"
};

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return false;
    }

    return true;
}

/** Largest difference between two buffers over [start, start + length). */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    float result = 0.0f;

    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = start; i < start + length; ++i)
            result = juce::jmax (result, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return result;
}

/** Loads a fresh instance with stereo buses, prepared at 48 kHz for blocks of 512. */
class HostFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadInto (host);
    }

    static void loadInto (halvornhost::OfflineHost& target, int numChannels = 2,
                          double sampleRate = 48000.0, int blockSize = 512)
    {
        const auto loaded = target.load (pluginBundle(), sampleRate, blockSize);
        ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();

        const auto layout = target.setChannels (numChannels);
        ASSERT_TRUE (layout.wasOk()) << layout.getErrorMessage();

        const auto prepared = target.prepare (sampleRate, blockSize);
        ASSERT_TRUE (prepared.wasOk()) << prepared.getErrorMessage();
    }

    /** The parameter with this name; fails the test when there is none. */
    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* found = host.findParameter (name);
        EXPECT_NE (found, nullptr) << "no parameter " << name;
        return found != nullptr ? *found : *host.getParameter (0);
    }

    void setText (const juce::String& name, const juce::String& text)
    {
        const auto result = host.setParameterText (name, text);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    /** A generated signal rendered through the instance in the given blocks. */
    juce::AudioBuffer<float> render (halvornhost::TestSignal signal, double seconds,
                                     const halvornhost::BlockPlan& plan = halvornhost::BlockPlan::fixed (512))
    {
        auto audio = halvornhost::makeTestSignal (signal, host.getSampleRate(), host.getNumOutputChannels(), seconds);
        const auto rendered = host.render (audio, plan);
        EXPECT_TRUE (rendered.wasOk()) << rendered.getErrorMessage();
        return audio;
    }

    halvornhost::OfflineHost host;
};
} // namespace hostingtest

// The benchmarks' input: a buffer filled with uniform white noise from a fixed seed,
// so that every run of a benchmark processes the same samples.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace halvornbench
{
/** Every sample of every channel drawn evenly from -amplitude .. amplitude. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, dist (rng));
}
} // namespace halvornbench

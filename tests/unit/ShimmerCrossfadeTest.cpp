#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double pi = 3.141592653589793;

    /** The engine's wet output (mix 1, no ducking, no pre-delay) for a quiet 440 Hz sine. */
    std::vector<float> wetOutput (float shimmer, double seconds)
    {
        ReverbEngine engine;
        engine.prepare (rate, 512, 2);

        EngineParameters parameters;
        parameters.shimmer = shimmer;
        parameters.mix = 1.0f;
        parameters.duck = 0.0f;
        parameters.sync = false;
        parameters.decay = 0.3f;

        const int total = static_cast<int> (rate * seconds);
        std::vector<float> result (static_cast<size_t> (total));
        juce::AudioBuffer<float> buffer (2, 512);

        for (int start = 0; start < total; start += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto x = static_cast<float> (0.05 * std::sin (2.0 * pi * 440.0 * (start + i) / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            engine.process (buffer, parameters);

            for (int i = 0; i < 512 && start + i < total; ++i)
                result[static_cast<size_t> (start + i)] = buffer.getSample (0, i);
        }

        return result;
    }

    double amplitudeAt (const std::vector<float>& x, size_t from, double hz)
    {
        const double w = 2.0 * pi * hz / rate;
        double re = 0.0, im = 0.0;

        for (size_t n = from; n < x.size(); ++n)
        {
            re += x[n] * std::cos (w * static_cast<double> (n));
            im -= x[n] * std::sin (w * static_cast<double> (n));
        }

        return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (x.size() - from);
    }
} // namespace

// Shimmer 0 is the main reverb alone (no octave-up content reaches the output); from
// there the shimmer comes in by an equal-power crossfade, a = cos(s pi/4) on the main
// reverb and b = sin(s pi/4) on the shimmer, so that shimmer 1 has both at 0.7071.
// Both engines are deterministic, so every setting is a mix of the same two signals.
TEST (ShimmerCrossfade, ShimmerAmountCrossfadesWithEqualPower)
{
    juce::ScopedNoDenormals noDenormals;
    const double seconds = 4.0;
    const auto mainOnly = wetOutput (0.0f, seconds);
    const auto full = wetOutput (1.0f, seconds);
    const size_t tail = static_cast<size_t> (rate * 2.0);

    // At 1 both engines come at 0.7071: the shimmer's part is what the main reverb's
    // part does not explain.
    const float half = std::sqrt (0.5f);
    std::vector<float> shimmerOnly (full.size());
    float peak = 0.0f;

    for (size_t n = 0; n < full.size(); ++n)
    {
        shimmerOnly[n] = (full[n] - half * mainOnly[n]) / half;
        peak = std::max ({ peak, std::abs (full[n]), std::abs (mainOnly[n]) });
    }

    ASSERT_LT (peak, 0.5f);   // well below the limiter, so the wet path is linear
    const double mainOctave = amplitudeAt (mainOnly, tail, 880.0);
    const double shimmerOctave = amplitudeAt (shimmerOnly, tail, 880.0);
    EXPECT_GT (shimmerOctave, 10.0 * mainOctave);
    EXPECT_GT (amplitudeAt (full, tail, 880.0), 0.5 * shimmerOctave);

    for (const float s : { 0.25f, 0.5f, 0.75f })
    {
        const auto mixed = wetOutput (s, seconds);
        const auto a = static_cast<float> (std::cos (s * pi / 4.0));
        const auto b = static_cast<float> (std::sin (s * pi / 4.0));
        double error = 0.0, energy = 0.0;

        for (size_t n = 0; n < mixed.size(); ++n)
        {
            const double expected = a * mainOnly[n] + b * shimmerOnly[n];
            error += (mixed[n] - expected) * (mixed[n] - expected);
            energy += expected * expected;
        }

        EXPECT_LT (error, 1e-6 * energy) << s;
    }
}

// Test signals shared by the engine tests: sines and seeded noise as plain vectors.
#pragma once

#include <cmath>
#include <random>
#include <vector>

namespace testsupport
{
constexpr double twoPi = 6.283185307179586;

inline std::vector<float> sine (double hz, float amplitude, int numSamples, double rate)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * i / rate);
    return v;
}

inline std::vector<float> noise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = dist (rng);
    return v;
}
} // namespace testsupport

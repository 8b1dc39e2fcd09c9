// The reported tail length against the whole engine's real output: a short burst
// through both reverbs must have faded 60 dB below its loudest moment before the
// tail the engine reports has run out.
#include "engine/EngineTiming.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
struct TailCase
{
    float size, decay, shimmer;
};

/** Seconds from the end of a 512-sample noise burst until the wet output's energy per
    512-sample window stays 60 dB below its loudest window, rendered up to a second
    past the reported tail (or to the given limit). */
double measuredRingOut (const EngineParameters& parameters, double renderSeconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    ReverbEngine engine;
    engine.prepare (rate, block, 2);

    juce::AudioBuffer<float> buffer (2, block);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.1f, 0.1f);   // well under the limiter

    const auto numBlocks = static_cast<int> (renderSeconds * rate) / block;
    double loudest = 0.0;
    int lastLoud = 0;
    std::vector<double> energies;
    energies.reserve ((size_t) numBlocks);

    for (int b = 0; b < numBlocks; ++b)
    {
        buffer.clear();
        if (b == 1)   // one block of warm-up, so the burst meets settled smoothers
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, dist (rng));

        engine.process (buffer, parameters);

        double energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);

        energies.push_back (energy);
        loudest = std::max (loudest, energy);
    }

    for (int b = 0; b < numBlocks; ++b)
        if (energies[(size_t) b] > loudest * 1.0e-6)
            lastLoud = b;

    // Window lastLoud is the last one above the line; the burst ended with window 1.
    return (double) (lastLoud + 1 - 2) * block / rate;
}
} // namespace

TEST (ReverbEngineTail, ReportedTailCoversTheRingOutOfABurst)
{
#if HALVORN_SANITIZED
    const TailCase cases[] { { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 1.0f } };
#else
    const TailCase cases[] { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.4f, 0.0f },
                             { 0.0f, 0.0f, 1.0f }, { 0.5f, 0.0f, 0.5f }, { 0.25f, 0.4f, 1.0f } };
#endif

    for (const auto& c : cases)
    {
        EngineParameters p;
        p.size = c.size;
        p.decay = c.decay;
        p.shimmer = c.shimmer;
        p.mix = 1.0f;    // wet only
        p.duck = 0.0f;
        p.sync = false;

        const auto reported = tailSeconds (p);
        const auto measured = measuredRingOut (p, reported + 1.0);

        EXPECT_LE (measured, reported) << "size " << c.size << " decay " << c.decay << " shimmer " << c.shimmer;
        EXPECT_GT (measured, 2.0) << "size " << c.size << " decay " << c.decay << " shimmer " << c.shimmer;
    }
}


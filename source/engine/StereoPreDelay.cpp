/*
 * Delays two channels through rings that share one write position. Each process call stores its
 * input, reads it back between two neighbouring samples and moves the position on. A single delay
 * takes the block-copy path, a delay per sample the loop; both leave the rings in the same layout,
 * so calls can alternate. prepare must run first: while the rings are empty, process returns with
 * the outputs untouched.
 */
#include "StereoPreDelay.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void StereoPreDelay::prepare (int newMaximumDelay, int maximumChunk)
{
    maximumDelay = (float) std::max (newMaximumDelay, 0);

    // Room for the longest delay, its interpolation neighbour and a whole chunk, so a
    // chunk can be written before any of it is read.
    const auto size = juce::nextPowerOfTwo (std::max (newMaximumDelay, 0) + 2 + std::max (maximumChunk, 1));
    // A power-of-two size lets an AND wrap positions, negative ones too: a maximum of 1000 with
    // chunks of 512 asks for 1514 and gets 2048, mask 2047.
    mask = size - 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        rings[ch].assign ((size_t) size, 0.0f);
        // One more than a chunk, because n outputs read n + 1 neighbouring samples.
        scratch[ch].assign ((size_t) std::max (maximumChunk, 1) + 1, 0.0f);
    }

    writePosition = 0;
}

void StereoPreDelay::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writePosition = 0;
}

// Copies in two pieces when the chunk crosses the ring's end; otherwise the second is zero bytes.
// writePosition stays put, because process still measures the delay from it.
void StereoPreDelay::write (const float* in0, const float* in1, int numSamples) noexcept
{
    const auto size = mask + 1;
    const auto first = std::min (numSamples, size - writePosition);
    const float* const ins[] { in0, in1 };

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* ring = rings[ch].data();
        std::memcpy (ring + writePosition, ins[ch], sizeof (float) * (size_t) first);
        std::memcpy (ring, ins[ch] + first, sizeof (float) * (size_t) (numSamples - first));
    }
}

void StereoPreDelay::process (const float* in0, const float* in1, float* out0, float* out1, int numSamples,
                              float delay) noexcept
{
    if (numSamples <= 0 || rings[0].empty())
        return;

    const auto d = juce::jlimit (0.0f, maximumDelay, delay);
    const auto whole = static_cast<int> (std::floor (d));
    const auto fraction = d - (float) whole;

    write (in0, in1, numSamples);

    // Sample i of the chunk reads its neighbours at start + i (older) and start + i + 1.
    const auto size = mask + 1;
    // With writePosition 0, size 2048 and delay 2.25, start is 2045: the first output is
    // ring[2046] plus 0.25 of the step to ring[2045].
    const auto start = (writePosition - whole - 1) & mask;
    const auto count = numSamples + 1;
    float* const outs[] { out0, out1 };

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* older = rings[ch].data() + start;

        // A run past the ring's end is joined in scratch, so the loop below needs no wrapping;
        // numSamples must stay within the prepared chunk for it to fit.
        if (start + count > size)
        {
            auto* linear = scratch[ch].data();
            const auto first = size - start;
            std::memcpy (linear, older, sizeof (float) * (size_t) first);
            std::memcpy (linear + first, rings[ch].data(), sizeof (float) * (size_t) (count - first));
            older = linear;
        }

        auto* out = outs[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto value1 = older[i + 1];
            const auto value2 = older[i];
            out[i] = value1 + fraction * (value2 - value1);
        }
    }

    writePosition = (writePosition + numSamples) & mask;
}

void StereoPreDelay::process (const float* in0, const float* in1, float* out0, float* out1, int numSamples,
                              const float* delays) noexcept
{
    if (numSamples <= 0 || rings[0].empty())
        return;

    auto* ring0 = rings[0].data();
    auto* ring1 = rings[1].data();
    auto w = writePosition;

    for (int i = 0; i < numSamples; ++i)
    {
        // Stored before the read, so a delay of 0 returns this very sample.
        ring0[w] = in0[i];
        ring1[w] = in1[i];

        const auto d = juce::jlimit (0.0f, maximumDelay, delays[i]);
        const auto whole = static_cast<int> (std::floor (d));
        const auto fraction = d - (float) whole;
        const auto index1 = (w - whole) & mask;
        const auto index2 = (index1 - 1) & mask;

        out0[i] = ring0[index1] + fraction * (ring0[index2] - ring0[index1]);
        out1[i] = ring1[index1] + fraction * (ring1[index2] - ring1[index1]);
        w = (w + 1) & mask;
    }

    writePosition = w;
}

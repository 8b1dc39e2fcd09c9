/*
 * Runs a chain of diffuser stages whose delays wander slowly, each by its own bounded random walk.
 * The setters only move targets or walk settings; advance, run once per block, glides the smoothed
 * values towards them, steps the walks and gives one delay per stage. A caller then either reads
 * the taps itself and passes them to combine, or uses process, which does the whole block alone.
 * The random seed belongs to the caller and is updated in place.
 */
#include "ShimmerDiffuser.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace shimmer
{
namespace
{
    float smoothingFor (float rate, float blockSize) noexcept
    {
        // The share of the remaining distance covered per block, for a 200 ms time constant. At 48
        // kHz and 32 samples there are 1500 blocks a second, 300 in 200 ms, so it is 1 -
        // exp(-1/300), about 0.0033.
        return 1.0f - std::exp (-1000.0f / (rate / blockSize * 200.0f));
    }
} // namespace

void DiffuserChain::construct (float rate, const float* ms, int count, float initialWalkRate, float spread, float depthPerUnitMs)
{
    sampleRate = rate;
    blockSize = static_cast<float> (blockLength);
    coefficient = 0.618f;
    sizeFactor = 0.5f;
    walkRate = initialWalkRate;
    rateSpread = spread;
    depthPerUnit = depthPerUnitMs;
    smoothing = smoothingFor (sampleRate, blockSize);
    // Uses the rate, size factor, walk settings and depth set above, so it has to come after them.
    setStageTable (ms, count);
    smoothedLength = targetLength;
}

int DiffuserChain::lineLengthFor (int length) const noexcept
{
    // Room for the walk: the read reaches up to the stage length plus the deepest
    // walk offset (which may overshoot by one step) and one more sample.
    const int walkRoom = static_cast<int> (std::ceil (depthPerUnit * sampleRate / 1000.0f * 1.01f));
    // With a depth unit of 1 ms at 48 kHz the walk room is 48.48 rounded up to 49 samples. It
    // covers a modDepth of up to 1.
    return length + walkRoom + 2 * blockLength + 2;
}

void DiffuserChain::setSampleRate (float rate)
{
    // An unchanged rate must not reach the reset below, which would clear the sound in the lines.
    if (rate == sampleRate)
        return;

    sampleRate = rate;
    updateWalks();
    depthSamples = rate * depthMs / 1000.0f;
    smoothing = smoothingFor (rate, blockSize);
    reset();
}

void DiffuserChain::setStageTable (const float* ms, int count)
{
    count = std::clamp (count, 1, maxStages);

    if (count != stageCount)
    {
        stageCount = count;
        reset();
        updateWalks();
    }

    float longest = 0.0f;

    for (int j = 0; j < stageCount; ++j)
    {
        stageMs[j] = ms[j];
        longest = std::max (longest, stageMs[j] * sampleRate / 1000.0f);
    }

    // Each stage relative to the longest: 10, 20 and 40 ms give 0.25, 0.5 and 1. At least one time
    // must be above zero, or this divides by zero.
    for (int j = 0; j < stageCount; ++j)
        ratios[j] = (stageMs[j] * sampleRate / 1000.0f) / longest;

    baseLength = static_cast<int> (longest);

    for (int j = 0; j < maxStages; ++j)
        stages[j].line.setLength (j < stageCount ? lineLengthFor (baseLength) : 2);

    targetLength = static_cast<float> (baseLength) * sizeFactor;
}

void DiffuserChain::updateWalks() noexcept
{
    const float blockRate = sampleRate / blockSize;

    for (int j = 0; j < maxStages; ++j)
    {
        auto& walk = walks[j];
        const float r = walkRate * std::pow (rateSpread, static_cast<float> (j));

        if (r > 0.0f && blockRate > 0.0f)
        {
            // The walk spans -1 to 1, so it crosses in 1/r seconds. With r = 1.5 and 1500 blocks a
            // second the step is 0.002 and the period 318 blocks.
            walk.stepSize = 2.0f * r / blockRate;
            const float period = std::floor (blockRate / (r * 3.14159f));
            // Capped before the cast, because converting a float too large for int is undefined.
            walk.period = period < static_cast<float> (INT_MAX / 2) ? static_cast<int> (period) : INT_MAX / 2;
        }
        else
        {
            // A walk at rate 0 stands still and is never redrawn.
            walk.stepSize = 0.0f;
            walk.period = INT_MAX / 2;
        }

        // Keeps the direction the walk was moving in, so a rate change does not turn it round.
        walk.step = walk.step < 0.0f ? -walk.stepSize : walk.stepSize;
    }
}

void DiffuserChain::reset() noexcept
{
    for (int j = 0; j < stageCount; ++j)
        stages[j].line.clear();

    smoothedLength = targetLength;
}

void DiffuserChain::settle() noexcept
{
    // Unlike reset, this leaves the lines' contents alone and also jumps the coefficient and
    // depth.
    smoothedLength = targetLength;
    smoothedCoefficient = coefficient;
    smoothedDepth = depthSamples;
}

void DiffuserChain::setSizeFactor (float f) noexcept
{
    sizeFactor = f;
    // The lines are sized for the full base length, so f should not exceed 1.
    targetLength = static_cast<float> (baseLength) * sizeFactor;
}

void DiffuserChain::setRate (float r) noexcept
{
    walkRate = r;
    updateWalks();
}

void DiffuserChain::setDepth (float modDepth) noexcept
{
    depthMs = depthPerUnit * modDepth;
    depthSamples = depthMs * sampleRate / 1000.0f;
}

void DiffuserChain::advance (uint32_t& seed, float* delays) noexcept
{
    smoothedLength += (targetLength - smoothedLength) * smoothing;
    smoothedCoefficient += (coefficient - smoothedCoefficient) * smoothing;
    smoothedDepth += (depthSamples - smoothedDepth) * smoothing;

    for (int j = 0; j < stageCount; ++j)
    {
        auto& walk = walks[j];

        if (walk.countdown <= 0)
        {
            seed = seed * 214013u + 2531011u;
            // Fifteen bits of the generator scaled to -0.5 up to just under 0.5, so the direction
            // flips about half the time.
            const float u = static_cast<float> ((seed >> 16) & 0x7fffu) * 3.0517578125e-05f - 0.5f;

            if (u > 0.0f)
                walk.step = -walk.step;

            walk.countdown = walk.period;
        }

        walk.position += walk.step;

        // At either end the step is forced inwards, overriding a random flip.
        if (walk.position >= 1.0f)
            walk.step = -walk.stepSize;

        if (walk.position <= -1.0f)
            walk.step = walk.stepSize;

        walk.countdown -= 1;
        // A smoothed length of 960, ratio 0.5, position -0.5 and depth 48 give 480 - 24 = 456
        // samples.
        delays[j] = smoothedLength * ratios[j] + walk.position * smoothedDepth;
    }
}

void DiffuserChain::combine (const float* in, float* out, const float* taps) noexcept
{
    // Uses the coefficient that advance smoothed, so advance must have run for this block.
    combineChain (stages, stageCount, in, out, taps, smoothedCoefficient);
}

void DiffuserChain::process (uint32_t& seed, const float* in, float* out) noexcept
{
    float delays[maxStages];
    // process advances by itself; a separate call to advance for the same block would move the
    // walks twice.
    advance (seed, delays);

    for (int j = 0; j < stageCount; ++j)
        stages[j].process (j == 0 ? in : out, out, delays[j], smoothedCoefficient);

    for (int j = 0; j < stageCount; ++j)
        stages[j].line.stepBack();
}
} // namespace shimmer

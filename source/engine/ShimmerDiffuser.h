// The shimmer's diffuser chain: up to 32 modulated allpass stages in series whose
// delays wander by slow random walks drawn from a seed the chains share.
#pragma once

#include "ShimmerUnits.h"

#include <cstdint>

namespace shimmer
{
/** A triangle between -1 and +1 whose direction is redrawn every period blocks. */
struct RandomWalk
{
    float position = 0.0f;
    float stepSize = 0.001f;
    float step = 0.001f;
    int period = 20869;
    int countdown = 20869;
};

class DiffuserChain
{
public:
    static constexpr int maxStages = 32;

    /** Sets the chain up at construction; sizes its lines for the table row. */
    void construct (float rate, const float* ms, int count, float initialWalkRate, float spread, float depthPerUnitMs);

    void setSampleRate (float rate);
    void setStageTable (const float* ms, int count);
    void updateWalks() noexcept;
    void reset() noexcept;
    /** Puts the smoothed length, coefficient and depth at their targets. */
    void settle() noexcept;

    void setCoefficient (float g) noexcept { coefficient = g; }
    void setSizeFactor (float f) noexcept;
    void setRate (float r) noexcept;
    void setDepth (float modDepth) noexcept;

    /** One block through every stage, in place allowed. */
    void process (uint32_t& seed, const float* in, float* out) noexcept;

    /** The first part of process: glides the smoothed values, steps the walks and
        gives each stage's delay for this block. */
    void advance (uint32_t& seed, float* delays) noexcept;

    /** The rest of process, with the stages' taps already read (stage j's 16 taps at
        taps + 16 j): the allpass sums through the stages, then every stage's write
        index steps back. */
    void combine (const float* in, float* out, const float* taps) noexcept;

    int getStageCount() const noexcept { return stageCount; }
    ModulatedAllpass& getStage (int j) noexcept { return stages[j]; }

    float getSmoothedLength() const noexcept { return smoothedLength; }
    float getTargetLength() const noexcept { return targetLength; }
    float getDepthSamples() const noexcept { return depthSamples; }
    int getBaseLength() const noexcept { return baseLength; }
    const RandomWalk& getWalk (int j) const noexcept { return walks[j]; }

private:
    int lineLengthFor (int length) const noexcept;

    float sampleRate = 44100.0f;
    float blockSize = 16.0f;
    int stageCount = 0;
    float walkRate = 0.0f;   // Hz
    float rateSpread = 1.0f;
    float depthPerUnit = 0.0f;   // ms of depth per unit of modDepth
    float depthMs = 0.0f;
    float depthSamples = 0.0f;
    float coefficient = 0.0f;
    float stageMs[maxStages] {};
    float ratios[maxStages] {};
    int baseLength = 0;
    float sizeFactor = 0.5f;
    float targetLength = 0.0f;
    float smoothing = 0.0f;
    float smoothedLength = 0.0f;
    float smoothedCoefficient = 0.0f;
    float smoothedDepth = 0.0f;
    ModulatedAllpass stages[maxStages];
    RandomWalk walks[maxStages];
};
} // namespace shimmer

// The frame's handle on one reverb engine: prepared for the rate, fed CoreParams
// once per block, run in place on the wet path. Outputs silence until its
// engine is in.
#pragma once

#include "CoreParams.h"

class ShimmerHolder
{
public:
    void prepare (double sampleRate, int blockSize);
    void setParams (const CoreParams& params) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
};

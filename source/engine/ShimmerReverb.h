// The shimmer reverb engine: collects input and plays out wet output sample by
// sample, and runs the block function on every 16 collected samples.
#pragma once

#include "ShimmerState.h"

#include <cstdint>

class ShimmerReverb
{
public:
    /** Runs numSamples through the engine; in and out may be the same buffers.
        Returns false, writing nothing, when the selected mode has no block function.
        Input samples that are not finite enter as silence, and a block whose result
        is not finite clears the state, so the output stays finite. */
    bool process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

    ShimmerState state;
    uint32_t seed = 1;
    double sampleRate = 48000.0;
};

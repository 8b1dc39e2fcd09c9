// The engine frame's handle on the shimmer reverb: creates the engine on the first
// prepare, turns CoreParams into the engine's parameters once per block and runs it in place.
#pragma once

#include "CoreParams.h"
#include "ShimmerReverb.h"
#include "ShimmerState.h"

#include <memory>

class ShimmerHolder
{
public:
    ShimmerHolder();
    ~ShimmerHolder();

    /** Creates the engine on the first call (allocates); a new rate clears the
        state and resizes its lines here rather than on the first audio block. After
        such a prepare the next setParams puts every smoothed value at its target at
        once instead of gliding there. */
    void prepare (double sampleRate, int blockSize);

    /** Follows size, decay, drift and tone; sends only the values that changed. */
    void setParams (const CoreParams& params) noexcept;

    /** Replaces both channels by the shimmer's wet signal, 16 samples late. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The shimmer's normalised loop feedback for a decay setting (at most 0.970003
        as a gain, also while frozen). */
    static float feedbackForDecay (float decay) noexcept;

    /** Seconds until the shimmer layer has faded by 60 dB after its input stops,
        with a margin: a fit measured at 48 kHz with tone 1 (its longest case). */
    static double ringOutSeconds (float size, float decay) noexcept;

    /** The engine, or nullptr before the first prepare. */
    ShimmerReverb* getEngine() noexcept { return engine.get(); }

private:
    std::unique_ptr<ShimmerReverb> engine;
    float wanted[ShimmerParam::count];
    float sent[ShimmerParam::count];
    bool settlePending = false;
};

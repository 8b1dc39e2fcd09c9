// The shimmer's two-grain pitch shifter: two windowed grains, half a cycle apart,
// read from a block delay line at a delay that sweeps with the grain's phase.
#pragma once

#include "ShimmerUnits.h"

#include <cstdint>

namespace shimmer
{
class PitchShifter
{
public:
    /** Sets the shifter up at its construction rate and sizes its line. */
    void construct (float rate);

    void setPitch (float st) noexcept;
    /** Above 0.5 the grains are read backwards. */
    void setDirection (float x) noexcept;
    void setWindowMs (float ms) noexcept;
    /** A new rate recomputes the window, base and smoothing and resizes the line
        so that the longest grain delay stays within it. */
    void setSampleRate (float rate);

    /** Replaces the block (already written into the line) by the shifted signal. */
    void process (float* block) noexcept;

    /** process's work for an instruction set (0 SSE2, 1 AVX2); not for callers. */
    template <int instructionSet> void processBody (float* block) noexcept;

    /** Zeroes the line; the grains restart at phases 0 and 0.5, keeping their jitter. */
    void clear() noexcept;

    /** Puts the smoothed grain window and base delay at their targets. */
    void settle() noexcept { smoothedWindow = window; smoothedBase = base; }

    BlockDelay& getLine() noexcept { return line; }
    float getIncrement() const noexcept { return increment; }
    float getWindow() const noexcept { return window; }
    float getPhase (int grain) const noexcept { return phase[grain]; }
    float getJitter (int grain) const noexcept { return jitter[grain]; }

    /** The grain window cos((phase - 0.5) pi) for a phase in 0..1. */
    static float grainWindow (float grainPhase) noexcept;

private:
    void updateIncrement() noexcept;
    int lineLengthFor (float rate) const noexcept;

    float sampleRate = 0.0f;
    float blockSize = 16.0f;
    float semitones = 0.0f;
    float direction = -1.0f;
    float windowMs = 149.25f;
    float window = 0.0f;
    float baseMs = 5.0f;
    float base = 0.0f;
    float jitterDepth = 0.0f;
    float increment = 0.0f;
    float smoothing = 0.0f;
    uint32_t seed = 1235;
    float phase[2] { 0.0f, 0.5f };
    float jitter[2] { 0.0f, 0.0f };
    BlockDelay line;
    float smoothedWindow = 0.0f;
    float smoothedBase = 0.0f;
};
} // namespace shimmer

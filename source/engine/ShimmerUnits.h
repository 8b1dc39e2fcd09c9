// Small building blocks of the shimmer reverb: first-order sections, power-of-two
// block delay lines read through an allpass interpolator, and the modulated allpass stage.
#pragma once

#include "FirstOrderFilter.h"

#include <cstdint>
#include <vector>

namespace shimmer
{
/** Every block the shimmer works on has this many samples. */
constexpr int blockLength = 16;

/** The 256 first-order allpass coefficients for fractional delays of k/256 sample,
    (1 - k/256) / (1 + k/256), capped at 0.99. */
const float* allpassCoefficients() noexcept;

/** Runs one 16-sample block through a first-order section:
    y = b x + state, state = c x - a y. In and out may be the same block. */
void processFirstOrder (FirstOrderFilter& filter, const float* in, float* out) noexcept;

/** processFirstOrder on two blocks at once (the left and right channel), interleaved
    so that the two recurrences overlap; the results are the same. */
void processFirstOrderPair (FirstOrderFilter& first, float* firstBlock, FirstOrderFilter& second, float* secondBlock) noexcept;

/** The smallest power of two that is not below n (at least 2). */
int nextPowerOfTwo (int n) noexcept;

/** A power-of-two circular line written one block at a time at decreasing indexes:
    within a block, sample k goes to (writeIndex - k) AND mask, so larger indexes
    hold older samples. The owner steps the write index back after each block. */
class BlockDelay
{
public:
    /** Resizes to the power of two at or above n; a new size gives a zeroed line
        with write index and interpolation state 0. The only call that allocates. */
    void setLength (int n);

    /** Zeroes the line and the interpolation state; the write index is kept. */
    void clear() noexcept;

    void write (const float* block) noexcept;

    /** Reads 16 samples delay samples behind the block just written, through the
        allpass interpolator. */
    void read (float* out, float delay) noexcept;

    void stepBack() noexcept { writeIndex = (writeIndex - blockLength) & mask; }

    /** read on two lines at once, interleaved; the results are the same. */
    static void readPair (BlockDelay& first, float* firstOut, float firstDelay,
                          BlockDelay& second, float* secondOut, float secondDelay) noexcept;

    int getLength() const noexcept { return length; }

    std::vector<float> buffer;
    int length = 0;
    int mask = 0;
    int writeIndex = 0;
    float state = 0.0f;
};

/** Splits a delay into its whole part and the coefficient of its fractional part.
    A delay below 0 (or not a number) counts as 0. */
struct SplitDelay
{
    int whole;
    float eta;
};

SplitDelay splitDelay (float delay) noexcept;

/** A Schroeder allpass stage (-g + z^-D) / (1 - g z^-D) on a block delay line,
    with D = delay - 16; the line is read before the block is written. */
struct ModulatedAllpass
{
    void process (const float* in, float* out, float delay, float coefficient) noexcept;

    /** The first half of process: the 16 interpolated samples read from the line. */
    void readBlock (float delay, float* taps) noexcept;

    /** The second half: the allpass sums from the 16 taps, written into the line. */
    void combine (const float* in, float* out, const float* taps, float coefficient) noexcept;

    BlockDelay line;
};

/** combine through count stages in series (stage j's output is stage j + 1's input,
    stage j's taps at taps + 16 j), then every stage's write index steps back: the
    same numbers as calling combine and stepBack stage by stage, with the block kept
    in registers from stage to stage. In and out may be the same block. */
void combineChain (ModulatedAllpass* stages, int count, const float* in, float* out, const float* taps,
                   float coefficient) noexcept;

/** How many stages readAllpassTaps reads side by side. */
constexpr int tapLanes = 32;

/** Does readBlock for up to tapLanes stages at once (the reads are independent of
    each other), with the same results: tap k of stage s goes to taps[s * blockLength + k]. */
void readAllpassTaps (ModulatedAllpass* const* stages, const float* delays, int count, float* taps) noexcept;

/** True when the processor can run readAllpassTaps eight lanes at a time and the
    pitch shifter in AVX2. */
bool wideVectorsAvailable() noexcept;

/** Chooses the AVX2 paths (where available; the default) or the SSE2 ones for the
    tap reads and the pitch shifter. Both give the same numbers; tests compare them. */
void setWideVectors (bool shouldUseThem) noexcept;

/** Whether the AVX2 paths are chosen now. */
bool usingWideVectors() noexcept;
} // namespace shimmer

/*
 * Checks the shimmer's building blocks against reference values that the tests compute themselves.
 * Seeded noise runs through the block delay and the allpass stage while plain per-sample
 * recursions give the expected output, and the largest error has to stay tiny. Tests that drive a
 * delay line let the unit write and read a block and then call stepBack once, so its state carries
 * over from block to block. The walk and pitch shifter tests let smoothed values settle before
 * they measure.
 */
#include "engine/ShimmerDiffuser.h"
#include "engine/ShimmerPitchShifter.h"
#include "engine/ShimmerUnits.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

using namespace shimmer;

namespace
{
    std::vector<float> noise (int length, int seed)
    {
        // A fixed seed gives the same samples on every run, so a failure can be reproduced.
        juce::Random random (seed);
        std::vector<float> x (static_cast<size_t> (length));

        for (auto& s : x)
            s = random.nextFloat() * 2.0f - 1.0f;

        return x;
    }

    /** x[n - age], 0 before the start. */
    float at (const std::vector<float>& x, long n, long age)
    {
        // Signed arithmetic keeps n - age negative near the start; an unsigned index would wrap to
        // a huge value there.
        const long i = n - age;
        return i >= 0 && i < static_cast<long> (x.size()) ? x[static_cast<size_t> (i)] : 0.0f;
    }
} // namespace

TEST (ShimmerUnits, CoefficientTableAndLineSizes)
{
    // Entry k is (256 - k) / (256 + k), capped at 0.99. Entries 0 and 1 would be 1 and 0.992, so
    // both hit the cap; entry 2 is 0.984 and is the first one below it.
    const float* table = allpassCoefficients();
    EXPECT_FLOAT_EQ (table[0], 0.99f);
    EXPECT_FLOAT_EQ (table[1], 0.99f);
    EXPECT_NEAR (table[2], 254.0f / 258.0f, 1e-6f);
    EXPECT_NEAR (table[128], 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (table[255], 1.0f / 511.0f, 1e-7f);

    for (int k = 0; k < 256; ++k)
        EXPECT_LE (table[k], 0.99f) << k;

    // Pairs of requested and resulting length. Requests round up to a power of two, exact powers
    // stay as they are (8192), one more sample doubles the line (4097 gives 8192), and a request
    // of 1 gives 2.
    const int lengths[][2] = { { 20000, 32768 }, { 8192, 8192 }, { 4032, 4096 }, { 4097, 8192 }, { 1, 2 } };

    for (const auto& c : lengths)
    {
        BlockDelay line;
        line.setLength (c[0]);
        EXPECT_EQ (line.getLength(), c[1]) << c[0];
        // Length minus one works as a wrap mask only because the length is a power of two.
        EXPECT_EQ (line.mask, c[1] - 1);
    }
}

// The block delay and the allpass stage against the difference equations they
// stand for, over enough blocks to wrap their lines many times.
TEST (ShimmerUnits, DelayReadsAndAllpassStagesMatchTheirEquations)
{
    const int numBlocks = 400;
    const auto x = noise (numBlocks * blockLength, 7);
    // Whole delays use table entry 0, the fractions 0.5 and 0.25 fall exactly on entries 128 and
    // 64, and 0.9 falls between two entries.
    const float delays[] = { 0.0f, 10.5f, 37.25f, 100.9f, 255.0f };

    for (const float delay : delays)
    {
        const int whole = static_cast<int> (delay);
        // The fraction picks one of 256 coefficients by truncation: 37.25 gives index 64 and 192 /
        // 320 = 0.6, while 100.9 gives 230.4 and so index 230. The reference has to truncate the
        // same way or it would drift from the unit.
        const float eta = allpassCoefficients()[static_cast<int> ((delay - static_cast<float> (whole)) * 256.0f)];

        // Block delay: written first, then read delay samples behind.
        BlockDelay line;
        line.setLength (512);
        float y = 0.0f;
        float worst = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            float block[blockLength], out[blockLength];
            std::copy (x.begin() + b * blockLength, x.begin() + (b + 1) * blockLength, block);
            line.write (block);
            // The block is already in the line, so a delay of 0 reaches the current samples.
            // stepBack has to wait until after this read.
            line.read (out, delay);
            line.stepBack();

            for (int k = 0; k < blockLength; ++k)
            {
                const long n = b * blockLength + k;
                // First-order allpass interpolation between two neighbouring samples. The y on the
                // right is the previous output, so y must survive from one block to the next.
                y = eta * (at (x, n, whole) - y) + at (x, n, whole + 1);
                worst = std::max (worst, std::abs (out[k] - y));
            }
        }

        EXPECT_LT (worst, 1e-5f) << "block delay " << delay;

        // Allpass stage: a delay of 16 + D is an allpass of delay D.
        const float stageDelay = std::max (delay, 16.0f);
        // stageDelay is at least 16, so the delays 0 and 10.5 both test the stage at D = 16.
        const int stageWhole = static_cast<int> (stageDelay);
        const float stageEta = allpassCoefficients()[static_cast<int> ((stageDelay - static_cast<float> (stageWhole)) * 256.0f)];
        ModulatedAllpass stage;
        stage.line.setLength (512);
        const float g = 0.6f;
        std::vector<float> w (x.size(), 0.0f);
        float v = 0.0f;
        worst = 0.0f;

        for (int b = 0; b < numBlocks; ++b)
        {
            float block[blockLength];
            std::copy (x.begin() + b * blockLength, x.begin() + (b + 1) * blockLength, block);
            // Input and output are the same buffer, which also covers in-place use; the reference
            // takes its input from x, which stays untouched.
            stage.process (block, block, 16.0f + stageDelay, g);
            stage.line.stepBack();

            for (int k = 0; k < blockLength; ++k)
            {
                const long n = b * blockLength + k;
                // w is the signal stored in the stage's line. With a delay of at least 16 samples,
                // this reads only entries that earlier passes have filled.
                v = stageEta * (at (w, n, stageWhole) - v) + at (w, n, stageWhole + 1);
                const float expected = v - g * x[static_cast<size_t> (n)];
                // The line is fed with the input plus g times the new output, so expected has to
                // be computed first.
                w[static_cast<size_t> (n)] = x[static_cast<size_t> (n)] + g * expected;
                worst = std::max (worst, std::abs (block[k] - expected));
            }
        }

        EXPECT_LT (worst, 1e-5f) << "allpass " << delay;
    }
}

TEST (ShimmerUnits, FirstOrderSectionInPlaceAndSeparateAgree)
{
    const auto x = noise (blockLength * 4, 3);
    FirstOrderFilter inPlace { -0.99869f, 1.0f, -1.0f, 0.0f };
    // Copied before any processing, so both filters start with the same coefficients and state.
    FirstOrderFilter separate = inPlace;

    for (int b = 0; b < 4; ++b)
    {
        float a[blockLength], out[blockLength];
        std::copy (x.begin() + b * blockLength, x.begin() + (b + 1) * blockLength, a);
        // The separate version has to run first, because the in-place call overwrites the input.
        processFirstOrder (separate, a, out);
        processFirstOrder (inPlace, a, a);

        for (int k = 0; k < blockLength; ++k)
            EXPECT_EQ (a[k], out[k]);
    }
}

// The walks stay within one step of +-1, whatever the seed draws, and a depth of
// zero leaves the stage delays fixed.
TEST (ShimmerUnits, WalksStayWithinOneStepOfTheirBounds)
{
    const float ms[] = { 60.0f, 62.0f, 67.2f, 75.6f };

    for (const float depth : { 0.0f, 1.0f })
    {
        DiffuserChain chain;
        chain.construct (48000.0f, ms, 4, 0.7f, 1.047f, 2.0f);
        chain.setRate (5.0f);
        chain.setDepth (depth);
        // Passed to advance by reference and updated there; the last check of the test relies on
        // that.
        uint32_t seed = 1;
        float delays[DiffuserChain::maxStages];
        float lowest = 1e9f, highest = -1e9f;

        for (int b = 0; b < 60000; ++b)
        {
            chain.advance (seed, delays);

            for (int j = 0; j < 4; ++j)
                EXPECT_LE (std::abs (chain.getWalk (j).position), 1.0f + chain.getWalk (j).stepSize) << b;

            // The first 20000 blocks are left out of the extremes, though the bound on the walk is
            // checked from the first block on.
            if (b > 20000)
            {
                lowest = std::min (lowest, delays[3] - chain.getSmoothedLength());
                highest = std::max (highest, delays[3] - chain.getSmoothedLength());
            }
        }

        if (depth == 0.0f)
        {
            EXPECT_EQ (lowest, 0.0f);
            EXPECT_EQ (highest, 0.0f);
        }
        else
        {
            // The last construct argument, 2.0, is a depth in milliseconds: 2 ms at 48 kHz is 96
            // samples to either side. Coming this close also shows that the walk uses its full
            // range.
            EXPECT_NEAR (highest, 96.0f, 2.0f);
            EXPECT_NEAR (lowest, -96.0f, 2.0f);
        }

        EXPECT_NE (seed, 1u);   // the walks were redrawn
    }
}

// The grains read within the line at every rate: no wrap mid-grain, so the
// octave-up output of a sine moves smoothly from sample to sample.
TEST (ShimmerUnits, PitchShifterDoesNotCrackleAtAnyRate)
{
    for (const float rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        PitchShifter shifter;
        // Constructed at 44.1 kHz whatever the rate under test, so setSampleRate has to resize the
        // line itself.
        shifter.construct (44100.0f);
        shifter.setSampleRate (rate);
        shifter.setDirection (1.0f);
        shifter.setPitch (12.0f);
        // The line must hold 154.25 ms plus 134 samples: 7538 samples at 48 kHz, 29750 at 192 kHz.
        EXPECT_GE (static_cast<float> (shifter.getLine().getLength()), (154.25f * rate / 1000.0f) + 134.0f);

        const int numBlocks = static_cast<int> (rate * 2.0f) / blockLength;
        const double omega = 2.0 * 3.141592653589793 * 440.0 / rate;
        float previous = 0.0f;
        float largestStep = 0.0f;
        float largest = 0.0f;
        long n = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            float block[blockLength];

            for (int k = 0; k < blockLength; ++k, ++n)
                block[k] = static_cast<float> (std::sin (omega * static_cast<double> (n)));

            // The input goes into the line first, because process then replaces the block with the
            // shifted output.
            shifter.getLine().write (block);
            shifter.process (block);
            shifter.getLine().stepBack();

            if (static_cast<float> (b * blockLength) > rate)   // after the smoothed window has settled
            {
                for (int k = 0; k < blockLength; ++k)
                {
                    largestStep = std::max (largestStep, std::abs (block[k] - previous));
                    largest = std::max (largest, std::abs (block[k]));
                    previous = block[k];
                }
            }
            else
            {
                // Keeps the last sample of the settling part, so the first measured step is also
                // between neighbours.
                previous = block[blockLength - 1];
            }
        }

        // Without this, a silent output would pass the smoothness check.
        EXPECT_GT (largest, 0.5f) << rate;
        // A full-scale 880 Hz sine moves by at most 2 pi * 880 / 44100 = 0.125 per sample at the
        // lowest rate, and by less at higher ones. The limit leaves room for the grain windows but
        // not for a jump.
        EXPECT_LT (largestStep, 0.2f) << rate;
    }
}

TEST (ShimmerUnits, GrainWindowIsTheCosineHump)
{
    float worst = 0.0f;

    for (int i = 0; i <= 100000; ++i)
    {
        const float phase = static_cast<float> (i) / 100000.0f;
        // Uses the phase already rounded to float, so the comparison measures the window's own
        // error and not that of its argument.
        const float expected = static_cast<float> (std::cos ((static_cast<double> (phase) - 0.5) * 3.141592653589793));
        worst = std::max (worst, std::abs (PitchShifter::grainWindow (phase) - expected));
    }

    EXPECT_LT (worst, 3e-7f);
    EXPECT_NEAR (PitchShifter::grainWindow (0.5f), 1.0f, 1e-7f);
    EXPECT_NEAR (PitchShifter::grainWindow (0.0f), 0.0f, 1e-6f);
}

// The frame's own two-channel stages against the JUCE classes they stand in for, over
// runs long enough to wrap their rings many times: pre-delay against DelayLine
// (linear), high-pass against IIR::Filter, limiter against Compressor.
#include "engine/StereoHighPass.h"
#include "engine/StereoLimiter.h"
#include "engine/StereoPreDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** Chunk lengths that vary, up to the prepared largest chunk. */
std::vector<int> chunkLengths (int total, int largest, unsigned seed)
{
    // The generator is local and seeded by the caller, so the lengths stay the same however many
    // samples the test draws from its own generator.
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> length (1, largest);
    std::vector<int> lengths;

    for (int done = 0; done < total;)
    {
        // Clips the last chunk so that the lengths add up to exactly total: with 100 samples left,
        // a draw of 300 becomes 100. Each draw is at least 1, so the loop ends.
        const auto n = std::min (length (rng), total - done);
        lengths.push_back (n);
        done += n;
    }

    return lengths;
}
} // namespace

// Feeds the same noise to both delays and asks for bit-equal output, without a tolerance. Any
// change to the interpolation arithmetic can therefore fail here, even one too small to hear.
TEST (ReverbEngineFrameStages, PreDelayMatchesJuceDelayLineAcrossRingWraps)
{
    constexpr double rate = 8000.0;   // a short ring, so a few seconds wrap it often
    constexpr int largestChunk = 512;
    // 8000 + 4 = 8004 samples. The run of 96000 samples is about twelve times that long.
    const auto maximumDelay = (int) std::ceil (rate) + 4;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
    reference.setMaximumDelayInSamples (maximumDelay);
    reference.prepare ({ rate, (juce::uint32) largestChunk, 2 });

    StereoPreDelay preDelay;
    preDelay.prepare (maximumDelay, largestChunk);

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::uniform_real_distribution<float> anyDelay (0.0f, (float) maximumDelay);
    const auto total = (int) rate * 12;
    int at = 0;

    for (const auto n : chunkLengths (total, largestChunk, 7))
    {
        std::vector<float> in0 ((size_t) n), in1 ((size_t) n), out0 ((size_t) n), out1 ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            in0[(size_t) i] = sample (rng);
            in1[(size_t) i] = sample (rng);
        }

        // Delays at rest (none, whole, fractional, the longest, beyond it) and gliding.
        const auto kind = (at / 3000) % 6;
        // The kind moves on every 3000 samples and is picked once per chunk from its start: a
        // chunk starting at sample 7000 has kind 2. The last entry lies 50 samples past the
        // maximum on purpose.
        const float restingDelays[] { 0.0f, 1.0f, 37.25f, (float) maximumDelay, (float) maximumDelay + 50.0f };
        std::vector<float> delays ((size_t) n);

        if (kind < 5)
        {
            // Kind 2 draws a new delay for each chunk, so the delay jumps at chunk borders,
            // usually to a fractional value.
            const auto d = kind == 2 ? anyDelay (rng) : restingDelays[kind];
            preDelay.process (in0.data(), in1.data(), out0.data(), out1.data(), n, d);
            // Records the constant delay per sample, so the comparison below can treat resting and
            // gliding chunks alike.
            std::fill (delays.begin(), delays.end(), d);
        }
        else
        {
            // The ramp starts at from and stops one step short of to: from 0 to 8 over four
            // samples gives 0, 2, 4, 6. Passing the array picks the overload with one delay per
            // sample.
            const auto from = anyDelay (rng), to = anyDelay (rng);
            for (int i = 0; i < n; ++i)
                delays[(size_t) i] = from + (to - from) * (float) i / (float) n;
            preDelay.process (in0.data(), in1.data(), out0.data(), out1.data(), n, delays.data());
        }

        for (int i = 0; i < n; ++i)
        {
            // The reference pushes before it pops, so a delay of 0 returns the sample just
            // written. One push and one pop per channel and sample keep its two positions in step.
            reference.pushSample (0, in0[(size_t) i]);
            reference.pushSample (1, in1[(size_t) i]);
            // Only the reference gets a limited delay; the stage was handed the raw 8054. Equality
            // thus also requires the stage to treat a longer delay as the longest.
            const auto d = juce::jlimit (0.0f, (float) maximumDelay, delays[(size_t) i]);
            const auto want0 = reference.popSample (0, d);
            const auto want1 = reference.popSample (1, d);
            ASSERT_EQ (out0[(size_t) i], want0) << "sample " << at + i << ", delay " << delays[(size_t) i];
            ASSERT_EQ (out1[(size_t) i], want1) << "sample " << at + i << ", delay " << delays[(size_t) i];
        }

        at += n;
    }

    // Reset clears the line, as the JUCE line's reset does.
    preDelay.reset();
    float silence[64] {}, left[64], right[64];
    // At a delay of 40, the first 40 outputs read positions from before this call, so leftover
    // noise would show up there; the remaining 24 read the new silence.
    preDelay.process (silence, silence, left, right, 64, 40.0f);
    for (const auto x : left)
        EXPECT_EQ (x, 0.0f);
}

// Runs high-pass and limiter as one chain on both sides and compares only the end result, so a
// mismatch can come from either stage.
TEST (ReverbEngineFrameStages, HighPassAndLimiterMatchTheirJuceClasses)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 80.0f, 1.0f / std::sqrt (2.0f));
        // The JUCE filter holds the state of a single channel, so stereo needs two of them.
        juce::dsp::IIR::Filter<float> referenceFilters[2];
        for (auto& f : referenceFilters)
        {
            f.coefficients = coefficients;
            // Reset comes after the coefficients are assigned because it sizes the filter's state
            // to their order.
            f.reset();
        }

        juce::dsp::Compressor<float> referenceLimiter;
        referenceLimiter.prepare ({ rate, 512, 2 });
        referenceLimiter.setThreshold (-3.0f);
        referenceLimiter.setRatio (20.0f);
        referenceLimiter.setAttack (1.0f);
        referenceLimiter.setRelease (100.0f);

        StereoHighPass highPass;
        // Both sides use the same coefficient values, so a difference can only come from the
        // processing.
        highPass.setCoefficients (*coefficients);
        StereoLimiter limiter;
        // Rate first, then the same threshold, ratio, attack and release as set on the reference
        // above; the two lists must change together.
        limiter.prepare (rate, -3.0f, 20.0f, 1.0f, 100.0f);

        std::mt19937 rng (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        int at = 0;

        for (const auto n : chunkLengths ((int) rate * 2, 512, 11))
        {
            // Quiet and loud stretches, so the limiter both rests and works.
            const auto gain = (at / 4000) % 2 == 0 ? 0.2f : 1.6f;
            // The -3 dB threshold is about 0.71 in amplitude: noise up to 0.2 stays well below it,
            // while noise up to 1.6 goes far over.
            std::vector<float> left ((size_t) n), right ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = gain * sample (rng);
                right[(size_t) i] = gain * sample (rng);
            }

            // Copied before the stages run, because they overwrite their input.
            auto wantLeft = left, wantRight = right;
            highPass.process (left.data(), right.data(), n);
            limiter.process (left.data(), right.data(), n);

            float* channels[] { wantLeft.data(), wantRight.data() };
            for (int ch = 0; ch < 2; ++ch)
            {
                // Wraps one channel's pointer as a mono block, so each filter sees only its own
                // channel.
                juce::dsp::AudioBlock<float> block (&channels[ch], 1, (size_t) n);
                referenceFilters[ch].process (juce::dsp::ProcessContextReplacing<float> (block));
                referenceFilters[ch].snapToZero();
            }

            for (int i = 0; i < n; ++i)
            {
                // The reference follows each channel's level separately, so a loud left channel
                // must not turn down the right one in StereoLimiter either.
                wantLeft[(size_t) i] = referenceLimiter.processSample (0, wantLeft[(size_t) i]);
                wantRight[(size_t) i] = referenceLimiter.processSample (1, wantRight[(size_t) i]);
                ASSERT_EQ (left[(size_t) i], wantLeft[(size_t) i]) << rate << " Hz, sample " << at + i;
                ASSERT_EQ (right[(size_t) i], wantRight[(size_t) i]) << rate << " Hz, sample " << at + i;
            }

            at += n;
        }
    }
}

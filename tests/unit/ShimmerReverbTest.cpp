/*
 * Drives the shimmer reverb through its holder and checks how controls map to engine state, how
 * late the output is, how it sounds, and whether it stays finite and repeatable. A test prepares a
 * holder, usually sets its parameters, and then renders buffers that are overwritten in place, so
 * input needed again must be copied or rebuilt. The holder keeps its tail between renders, which
 * lets a second render of silence measure the decay. Some tests reach into the engine's state to
 * read targets or force a condition. The choice of vector path is a program-wide switch, not part
 * of a holder.
 */
#include "engine/MainReverbHolder.h"
#include "engine/ShimmerHolder.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // Feedback is fixed at 0.5 whatever the decay, so any change of the shimmer's own gain in
    // these tests must come from decay.
    CoreParams coreParams (float size, float decay, float drift, float tone, bool infinite = false)
    {
        CoreParams p;
        p.size = size;
        p.decay = decay;
        p.drift = drift;
        p.tone = tone;
        p.feedback = 0.5f;
        p.infinite = infinite;
        return p;
    }

    /** Runs a holder over a stereo signal in host blocks of the given length. */
    template <typename Holder>
    void render (Holder& holder, std::vector<float>& left, std::vector<float>& right, int hostBlock)
    {
        // The last block is cut to what remains: 44100 samples in blocks of 512 end with one of
        // 68. The right channel must be at least as long as the left, and hostBlock must be
        // positive or the loop would not advance.
        for (size_t start = 0; start < left.size(); start += static_cast<size_t> (hostBlock))
        {
            const int n = static_cast<int> (std::min (left.size() - start, static_cast<size_t> (hostBlock)));
            holder.process (left.data() + start, right.data() + start, n);
        }
    }

    /** Amplitude of the component at frequency hz (Goertzel over the whole signal). */
    double amplitudeAt (const std::vector<float>& x, double hz, double rate)
    {
        // Correlating with both a cosine and a sine makes the result independent of phase, and the
        // factor 2 / N turns the sum into the amplitude. It is exact for a steady tone when the
        // signal spans whole cycles; an empty signal would divide zero by zero.
        const double w = 2.0 * 3.141592653589793 * hz / rate;
        double re = 0.0, im = 0.0;

        for (size_t n = 0; n < x.size(); ++n)
        {
            re += x[n] * std::cos (w * static_cast<double> (n));
            im -= x[n] * std::sin (w * static_cast<double> (n));
        }

        return 2.0 * std::sqrt (re * re + im * im) / static_cast<double> (x.size());
    }

    double rms (const std::vector<float>& x, size_t from, size_t to)
    {
        // The range is half-open and must not be empty, since its length is the divisor. Summing
        // in double keeps long ranges accurate.
        double sum = 0.0;

        for (size_t n = from; n < to; ++n)
            sum += static_cast<double> (x[n]) * x[n];

        return std::sqrt (sum / static_cast<double> (to - from));
    }
} // namespace

TEST (ShimmerReverb, HolderFollowsDecaySizeDriftAndTone)
{
    juce::ScopedNoDenormals noDenormals;
    ShimmerHolder holder;
    holder.prepare (48000.0, 512);
    // Bound by reference, so the effect of each setParams below shows here without fetching the
    // state again.
    auto& state = holder.getEngine()->state;
    EXPECT_EQ (state.mode, 3);
    EXPECT_EQ (state.sampleRate, 48000.0f);

    struct Case { float size, decay, drift, tone; bool infinite; float feedbackGain, highCutHz, sizeFactor, depthMs; };
    // The last four columns are the expected results. Even full decay leaves the feedback gain at
    // about 0.97, below one, so the loop still dies away.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.5f, 0.5f, false, 0.30007f, 7997.0f, 0.55f, 0.3f },
        { 0.5f, 0.5f, 0.5f, 0.5f, false, 0.750025f, 7997.0f, 0.55f, 0.3f },
        { 0.5f, 1.0f, 0.5f, 0.5f, false, 0.970003f, 7997.0f, 0.55f, 0.3f },
        { 0.5f, 1.0f, 0.5f, 0.5f, true, 0.970003f, 7997.0f, 0.55f, 0.3f },   // freeze does not reach it
        { 0.0f, 0.5f, 0.0f, 0.0f, false, 0.750025f, 994.0f, 0.28f, 0.0f },
        { 1.0f, 0.5f, 1.0f, 1.0f, true, 0.750025f, 15000.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // One holder serves all cases and no audio is processed in between, so the targets must be
        // updated by setParams itself.
        holder.setParams (coreParams (c.size, c.decay, c.drift, c.tone, c.infinite));
        EXPECT_NEAR (state.feedbackGain, c.feedbackGain, 2e-6f);
        EXPECT_NEAR (state.params[ShimmerParam::highCut].value, c.highCutHz, 1.0f);
        // At 48 kHz, 83.056 ms is 3986.688 samples; the size factor 0.55 brings that to about
        // 2192.68.
        EXPECT_NEAR (state.blockDelayTarget[0], 48000.0f * 83.056f / 1000.0f * c.sizeFactor, 0.01f);
        EXPECT_NEAR (state.blockDelayTarget[1], 48000.0f * 86.3f / 1000.0f * c.sizeFactor, 0.01f);
        EXPECT_NEAR (state.chains[0].getTargetLength(), static_cast<float> (state.chains[0].getBaseLength()) * c.sizeFactor, 0.01f);
        // There are 48 samples per millisecond at this rate, so a depth of 0.3 ms gives 2 * 0.3 *
        // 48 = 28.8 samples for chain 0 and 43.2 for chain 5.
        EXPECT_NEAR (state.chains[0].getDepthSamples(), 2.0f * c.depthMs * 48.0f, 1e-3f);
        EXPECT_NEAR (state.chains[5].getDepthSamples(), 3.0f * c.depthMs * 48.0f, 1e-3f);
        EXPECT_EQ (state.lowCutFloor, 30.0f);
        EXPECT_EQ (state.mode, 3);
    }

    // A value that is not a real number is never taken.
    const float before = state.feedbackGain;
    // Only decay is NaN here. The gain must keep its value from the last case, about 0.75, rather
    // than become NaN.
    holder.setParams (coreParams (1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f));
    EXPECT_EQ (state.feedbackGain, before);
}

// The tail survives a prepare at the same rate and is cleared by a new rate, which
// is handled inside prepare so the first audio block sees no change.
TEST (ShimmerReverb, PrepareKeepsTheTailUnlessTheRateChanges)
{
    juce::ScopedNoDenormals noDenormals;
    ShimmerHolder holder;
    holder.prepare (44100.0, 100);
    EXPECT_EQ (holder.getEngine()->state.sampleRate, 44100.0f);
    holder.setParams (coreParams (0.5f, 0.5f, 0.5f, 0.5f));

    juce::Random random (5);
    std::vector<float> left (44100), right (44100);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = random.nextFloat() - 0.5f;
    render (holder, left, right, 100);

    // Each call feeds 4410 samples of silence and so uses up part of the tail. What comes out is
    // therefore what the holder had stored before the call.
    auto silentRms = [&holder]
    {
        std::vector<float> l (4410, 0.0f), r (4410, 0.0f);
        render (holder, l, r, 100);
        return rms (l, 0, l.size());
    };

    // Only the block length changes here, from 100 to 256, so the stored tail must still be heard.
    holder.prepare (44100.0, 256);
    EXPECT_GT (silentRms(), 1e-3);

    holder.prepare (96000.0, 256);
    EXPECT_EQ (holder.getEngine()->state.sampleRate, 96000.0f);
    EXPECT_LT (silentRms(), 1e-9);
}

// The wet output is exactly 16 samples late, whatever the host's block length and
// wherever the impulse falls within the engine's blocks.
TEST (ShimmerReverb, WetOutputIsSixteenSamplesLate)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case { int hostBlock; int impulseAt; };
    // The pairs put the impulse at different places in the host blocks: 15 is the second sample of
    // the third block of 7, and 1000 the second sample of the fourth block of 333. A block length
    // of 1 feeds the holder sample by sample.
    const Case cases[] = { { 512, 0 }, { 512, 5 }, { 7, 15 }, { 100, 16 }, { 1, 37 }, { 333, 1000 } };

    for (const auto& c : cases)
    {
        ShimmerHolder holder;
        holder.prepare (48000.0, c.hostBlock);
        holder.setParams (coreParams (0.5f, 0.5f, 0.5f, 0.5f));

        // Settle on silence: the diffusers' coefficients glide in over about a second.
        std::vector<float> left (72000, 0.0f), right (72000, 0.0f);
        render (holder, left, right, c.hostBlock);

        // The buffers now hold the output of the settling run and must be zeroed before the
        // impulse goes in. The holder itself is kept, with its coefficients settled.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        left[static_cast<size_t> (c.impulseAt)] = right[static_cast<size_t> (c.impulseAt)] = 1.0f;
        render (holder, left, right, c.hostBlock);

        // With the impulse at 37, samples 0 to 52 must be silent and sample 53 must carry the
        // first arrival. Checking both sides catches an output that is early as well as one that
        // is late.
        for (int i = 0; i < c.impulseAt + 16; ++i)
            ASSERT_LT (std::abs (left[static_cast<size_t> (i)]), 1e-6f) << c.hostBlock << " " << c.impulseAt << " at " << i;

        EXPECT_GT (std::abs (left[static_cast<size_t> (c.impulseAt + 16)]), 0.05f) << c.hostBlock << " " << c.impulseAt;
        EXPECT_GT (std::abs (right[static_cast<size_t> (c.impulseAt + 16)]), 0.05f) << c.hostBlock << " " << c.impulseAt;
    }
}

// A steady 440 Hz sine comes out with strong content an octave up, far above what
// the main reverb has there.
TEST (ShimmerReverb, SineComesOutAnOctaveUp)
{
    juce::ScopedNoDenormals noDenormals;
    const double rate = 48000.0;
    const auto params = coreParams (0.5f, 0.5f, 0.5f, 0.5f);

    ShimmerHolder shimmer;
    shimmer.prepare (rate, 512);
    shimmer.setParams (params);
    MainReverbHolder mainReverb;
    mainReverb.prepare (rate, 512);
    mainReverb.setParams (params);

    const size_t length = static_cast<size_t> (rate * 6.0);
    std::vector<float> sine (length);
    for (size_t n = 0; n < length; ++n)
        sine[n] = 0.5f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 440.0 * static_cast<double> (n) / rate));

    // Rendering works in place, so each reverb gets its own copy of the same sine.
    auto shimmerLeft = sine, shimmerRight = sine, mainLeft = sine, mainRight = sine;
    render (shimmer, shimmerLeft, shimmerRight, 512);
    render (mainReverb, mainLeft, mainRight, 512);

    // The last two seconds, once both tails have built up.
    const std::vector<float> shimmerTail (shimmerLeft.end() - static_cast<long> (rate * 2.0), shimmerLeft.end());
    const std::vector<float> mainTail (mainLeft.end() - static_cast<long> (rate * 2.0), mainLeft.end());
    // Two seconds hold 1760 whole cycles of 880 Hz and 880 of 440 Hz, so the steady input tone
    // cancels out of the octave measurement.
    const double shimmerOctave = amplitudeAt (shimmerTail, 880.0, rate);
    const double mainOctave = amplitudeAt (mainTail, 880.0, rate);

    EXPECT_GT (shimmerOctave, 0.02);
    EXPECT_GT (shimmerOctave, 10.0 * mainOctave);
    // 660 Hz lies midway between the input and its octave, where a broad smear of energy would
    // show.
    EXPECT_GT (shimmerOctave, 4.0 * amplitudeAt (shimmerTail, 660.0, rate));   // a tone, not a smear
}

// Largest size, drift, decay and tone: a minute of noise, then a minute of silence.
// The level decays and stays finite at every rate (the stage lines hold the walk).
TEST (ShimmerReverb, StaysStableAtTheExtremes)
{
    juce::ScopedNoDenormals noDenormals;
#if HALVORN_SANITIZED
    const double seconds = 8.0;
#else
    const double seconds = 60.0;
#endif

    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        ShimmerHolder holder;
        holder.prepare (rate, 512);
        holder.setParams (coreParams (1.0f, 1.0f, 1.0f, 1.0f));

        const size_t length = static_cast<size_t> (rate * seconds);
        juce::Random random (11);
        std::vector<float> left (length), right (length);
        for (size_t n = 0; n < length; ++n)
        {
            // Each channel draws its own noise, so the two sides are not identical.
            left[n] = random.nextFloat() - 0.5f;
            right[n] = random.nextFloat() - 0.5f;
        }
        render (holder, left, right, 512);

        // The holder is not cleared, so the second render plays only the tail, and the
        // measurements below cover that part alone.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        render (holder, left, right, 512);

        float largest = 0.0f;
        bool finite = true;
        for (size_t n = 0; n < length; ++n)
        {
            // Finiteness needs its own flag: a NaN loses every comparison inside std::max and
            // would leave largest unchanged.
            finite = finite && std::isfinite (left[n]) && std::isfinite (right[n]);
            largest = std::max ({ largest, std::abs (left[n]), std::abs (right[n]) });
        }

        // The first two seconds of the tail are compared with the last two. After 60 s the level
        // must be below 0.3 of the early one; the 8 s run leaves less time to decay, so it only
        // has to fall below 0.9.
        const size_t second = static_cast<size_t> (rate);
        const double early = rms (left, 0, 2 * second);
        const double late = rms (left, length - 2 * second, length);
        EXPECT_TRUE (finite) << rate;
        EXPECT_LT (largest, 20.0f) << rate;
        EXPECT_LT (late, early * (seconds > 30.0 ? 0.3 : 0.9)) << rate;
    }
}

// A non-finite input clears the shimmer instead of poisoning it; sound resumes.
TEST (ShimmerReverb, NonFiniteInputNeverReachesTheOutput)
{
    juce::ScopedNoDenormals noDenormals;

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ShimmerHolder holder;
        holder.prepare (48000.0, 512);
        holder.setParams (coreParams (0.5f, 0.8f, 0.5f, 0.5f));

        juce::Random random (2);
        std::vector<float> left (48000), right (48000);
        for (size_t n = 0; n < left.size(); ++n)
            left[n] = right[n] = random.nextFloat() - 0.5f;
        // One bad sample goes into the left channel only, inside the second block of 512, but both
        // outputs must stay finite.
        left[1000] = bad;
        render (holder, left, right, 512);

        for (size_t n = 0; n < left.size(); ++n)
            ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;

        // The second half starts long after the bad sample. A holder that stayed silent or stuck
        // after clearing would fail here.
        EXPECT_GT (rms (left, 24000, 48000), 0.01);
    }

    // A loop that overflows is cleared before its result is played out.
    ShimmerHolder holder;
    holder.prepare (48000.0, 512);
    // Written straight into the state, with no setParams afterwards that could replace it. With
    // nothing else limiting the level, ten trips at this gain would multiply it by 1e40, beyond
    // the largest float of about 3.4e38.
    holder.getEngine()->state.feedbackGain = 1.0e4f;
    juce::Random random (3);
    std::vector<float> left (48000), right (48000);
    for (size_t n = 0; n < left.size(); ++n)
        left[n] = right[n] = random.nextFloat() - 0.5f;
    render (holder, left, right, 512);

    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n])) << n;
}

// Reading every stage side by side gives exactly what the stages read one by one give.
TEST (ShimmerReverb, SideBySideReadsMatchStageByStage)
{
    juce::ScopedNoDenormals noDenormals;

    for (const float amount : { 0.5f, 1.0f })
    {
        ShimmerHolder batched, plain;
        batched.prepare (48000.0, 512);
        plain.prepare (48000.0, 512);
        // The only difference between the two holders; rate, block length, parameters and input
        // are the same.
        plain.getEngine()->state.batchedReads = false;
        batched.setParams (coreParams (amount, amount, amount, amount));
        plain.setParams (coreParams (amount, amount, amount, amount));

        juce::Random random (9);
        std::vector<float> left (96000), right (96000);
        for (size_t n = 0; n < left.size(); ++n)
        {
            left[n] = random.nextFloat() - 0.5f;
            // The right input falls silent after one second while the left goes on, so the
            // comparison also covers unequal channels.
            right[n] = n < 48000 ? random.nextFloat() - 0.5f : 0.0f;
        }

        // The copies must be taken before the first render, which overwrites left and right with
        // output.
        auto plainLeft = left, plainRight = right;
        render (batched, left, right, 512);
        render (plain, plainLeft, plainRight, 512);

        for (size_t n = 0; n < left.size(); ++n)
        {
            // The comparison is exact, with no tolerance. A NaN in both outputs would fail too,
            // since NaN is not equal to itself.
            ASSERT_EQ (left[n], plainLeft[n]) << n;
            ASSERT_EQ (right[n], plainRight[n]) << n;
        }
    }
}

// The AVX2 paths (the eight-lane tap reads and the pitch shifter, chosen when the
// program runs) give exactly what the SSE2 paths give: the same operations in the
// same order, lane for lane.
TEST (ShimmerReverb, WideAndNarrowVectorPathsGiveTheSameOutput)
{
    if (! shimmer::wideVectorsAvailable())
        GTEST_SKIP() << "this processor has no AVX2";

    juce::ScopedNoDenormals noDenormals;

    struct Setting { double rate; float amount; };

    for (const auto setting : { Setting { 48000.0, 0.5f }, Setting { 44100.0, 1.0f }, Setting { 96000.0, 0.2f } })
    {
        juce::Random random (3);
        std::vector<float> left ((size_t) setting.rate * 2), right (left.size());
        for (size_t n = 0; n < left.size(); ++n)
        {
            left[n] = random.nextFloat() - 0.5f;
            right[n] = n < left.size() / 2 ? random.nextFloat() - 0.5f : 0.0f;
        }

        std::vector<float> outputs[2][2];

        for (const bool wide : { true, false })
        {
            // The switch is set before the holder is created and prepared, so each holder uses a
            // single path from its first sample to its last.
            shimmer::setWideVectors (wide);
            ShimmerHolder holder;
            holder.prepare (setting.rate, 512);
            const auto a = setting.amount;
            holder.setParams (coreParams (a, a, a, a));
            auto l = left, r = right;
            render (holder, l, r, 512);
            // Index 1 holds the wide result and index 0 the narrow one, each with left and then
            // right.
            outputs[wide ? 1 : 0][0] = std::move (l);
            outputs[wide ? 1 : 0][1] = std::move (r);
        }

        // The loop ends on the narrow setting, so the wide one is restored for whatever runs next.
        // This comes before the assertions because a failing ASSERT_EQ returns from the test at
        // once.
        shimmer::setWideVectors (true);

        for (int ch = 0; ch < 2; ++ch)
            for (size_t n = 0; n < left.size(); ++n)
                ASSERT_EQ (outputs[1][ch][n], outputs[0][ch][n]) << setting.rate << " Hz, channel " << ch << ", sample " << n;
    }
}

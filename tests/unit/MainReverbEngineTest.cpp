// The main reverb engine over time: block timing, rate changes, the output guard,
// impulse timing, decay, freeze and long-run stability.
#include "engine/MainReverbHolder.h"
#include "parameters/ParameterMappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
enum { mixIndex = 0, typeIndex = 13 };

constexpr int chunk = 512;

CoreParams makeParams (float size, float drift, float feedback, bool infinite = false, float tone = 1.0f)
{
    CoreParams p;
    p.size = size;
    p.decay = 0.5f;
    p.drift = drift;
    p.tone = tone;
    p.feedback = feedback;
    p.infinite = infinite;
    return p;
}

/** Runs a holder over a signal given per sample; returns both output channels. */
struct Render
{
    std::vector<float> left, right;
};

template <typename Source>
Render render (MainReverbHolder& holder, int numSamples, Source&& source)
{
    Render out;
    out.left.resize ((size_t) numSamples);
    out.right.resize ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        source (i, out.left[(size_t) i], out.right[(size_t) i]);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto n = std::min (chunk, numSamples - start);
        holder.process (out.left.data() + start, out.right.data() + start, n);
    }

    return out;
}

void runSilence (MainReverbHolder& holder, int numSamples)
{
    render (holder, numSamples, [] (int, float& l, float& r) { l = r = 0.0f; });
}

/** The read delay of a unit as the network forms it from the settled state. */
float readDelayOf (const MainReverbState& s, int unit)
{
    float lengths[16];
    lengths[0] = std::max (s.delay, s.depth);

    for (int k = 0; k < 15; ++k)
        lengths[k + 1] = std::max (lengths[k] * s.spacing, s.depth);

    return (float) (std::abs ((double) lengths[unit]) + 33.0);
}

/** Seconds of one pass round the outer loop, averaged over the two chains. */
double passSeconds (const MainReverbState& s)
{
    double sum = 0.0;

    for (int u = 0; u < 16; ++u)
        sum += readDelayOf (s, u);

    return (32.0 + sum / 2.0) / s.sampleRate;
}

//==============================================================================
TEST (MainReverbEngine, BlocksSpanCallsAndTheWetPathIsOneBlockLate)
{
    auto engine = MainReverb::create();
    ASSERT_NE (engine, nullptr);
    const auto dry = engine->getState().dryGain;

    std::vector<float> l (64, 0.25f), r (64, -0.5f);
    float* channels[2] { l.data(), r.data() };

    // Nothing at all for an empty call.
    engine->process (channels, channels, 0, 48000.0, 120.0);
    engine->process (channels, channels, -3, 48000.0, 120.0);
    EXPECT_EQ (engine->getState().blockPosition, 0);
    EXPECT_EQ (l[0], 0.25f);

    // 31 samples run no block step; the 32nd does, after that sample.
    engine->process (channels, channels, 31, 48000.0, 120.0);
    EXPECT_EQ (engine->getState().blockPosition, 31);
    EXPECT_EQ (engine->getState().delayUnits[0].writeIndex, 0);

    float* rest[2] { l.data() + 31, r.data() + 31 };
    engine->process (rest, rest, 1, 48000.0, 120.0);
    EXPECT_EQ (engine->getState().blockPosition, 0);
    EXPECT_EQ (engine->getState().delayUnits[0].writeIndex, 131072 - 32);

    // The first 32 outputs after construction are the dry part only.
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (l[(size_t) i], 0.25f * dry) << i;
        EXPECT_EQ (r[(size_t) i], -0.5f * dry) << i;
    }
}

TEST (MainReverbEngine, ChunkingAndInPlaceProcessingGiveTheSameOutput)
{
    auto a = MainReverb::create();
    auto b = MainReverb::create();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    for (auto* e : { a.get(), b.get() })
    {
        e->setParameter (typeIndex, 0.27083334f);
        e->setParameter (6, 0.8f);
        e->setParameter (12, 0.7f);
    }

    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const int total = 48000;
    std::vector<float> inL ((size_t) total), inR ((size_t) total);

    for (int i = 0; i < total; ++i)
    {
        inL[(size_t) i] = i < 4000 ? noise (random) : 0.0f;
        inR[(size_t) i] = i < 4000 ? noise (random) : 0.0f;
    }

    // Separate buffers in one call per 512 samples...
    std::vector<float> outL ((size_t) total), outR ((size_t) total);

    for (int start = 0; start < total; start += 512)
    {
        const float* in[2] { inL.data() + start, inR.data() + start };
        float* out[2] { outL.data() + start, outR.data() + start };
        a->process (in, out, std::min (512, total - start), 48000.0, 120.0);
    }

    // ...against in place, in calls of odd lengths.
    auto l = inL, r = inR;
    const int lengths[] { 31, 1, 100, 7, 380, 33, 2000 };

    for (int start = 0, k = 0; start < total; ++k)
    {
        const auto n = std::min (lengths[k % 7], total - start);
        float* io[2] { l.data() + start, r.data() + start };
        b->process (io, io, n, 48000.0, 120.0);
        start += n;
    }

    EXPECT_EQ (a->getGuardTrips(), 0);
    EXPECT_EQ (l, outL);
    EXPECT_EQ (r, outR);
    EXPECT_GT (*std::max_element (outL.begin() + 20000, outL.end()), 1e-3f);
}

// The AVX2 paths (chosen at run time where the processor has them) and the SSE2 ones
// give the same output, sample for sample, over rates, sizes and modulation.
TEST (MainReverbEngine, WideAndNarrowVectorPathsGiveTheSameOutput)
{
    if (! MainReverbState::wideVectorsAvailable())
        GTEST_SKIP() << "this processor has no AVX2";

    struct Setting { double rate; float size, drift, feedback; };

    for (const auto setting : { Setting { 48000.0, 0.5f, 0.5f, 0.6f }, Setting { 44100.0, 0.6f, 1.0f, 0.95f },
                                Setting { 96000.0, 0.1f, 0.0f, 0.3f } })
    {
        std::vector<Render> outputs;

        for (const bool wide : { true, false })
        {
            MainReverbState::setWideVectors (wide);
            MainReverbHolder holder;
            holder.prepare (setting.rate, chunk);
            holder.setParams (makeParams (setting.size, setting.drift, setting.feedback));

            std::mt19937 random (4);
            std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
            const auto length = (int) setting.rate;
            outputs.push_back (render (holder, length, [&] (int i, float& l, float& r)
                                       {
                                           l = i < length / 2 ? noise (random) : 0.0f;
                                           r = i < length / 2 ? noise (random) : 0.0f;
                                       }));
        }

        MainReverbState::setWideVectors (true);
        EXPECT_EQ (outputs[0].left, outputs[1].left) << setting.rate << " Hz";
        EXPECT_EQ (outputs[0].right, outputs[1].right) << setting.rate << " Hz";
        EXPECT_GT (*std::max_element (outputs[0].left.begin(), outputs[0].left.end()), 1e-3f) << setting.rate << " Hz";
    }
}

TEST (MainReverbEngine, SameRateKeepsTheTailAndNewRatesClearAndResize)
{
    auto a = MainReverb::create();
    auto b = MainReverb::create();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    auto feed = [] (MainReverb& e, float value)
    {
        std::vector<float> l (4096, value), r (4096, value);
        float* io[2] { l.data(), r.data() };
        e.process (io, io, 4096, 48000.0, 120.0);
        return l;
    };

    feed (*a, 0.1f);
    feed (*b, 0.1f);
    b->setSampleRate (48000.0);
    EXPECT_EQ (feed (*a, 0.0f), feed (*b, 0.0f));

    // 44.1 kHz keeps the line length but clears every line.
    const auto* line = b->getState().delayUnits[2].buffer;
    b->setSampleRate (44100.0);
    EXPECT_EQ (b->getState().delayUnits[2].buffer, line);
    EXPECT_TRUE (std::all_of (line, line + 131072, [] (float x) { return x == 0.0f; }));

    // Unusual rates get lines long enough for the longest read.
    for (auto [rate, length] : std::vector<std::pair<int, int>> { { 22050, 65536 }, { 32000, 65536 }, { 32768, 131072 },
                                                                 { 44100, 131072 }, { 65536, 262144 }, { 96000, 262144 },
                                                                 { 192000, 524288 } })
    {
        EXPECT_EQ (MainReverb::lineLengthForRate (rate), length) << rate;
        const auto longestRead = 2.0 * rate + 2.0 * rate * 500.0 / 48000.0 + 34.0;
        EXPECT_LE (longestRead, length - 33) << rate;
    }

    // Rates no host uses are held inside the supported range.
    b->setSampleRate (0.5);
    EXPECT_EQ (b->getState().sampleRate, (float) MainReverb::minimumRate);
    b->setSampleRate (std::nan (""));
    EXPECT_EQ (b->getState().sampleRate, 48000.0f);
}

TEST (MainReverbEngine, GuardMutesALoudCallAndPassesOneJustBelow)
{
    for (auto [level, muted] : std::vector<std::pair<float, bool>> { { 4.0f, true }, { 3.98f, false }, { 1.0f, false } })
    {
        auto engine = MainReverb::create();
        ASSERT_NE (engine, nullptr);
        engine->setParameter (mixIndex, 0.0f); // dry only: the output is the input

        std::vector<float> l (1024, level), r (1024, 0.0f);
        float* io[2] { l.data(), r.data() };
        engine->process (io, io, 1024, 48000.0, 120.0);

        EXPECT_EQ (l[500], muted ? 0.0f : level) << level;
        EXPECT_EQ (engine->getGuardTrips(), muted ? 1 : 0) << level;
    }
}

TEST (MainReverbEngine, ANonFiniteInputIsClearedWithinOneGuardPeriod)
{
    for (auto bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        MainReverbHolder holder;
        holder.prepare (48000.0, chunk);
        holder.setParams (makeParams (0.3f, 0.5f, 0.8f));

        std::mt19937 random (2);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
        const auto source = [&] (int, float& l, float& r) { l = noise (random); r = noise (random); };
        render (holder, 48000, source);

        // The bad sample lands in the middle of a call; that call is muted whole.
        auto hit = render (holder, chunk, [&] (int i, float& l, float& r) { source (i, l, r); if (i == 200) l = bad; });
        EXPECT_TRUE (std::all_of (hit.left.begin(), hit.left.end(), [] (float x) { return std::isfinite (x); }));

        auto after = render (holder, 48000 * 2, source);
        EXPECT_TRUE (std::all_of (after.left.begin(), after.left.end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_TRUE (std::all_of (after.right.begin(), after.right.end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_GT (std::abs (after.left.back()) + std::abs (after.right.back()), 0.0f) << "the reverb runs on";
        EXPECT_EQ (holder.getEngine()->getGuardTrips(), 1) << bad;
    }
}

//==============================================================================
TEST (MainReverbEngine, ImpulseArrivesWhereTheBlockDelayAndTapsPutIt)
{
    for (auto size : { 0.0f, 0.5f, 0.8f, 1.0f })
    {
        for (auto stereo : { true, false })
        {
            MainReverbHolder holder;
            holder.prepare (48000.0, chunk);
            holder.setParams (makeParams (size, 0.0f, 0.8f));
            runSilence (holder, 48000 * 8);

            const auto& state = holder.getEngine()->getState();
            ASSERT_LT (state.depth, 1e-3f);
            ASSERT_NEAR (state.delay, state.delayTarget, 4.0f); // the smoothing stalls within a rounding step

            // A stereo impulse leaves first through the shorter input line (the right);
            // a left one through the left line. Both then pass each stage's direct path.
            const auto delay = readDelayOf (state, stereo ? 1 : 0);
            const auto expected = 32 + (int) delay;
            const auto out = render (holder, expected + 64, [&] (int i, float& l, float& r)
            {
                l = i == 0 ? 1.0f : 0.0f;
                r = (i == 0 && stereo) ? 1.0f : 0.0f;
            });

            int first = -1;

            for (int i = 0; i < (int) out.left.size() && first < 0; ++i)
                if (std::abs (out.left[(size_t) i]) > 1e-7f || std::abs (out.right[(size_t) i]) > 1e-7f)
                    first = i;

            EXPECT_EQ (first, expected) << "size " << size << (stereo ? " stereo" : " left");
        }
    }
}

/** Energy decay of a short noise burst: reverberation time from the -5 to -35 dB span
    of the backward-integrated energy. */
double measureDecaySeconds (float size, float decay)
{
    MainReverbHolder holder;
    holder.prepare (48000.0, chunk);
    const auto feedback = mfrv::feedbackForDecayTime (size, mfrv::decayToSeconds (decay));
    holder.setParams (makeParams (size, 0.5f, feedback));
    runSilence (holder, 48000 * 6);

    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const auto total = (int) (48000.0 * (mfrv::decayToSeconds (decay) * 0.9 + 6.0));
    const auto out = render (holder, total, [&] (int i, float& l, float& r)
    {
        l = i < chunk ? noise (random) : 0.0f;
        r = i < chunk ? noise (random) : 0.0f;
    });

    std::vector<double> remaining ((size_t) total);
    double sum = 0.0;

    for (int i = total - 1; i >= 0; --i)
    {
        sum += (double) out.left[(size_t) i] * out.left[(size_t) i] + (double) out.right[(size_t) i] * out.right[(size_t) i];
        remaining[(size_t) i] = sum;
    }

    int at5 = -1, at35 = -1;

    for (int i = 0; i < total && at35 < 0; ++i)
    {
        const auto db = 10.0 * std::log10 (remaining[(size_t) i] / remaining[0]);

        if (at5 < 0 && db <= -5.0)
            at5 = i;

        if (db <= -35.0)
            at35 = i;
    }

    return at35 > 0 ? 2.0 * (at35 - at5) / 48000.0 : -1.0;
}

TEST (MainReverbEngine, DecayFollowsTheDecayTimeOfItsFeedback)
{
    // Where a pass round the loop is short against the decay time. Long passes at
    // large sizes decay in a few discrete echoes and are not covered.
    struct Case { float size, decay; };

    for (auto c : { Case { 0.0f, 0.4f }, Case { 0.0f, 0.6f }, Case { 0.25f, 0.6f },
                    Case { 0.5f, 0.4f }, Case { 0.5f, 0.6f }, Case { 0.75f, 0.6f } })
    {
        const auto expected = mfrv::decayToSeconds (c.decay);
        EXPECT_NEAR (measureDecaySeconds (c.size, c.decay), expected, expected * 0.2)
            << "size " << c.size << " decay " << c.decay;
    }
}

/** Seconds from a short burst until its backward-integrated energy is 60 dB down. */
double measureRingOutSeconds (float size, float feedback, double renderSeconds)
{
    MainReverbHolder holder;
    holder.prepare (48000.0, chunk);
    holder.setParams (makeParams (size, 0.5f, feedback));
    runSilence (holder, 48000 * 6);

    std::mt19937 random (4);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const auto total = (int) (48000.0 * renderSeconds);
    const auto out = render (holder, total, [&] (int i, float& l, float& r)
    {
        l = i < chunk ? noise (random) : 0.0f;
        r = i < chunk ? noise (random) : 0.0f;
    });

    std::vector<double> remaining ((size_t) total);
    double sum = 0.0;

    for (int i = total - 1; i >= 0; --i)
    {
        sum += (double) out.left[(size_t) i] * out.left[(size_t) i] + (double) out.right[(size_t) i] * out.right[(size_t) i];
        remaining[(size_t) i] = sum;
    }

    for (int i = 0; i < total; ++i)
        if (remaining[(size_t) i] <= remaining[0] * 1e-6)
            return i / 48000.0;

    return renderSeconds;
}

TEST (MainReverbEngine, RingOutEstimateCoversTheMeasuredTail)
{
    // The wet energy of a large size arrives several seconds late, and its passes are
    // seconds apart: the estimate must cover the measured tail without overshooting far.
    struct Case { float size, feedback; };

    for (auto c : { Case { 0.0f, 0.18f }, Case { 0.0f, 0.9454f }, Case { 0.5f, 0.57f }, Case { 0.75f, 0.1f },
                    Case { 1.0f, 0.025f }, Case { 1.0f, 0.2245f } })
    {
        const auto estimate = MainReverbHolder::ringOutSeconds (c.size, c.feedback);
        const auto measured = measureRingOutSeconds (c.size, c.feedback, estimate * 1.5 + 2.0);
        EXPECT_GE (estimate, measured) << "size " << c.size << " feedback " << c.feedback;
        EXPECT_LE (estimate, measured * 1.6) << "size " << c.size << " feedback " << c.feedback;
    }

    EXPECT_NEAR (MainReverbHolder::transitSeconds (1.0f), 9.43, 0.01);
    EXPECT_NEAR (MainReverbHolder::transitSeconds (0.0f), 0.713, 0.002);
}

TEST (MainReverbEngine, FreezeLosesWhatItsLoopGainImpliesPerPass)
{
    // Frozen: loop gain 0.9100001, no modulation, high cut open. A burst's energy comes
    // back 1 / (1 - g^2) times (through the high cut's power gain a / (2 - a)), and its
    // centre of gravity one pass length times 1 / (1 - g^2) later.
    MainReverbHolder holder;
    holder.prepare (48000.0, chunk);
    holder.setParams (makeParams (0.0f, 0.5f, 0.5f, true, 0.2f));
    runSilence (holder, 48000 * 4);

    const auto& state = holder.getEngine()->getState();
    const double g = state.feedbackGain;
    const double a = state.highCutCoefficient;
    ASSERT_FLOAT_EQ (state.feedbackGain, 0.9100001f);
    ASSERT_LT (state.depth, 0.1f);

    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    double inEnergy = 0.0, inMoment = 0.0;
    const int total = 48000 * 60;
    const auto out = render (holder, total, [&] (int i, float& l, float& r)
    {
        l = i < 4096 ? noise (random) : 0.0f;
        r = i < 4096 ? noise (random) : 0.0f;
        const auto e = (double) l * l + (double) r * r;
        inEnergy += e;
        inMoment += e * i;
    });

    double outEnergy = 0.0, outMoment = 0.0;

    for (int i = 0; i < total; ++i)
    {
        const auto e = (double) out.left[(size_t) i] * out.left[(size_t) i] + (double) out.right[(size_t) i] * out.right[(size_t) i];
        outEnergy += e;
        outMoment += e * i;
    }

    const auto perPass = 1.0 / (1.0 - g * g);
    EXPECT_NEAR (outEnergy / inEnergy / (a / (2.0 - a)), perPass, perPass * 0.03);

    const auto centre = (outMoment / outEnergy - inMoment / inEnergy) / 48000.0;
    EXPECT_NEAR (centre, passSeconds (state) * perPass, passSeconds (state) * perPass * 0.04);

    // Still decaying: the last second is far below the first ones.
    double last = 0.0, early = 0.0;

    for (int i = 0; i < 48000; ++i)
    {
        early += (double) out.left[(size_t) (48000 + i)] * out.left[(size_t) (48000 + i)];
        last += (double) out.left[(size_t) (total - 48000 + i)] * out.left[(size_t) (total - 48000 + i)];
    }

    EXPECT_LT (last, early * 1e-3);
}

TEST (MainReverbEngine, StaysFiniteAndBoundedAtEveryRateAndExtreme)
{
#if HALVORN_SANITIZED
    const double seconds = 8.0;
#else
    const double seconds = 60.0;
#endif

    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        // Largest size, drift and feedback: one run frozen, one at the top of the decay
        // range; the other at the smallest size.
        for (auto params : { makeParams (1.0f, 1.0f, 0.995f, true), makeParams (0.0f, 1.0f, 0.995f, false, 0.0f) })
        {
            MainReverbHolder holder;
            holder.prepare (rate, 2048);
            holder.setParams (params);

            std::mt19937 random (9);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            const auto n = (int) (rate * seconds);
            float peak = 0.0f;
            bool finite = true;
            std::vector<float> l (2048), r (2048);

            for (int start = 0; start < 2 * n; start += 2048)
            {
                for (int i = 0; i < 2048; ++i)
                {
                    l[(size_t) i] = start < n ? noise (random) : 0.0f;
                    r[(size_t) i] = start < n ? noise (random) : 0.0f;
                }

                holder.process (l.data(), r.data(), 2048);

                for (int i = 0; i < 2048; ++i)
                {
                    finite = finite && std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]);
                    peak = std::max ({ peak, std::abs (l[(size_t) i]), std::abs (r[(size_t) i]) });
                }
            }

            EXPECT_TRUE (finite) << rate;
            EXPECT_LT (peak, 30.0f) << rate;
            EXPECT_EQ (holder.getEngine()->getGuardTrips(), 0) << rate;
        }
    }
}
} // namespace

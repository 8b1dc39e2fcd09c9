// The engine frame: gains, mix law, crossfade, pre-delay and feed, high-pass,
// limiter, bypass, mono fold, meters, chunking and unsafe input. Where a check
// needs a known wet signal, both reverb engines are replaced through the
// engine's stand-in seam, so these tests hold whatever the engines sound like.
#include "engine/ReverbEngine.h"
#include "processor/MFRVProcessor.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
using testsupport::twoPi;
using testsupport::sine;
using testsupport::noise;
const float ceiling = std::pow (10.0f, -0.05f);   // -1 dBFS
constexpr float oneStep = 1.0e-7f;                 // the bypass crossfade's rounding

/** Neutral settings: no pre-delay, no ducking, dry only, unity gains. */
EngineParameters neutral()
{
    // Tests start from this and change what they examine; fields not set here keep the defaults of
    // EngineParameters.
    EngineParameters p;
    p.sync = false;
    p.duck = 0.0f;
    p.mix = 0.0f;
    p.shimmer = 0.0f;
    return p;
}

// Level of the samples from `from` up to but not including `to`, which must not be an empty range.
// Pure silence gives minus infinity.
double rmsDb (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return 10.0 * std::log10 (sum / (double) (to - from));
}

/** An engine plus an optional stand-in for both reverb engines. The stand-in sees
    the running sample position of each chunk, so it can write signals that do
    not depend on how the host cuts its blocks. */
struct Rig
{
    using Engines = std::function<void (int position, float* mainL, float* mainR, float* shimL, float* shimR, int n)>;

    Rig (double rate = 48000.0, int block = 512, int channels = 2, Engines e = {})
        : engines (std::move (e))
    {
        engine.prepare (rate, block, channels);
        // With an empty function the real reverb engines stay in place, which several tests use on
        // purpose.
        if (engines)
            engine.setEngineStandIn ([] (void* context, float* a, float* b, float* c, float* d, int n)
                                     {
                                         auto& self = *static_cast<Rig*> (context);
                                         self.chunkLengths.push_back (n);
                                         self.engines (self.position, a, b, c, d, n);
                                         self.position += n;
                                     },
                                     this);
    }

    /** Runs a whole signal through in host blocks; left and right may differ. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, const EngineParameters& p,
                                         int hostBlock = 512)
    {
        // Copying the input gives the output its shape; the loop then overwrites it block by
        // block.
        auto output = input;
        const auto channels = (int) input.size();
        const auto n = (int) input[0].size();

        // Engine state and position carry over from one call to the next, so a test can run a
        // first signal to settle and then go on with another. The last block may be shorter than
        // hostBlock.
        for (int start = 0; start < n; start += hostBlock)
        {
            const auto len = std::min (hostBlock, n - start);
            // The buffer takes its channel count from the input, not from prepare(), which lets
            // tests send a mono or three-channel buffer to a stereo engine.
            juce::AudioBuffer<float> buffer (channels, len);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, len);

            engine.process (buffer, p);

            for (int ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + len, output[(size_t) ch].begin() + start);
        }

        return output;
    }

    // Feeds the same signal to left and right and returns the left output alone.
    std::vector<float> runStereoSame (const std::vector<float>& input, const EngineParameters& p, int hostBlock = 512)
    {
        return run ({ input, input }, p, hostBlock)[0];
    }

    ReverbEngine engine;
    Engines engines;
    int position = 0;
    std::vector<int> chunkLengths;
};

/** Stand-ins: engines that output silence, pass their feed through, or record it. */
void silentEngines (int, float* a, float* b, float* c, float* d, int n)
{
    std::fill (a, a + n, 0.0f); std::fill (b, b + n, 0.0f);
    std::fill (c, c + n, 0.0f); std::fill (d, d + n, 0.0f);
}

// The main buffers already hold the feed and are left alone, while the shimmer pair is silenced.
// At shimmer 0 the wet path therefore carries the feed itself.
void identityEngines (int, float*, float*, float* c, float* d, int n)
{
    std::fill (c, c + n, 0.0f); std::fill (d, d + n, 0.0f);
}

Rig::Engines recordingFeed (std::vector<float>& feed)
{
    // The vector is captured by reference and must outlive the Rig, so tests declare it first.
    // Only the left main feed is stored.
    return [&feed] (int, float* a, float* b, float* c, float* d, int n)
    {
        // Compared before the buffers are silenced below, while they still hold what the engine
        // handed over.
        EXPECT_TRUE (std::equal (a, a + n, c) && std::equal (b, b + n, d)) << "both engines get the same input";
        feed.insert (feed.end(), a, a + n);
        silentEngines (0, a, b, c, d, n);
    };
}

Rig::Engines injecting (std::vector<float> mainSignal, std::vector<float> shimmerSignal = {}, bool invertRight = false)
{
    // Ignores the feed and plays stored signals by running position. The signals are copied into
    // the closure and indexed without a bounds check, so they must be at least as long as
    // everything the Rig runs.
    return [mainSignal, shimmerSignal, invertRight] (int pos, float* a, float* b, float* c, float* d, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto m = mainSignal[(size_t) (pos + i)];
            const auto s = shimmerSignal.empty() ? 0.0f : shimmerSignal[(size_t) (pos + i)];
            a[i] = m; b[i] = invertRight ? -m : m;
            c[i] = s; d[i] = invertRight ? -s : s;
        }
    };
}
} // namespace

TEST (ReverbEngine, GainsAreInDecibelsOnTheDryPath)
{
    // Mix 0 gives the wet signal no weight, so this holds whatever the engines do.
    struct Case { float inDb; float outDb; float expected; };
    // The expected value is the product of both gains: 12 dB and 12 dB make 24 dB, or 15.85.
    // JUCE's conversion treats -100 dB as silence, hence the exact 0.
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f }, Case { -6.0f, 0.0f, 0.5011872f }, Case { 0.0f, 6.0f, 1.9952623f },
                           Case { 24.0f, -24.0f, 1.0f }, Case { -24.0f, 0.0f, 0.0630957f }, Case { 12.0f, 12.0f, 15.848932f },
                           Case { -100.0f, 0.0f, 0.0f } })
    {
        // A fresh engine per case starts at its target gains, so no ramp disturbs the comparison
        // from sample 0 on.
        Rig rig;
        auto p = neutral();
        p.inputGainDb = c.inDb;
        p.outputGainDb = c.outDb;
        const auto in = noise (4096, 0.05f, 1);
        const auto out = rig.runStereoSame (in, p);

        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (out[i], in[i] * c.expected, 1.0e-6f * std::max (1.0f, c.expected)) << c.inDb << " " << c.outDb;
    }
}

TEST (ReverbEngine, MixKeepsEachPartAtFullLevelUpToTheMiddle)
{
    const auto n = 9600;
    const auto wet = sine (1000.0, 0.25f, n, 48000.0);
    const auto dry = noise (n, 0.1f, 2);

    // The finished wet signal alone: mix 1 and a silent input.
    Rig wetOnly (48000.0, 512, 2, injecting (wet));
    auto p = neutral();
    p.mix = 1.0f;
    // This signal has been through the high-pass and limiter already, so the mixes below can be
    // predicted as a plain weighted sum of it and the dry input.
    const auto finishedWet = wetOnly.runStereoSame (std::vector<float> ((size_t) n, 0.0f), p);

    struct Case { float mix; float wetGain; float dryGain; };
    for (const auto& c : { Case { 0.0f, 0.0f, 1.0f }, Case { 0.35f, 0.7f, 1.0f }, Case { 0.5f, 1.0f, 1.0f },
                           Case { 0.75f, 1.0f, 0.5f }, Case { 1.0f, 1.0f, 0.0f } })
    {
        Rig rig (48000.0, 512, 2, injecting (wet));
        p.mix = c.mix;
        const auto out = rig.runStereoSame (dry, p);

        for (size_t i = 0; i < (size_t) n; ++i)
            ASSERT_NEAR (out[i], c.wetGain * finishedWet[i] + c.dryGain * dry[i], 2.0e-6f) << c.mix << " at " << i;
    }
}

TEST (ReverbEngine, ShimmerCrossfadesTheEnginesWithEqualPower)
{
    const auto n = 4800;
    const auto mainSignal = sine (700.0, 0.2f, n, 48000.0);
    const auto shimmerSignal = sine (1900.0, 0.2f, n, 48000.0);

    struct Case { float shimmer; float a; float b; };
    // The gains are the cosine and sine of shimmer times a quarter of pi: 0.5 gives cos(22.5°) =
    // 0.924 and sin(22.5°) = 0.383. The value 3 must act like 1.
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.5f, 0.9238795f, 0.3826834f }, Case { 1.0f, 0.7071068f, 0.7071068f },
                           Case { 3.0f, 0.7071068f, 0.7071068f } })
    {
        auto p = neutral();
        p.mix = 1.0f;
        p.shimmer = c.shimmer;
        Rig rig (48000.0, 512, 2, injecting (mainSignal, shimmerSignal));
        const auto out = rig.runStereoSame (std::vector<float> ((size_t) n, 0.0f), p);

        std::vector<float> blend ((size_t) n);
        for (size_t i = 0; i < blend.size(); ++i)
            blend[i] = c.b * shimmerSignal[i] + c.a * mainSignal[i];

        // The reference gets the ready-made blend as its main signal with shimmer off, so both
        // runs pass the same high-pass and limiter and only the crossfade differs.
        p.shimmer = 0.0f;
        Rig reference (48000.0, 512, 2, injecting (blend));
        const auto expected = reference.runStereoSame (std::vector<float> ((size_t) n, 0.0f), p);

        for (size_t i = 0; i < (size_t) n; ++i)
            ASSERT_NEAR (out[i], expected[i], 5.0e-5f) << c.shimmer << " at " << i;   // the float high-pass rounds
    }
}

TEST (ReverbEngine, PreDelayIsASixteenthNoteAtTheTempoWhenSynced)
{
    struct Case { double rate; bool sync; double bpm; double delay; };
    // A sixteenth note lasts 60 / bpm / 4 seconds: 120 bpm gives 0.125 s, or 6000 samples at 48
    // kHz. The 10 bpm case expects 36000 samples, the length for 20 bpm, and 0 bpm expects the
    // length for 120.
    for (const auto& c : { Case { 48000.0, false, 120.0, 0.0 }, Case { 48000.0, true, 120.0, 6000.0 },
                           Case { 48000.0, true, 300.0, 2400.0 }, Case { 48000.0, true, 10.0, 36000.0 },
                           Case { 48000.0, true, 0.0, 6000.0 }, Case { 96000.0, true, 120.0, 12000.0 },
                           Case { 44100.0, true, 120.0, 5512.5 } })
    {
        std::vector<float> feed;
        Rig rig (c.rate, 512, 2, recordingFeed (feed));
        auto p = neutral();
        p.sync = c.sync;
        p.bpm = c.bpm;
        // The gain is audible in the recorded feed, which shows that the input gain comes before
        // the engines.
        p.inputGainDb = -6.0f;

        std::vector<float> in (40000, 0.0f);
        in[0] = 1.0f;
        rig.runStereoSame (in, p);

        std::vector<float> expected (in.size(), 0.0f);
        const auto whole = (size_t) std::floor (c.delay);
        const auto frac = (float) (c.delay - std::floor (c.delay));
        // Linear interpolation spreads a fractional delay over two samples. At 5512.5 the impulse
        // lands half on 5512 and half on 5513, each about 0.2506.
        expected[whole] = 0.5011872f * (1.0f - frac);
        if (frac > 0.0f)
            expected[whole + 1] = 0.5011872f * frac;

        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR (feed[i], expected[i], 1.0e-6f) << c.rate << " " << c.bpm << " at " << i;
    }
}

TEST (ReverbEngine, TempoChangesGlideThePreDelayOverTwoHundredMilliseconds)
{
    std::vector<float> feed;
    Rig rig (48000.0, 512, 2, recordingFeed (feed));
    auto p = neutral();
    p.sync = true;
    p.bpm = 120.0;

    // Sends an impulse at the start of `length` samples and returns the feed recorded during this
    // call alone. The engine is not reset, so a glide under way continues from call to call.
    const auto impulseAt = [&] (const EngineParameters& params, int length)
    {
        std::vector<float> in ((size_t) length, 0.0f);
        in[0] = 1.0f;
        const auto from = feed.size();
        rig.runStereoSame (in, params);
        std::vector<float> part (feed.begin() + (long) from, feed.end());
        return part;
    };

    auto heard = impulseAt (p, 9600);
    EXPECT_NEAR (heard[6000], 1.0f, 1.0e-6f);

    p.bpm = 240.0;   // 62.5 ms: glides from 6000 to 3000 samples over 9600 samples
    // The delay shrinks by 3000 / 9600 = 0.3125 samples per sample, so the impulse meets the read
    // position after about 6000 / 1.3125 = 4571 samples, inside the 4800 sent.
    heard = impulseAt (p, 4800);   // sent while gliding
    const auto peakAt = std::max_element (heard.begin(), heard.end()) - heard.begin();
    EXPECT_GT (peakAt, 3000);
    EXPECT_LT (peakAt, 6000);
    // Lets the rest of the glide pass before the settled delay is measured.
    impulseAt (p, 9600);

    heard = impulseAt (p, 9600);   // settled
    EXPECT_NEAR (heard[3000], 1.0f, 1.0e-6f);

    p.sync = false;
    // Gives the delay its full 200 ms to reach 0; the next impulse must then come through at once.
    impulseAt (p, 9600);
    heard = impulseAt (p, 512);
    EXPECT_NEAR (heard[0], 1.0f, 1.0e-6f);
}

TEST (ReverbEngine, FreezeAndInfiniteDecayCutTheFeedOverFiftyMilliseconds)
{
    for (const auto freezeByDecay : { false, true })
    {
        std::vector<float> feed;
        Rig rig (48000.0, 512, 2, recordingFeed (feed));
        auto p = neutral();
        // A constant input makes the feed a direct picture of the feed gain: 0.5 is fully open,
        // 0.25 half closed. The 4800 samples last twice as long as the ramp.
        const std::vector<float> in (4800, 0.5f);

        rig.runStereoSame (in, p);
        ASSERT_FLOAT_EQ (feed.back(), 0.5f);

        if (freezeByDecay)
            p.decay = 1.0f;
        else
            p.freeze = true;

        feed.clear();
        rig.runStereoSame (in, p);
        // The ramp has 2400 steps and the first sample already takes one. Index 1199 is thus step
        // 1200, exactly half way, and index 2399 is the last step.
        EXPECT_NEAR (feed[1199], 0.25f, 1.0e-3f);   // half way down after 25 ms
        EXPECT_GT (feed[2398], 0.0f);
        // Exact zero is required here, since a tiny remaining feed would keep adding to a frozen
        // reverb.
        for (size_t i = 2399; i < feed.size(); ++i)
            ASSERT_EQ (feed[i], 0.0f) << i;

        // Both settings are put back whichever one closed the feed, so one set of checks covers
        // the reopening ramp, which must end at the same index.
        p.freeze = false;
        p.decay = 0.4f;
        feed.clear();
        rig.runStereoSame (in, p);
        EXPECT_LT (feed[2398], 0.5f);
        EXPECT_FLOAT_EQ (feed[2399], 0.5f);
    }
}

TEST (ReverbEngine, WetSignalIsHighPassedAtEightyHertz)
{
    // Second-order Butterworth: |H|^2 = r^4 / (1 + r^4), r = f / 80 Hz.
    for (const auto hz : { 20.0, 40.0, 80.0, 160.0, 1000.0 })
    {
        const auto n = 48000;
        const auto wet = sine (hz, 0.25f, n, 48000.0);
        Rig rig (48000.0, 512, 2, injecting (wet));
        auto p = neutral();
        p.mix = 1.0f;
        const auto out = rig.runStereoSame (std::vector<float> ((size_t) n, 0.0f), p);

        // At 80 Hz r4 is 1, giving -3.01 dB; at 20 Hz it is 0.0039, giving about -24.1 dB.
        const auto r4 = std::pow (hz / 80.0, 4.0);
        const auto expectedDb = 10.0 * std::log10 (r4 / (1.0 + r4));
        // Only the second half is measured, after the filter's start-up transient has died away.
        // Input and output use the same range, so their difference is the filter's gain.
        EXPECT_NEAR (rmsDb (out, n / 2, n) - rmsDb (wet, n / 2, n), expectedDb, 0.02) << hz;
    }
}

TEST (ReverbEngine, LimiterAndClipHoldTheWetSignalUnderMinusOneDecibel)
{
    const auto n = 24000;
    // Noise up to 0.9 raised by 24 dB peaks near 14, far above the ceiling of 0.891.
    const auto in = noise (n, 0.9f, 3);
    auto p = neutral();
    p.mix = 1.0f;
    p.inputGainDb = 24.0f;

    // Engines that pass their +24 dB feed straight on must hit the clip; the real
    // engines must stay under it too.
    for (const auto useIdentity : { true, false })
    {
        Rig rig (48000.0, 512, 2, useIdentity ? Rig::Engines (identityEngines) : Rig::Engines {});
        const auto out = rig.run ({ in, in }, p);

        float peak = 0.0f;
        for (const auto& channel : out)
            for (const auto x : channel)
                peak = std::max (peak, std::abs (x));

        // The slack covers the last stage, which rebuilds the output as dry + engaged * (wet -
        // dry) and can round slightly past the ceiling.
        EXPECT_LE (peak, ceiling + oneStep);
        // Only the identity engines have a level known to reach the clip, so only they must touch
        // the ceiling; the real ones just have to stay under it.
        if (useIdentity)
        {
            EXPECT_NEAR (peak, ceiling, oneStep);
        }
    }
}

TEST (ReverbEngine, DuckerLowersTheWetSignalUnderALoudInput)
{
    const auto n = 24000;
    // The wet tone sits at the centre of the ducker's 710 Hz band-pass, so a level drop comes from
    // the ducking and not from that filter.
    const auto wet = sine (710.0, 0.25f, n, 48000.0);
    const auto loud = sine (1000.0, 0.5f, n, 48000.0);

    double levelDb[2];
    for (const auto duck : { 0, 1 })
    {
        Rig rig (48000.0, 512, 2, injecting (wet));
        auto p = neutral();
        // At mix 1 the loud input is absent from the output and acts only as the side-chain.
        p.mix = 1.0f;
        p.duck = duck == 1 ? 0.75f : 0.0f;
        const auto out = rig.runStereoSame (loud, p);
        levelDb[duck] = rmsDb (out, n / 2, n);
    }

    // Amount 0.75 puts the threshold at -37.5 dB. An envelope at the input's peak of -6 dB is 31.5
    // dB over, the ratio is 5.65, and the gain comes to about -26 dB, which leaves a margin.
    EXPECT_LT (levelDb[1], levelDb[0] - 20.0);
}

TEST (ReverbEngine, BypassCrossfadesOverTwentyMillisecondsToTheUntouchedInput)
{
    for (const auto useStandIn : { true, false })
    {
        Rig rig (48000.0, 512, 2, useStandIn ? Rig::Engines (silentEngines) : Rig::Engines {});
        auto p = neutral();
        p.inputGainDb = -6.0206f;   // the engaged output is half the input
        // The constant 0.8 comes out as 0.4 while engaged and 0.8 while bypassed, so the output
        // shows the crossfade position directly.
        const std::vector<float> in (4800, 0.8f);
        rig.runStereoSame (in, p);

        p.bypass = true;
        const auto out = rig.runStereoSame (in, p);
        // The first sample has already taken one of the 960 steps from 0.4 towards 0.8.
        EXPECT_NEAR (out[0], 0.4f + 0.4f / 960.0f, 1.0e-5f);
        // Index 479 is step 480 of 960, the midpoint between 0.4 and 0.8.
        EXPECT_NEAR (out[479], 0.6f, 1.0e-5f);
        EXPECT_LT (out[958], 0.8f);
        // From the last step on the engaged share is 0 and the values must be bit-exact, not
        // merely close.
        for (size_t i = 959; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.8f) << i;

        // Fully bypassed, the host's samples come back exactly, even ones the chain
        // would never take in; the meters keep moving.
        auto odd = noise (2048, 0.3f, 4);
        odd[100] = std::numeric_limits<float>::quiet_NaN();
        odd[200] = std::numeric_limits<float>::infinity();
        // Clears the peak left by the earlier signal, so that the reading below can only come from
        // the bypassed blocks.
        rig.engine.meters.inputPeak[0].exchange (0.0f);
        const auto passed = rig.run ({ odd, odd }, p);
        // NaN does not compare equal to itself, so that sample needs its own test.
        for (size_t i = 0; i < odd.size(); ++i)
            ASSERT_TRUE (passed[0][i] == odd[i] || (std::isnan (odd[i]) && std::isnan (passed[0][i]))) << i;
        EXPECT_GT (rig.engine.meters.inputPeak[0].load(), 0.25f);
        EXPECT_TRUE (std::isfinite (rig.engine.meters.inputPeak[0].load()));

        // Coming back runs the same ramp in reverse: half way at index 479, fully engaged at 959.
        p.bypass = false;
        const auto back = rig.runStereoSame (in, p);
        EXPECT_NEAR (back[479], 0.6f, 1.0e-5f);
        EXPECT_NEAR (back[959], 0.4f, 1.0e-6f);
    }
}

TEST (ReverbEngine, MonoBusFoldsBothWetChannelsIntoOne)
{
    // A wet signal in opposite phase on the two channels cancels in the fold.
    const auto n = 9600;
    const auto wet = sine (1000.0, 0.3f, n, 48000.0);
    const auto in = noise (n, 0.2f, 5);

    struct Case { int preparedChannels; int bufferChannels; };
    // Mono arises in two ways, an engine prepared for one channel and a stereo engine handed a
    // one-channel buffer. Both must fold.
    for (const auto& c : { Case { 1, 1 }, Case { 2, 1 } })
    {
        std::vector<float> leftFeed, rightFeed;
        Rig rig (48000.0, 512, c.preparedChannels, [&] (int pos, float* a, float* b, float* s0, float* s1, int len)
                 {
                     // The feeds are recorded before the injected signal overwrites the same
                     // buffers. They must match, as the single input drives both sides.
                     leftFeed.insert (leftFeed.end(), a, a + len);
                     rightFeed.insert (rightFeed.end(), b, b + len);
                     injecting (wet, {}, true) (pos, a, b, s0, s1, len);
                 });
        // Marker values in the second channel's meters; finding them unchanged later shows that a
        // mono block does not write there.
        rig.engine.meters.inputPeak[1].store (0.123f);
        rig.engine.meters.outputPeak[1].store (0.456f);

        auto p = neutral();
        // At the middle of the mix both parts have full level, so the output equals the input only
        // if the wet channels really cancel.
        p.mix = 0.5f;
        const auto out = rig.run ({ in }, p)[0];

        EXPECT_EQ (leftFeed, rightFeed);
        for (size_t i = 0; i < (size_t) n; ++i)
            ASSERT_NEAR (out[i], in[i], 1.0e-6f) << i;

        EXPECT_EQ (rig.engine.meters.inputPeak[1].load(), 0.123f);
        EXPECT_EQ (rig.engine.meters.outputPeak[1].load(), 0.456f);
        // The wet level is taken before the fold. A sine of amplitude 0.3 has an RMS of 0.212,
        // while the folded signal would read close to 0.
        EXPECT_NEAR (rig.engine.meters.wetRms.load(), 0.3f / std::sqrt (2.0f), 0.01f);   // both wet channels
    }
}

TEST (ReverbEngine, ExtraChannelsOfABufferAreLeftUntouched)
{
    Rig rig (48000.0, 512, 2);
    const auto in = noise (1024, 0.5f, 6);
    auto p = neutral();
    // The gain makes processed channels differ from the input, so the third channel's exact match
    // proves that it was skipped.
    p.inputGainDb = 6.0f;
    const auto out = rig.run ({ in, in, in }, p);
    EXPECT_EQ (out[2], in);
    EXPECT_NE (out[0], in);
}

TEST (ReverbEngine, MetersAreRaisedByAudioAndResetByTheirReader)
{
    Rig rig (48000.0, 512, 2, identityEngines);
    auto& m = rig.engine.meters;
    auto p = neutral();
    p.mix = 1.0f;
    p.outputGainDb = -6.0206f;

    std::vector<float> loud (512, 0.0f), quiet (512, 0.0f);
    loud[10] = 0.6f;
    // The negative sample checks that the meter takes the absolute value.
    quiet[10] = -0.2f;

    rig.run ({ loud, quiet }, p);
    EXPECT_FLOAT_EQ (m.inputPeak[0].load(), 0.6f);
    EXPECT_FLOAT_EQ (m.inputPeak[1].load(), 0.2f);
    // 0.6 at -6 dB is 0.3, less a little taken by the high-pass, so it stays above 0.2.
    EXPECT_GT (m.outputPeak[0].load(), 0.2f);
    EXPECT_GT (m.wetRms.load(), 0.0f);
    const auto firstOutputPeak = m.outputPeak[0].load();

    rig.run ({ quiet, quiet }, p);   // peaks only rise; the level follows the block
    EXPECT_FLOAT_EQ (m.inputPeak[0].load(), 0.6f);
    EXPECT_FLOAT_EQ (m.outputPeak[0].load(), firstOutputPeak);

    // Reads and clears in one step, so no peak raised in between is lost. The next quiet block
    // then shows its own 0.2.
    EXPECT_FLOAT_EQ (m.inputPeak[0].exchange (0.0f), 0.6f);   // the editor's read
    rig.run ({ quiet, quiet }, p);
    EXPECT_FLOAT_EQ (m.inputPeak[0].load(), 0.2f);

    rig.run ({ std::vector<float> (512, 0.0f), std::vector<float> (512, 0.0f) }, p);
    // The second silent block gives the high-pass's ringing from the last impulse time to die out
    // before the wet level is read.
    rig.run ({ std::vector<float> (512, 0.0f), std::vector<float> (512, 0.0f) }, p);
    EXPECT_LT (m.wetRms.load(), 1.0e-3f);

    // Raises the meters again so that reset() has something to clear.
    rig.run ({ loud, loud }, p);
    rig.engine.reset();
    for (auto* meter : { &m.inputPeak[0], &m.inputPeak[1], &m.outputPeak[0], &m.outputPeak[1], &m.wetRms })
        EXPECT_EQ (meter->load(), 0.0f);
}

TEST (ReverbEngine, LongHostBlocksRunInChunksOfThePreparedSize)
{
    const auto n = 10000;
    const auto in = noise (n, 0.4f, 7);
    // Mix, ducking and pre-delay are all on so that the stages with memory take part and would
    // reveal a dependence on where blocks are cut.
    auto p = neutral();
    p.mix = 0.6f;
    p.duck = 0.5f;
    p.sync = true;

    Rig whole (48000.0, 2048, 2, identityEngines);
    const auto reference = whole.runStereoSame (in, p, 5000);
    // Each host block of 5000 is cut on its own into 2048, 2048 and 904; the remainder is not
    // carried into the next block.
    EXPECT_EQ (whole.chunkLengths, (std::vector<int> { 2048, 2048, 904, 2048, 2048, 904 }));

    for (const auto hostBlock : { 64, 2048, 777 })
    {
        Rig rig (48000.0, 2048, 2, identityEngines);
        // The outputs must be bit-identical, so smoothers, delay line and ducker have to advance
        // per sample, whatever the block length.
        EXPECT_EQ (rig.runStereoSame (in, p, hostBlock), reference) << hostBlock;
    }
}

TEST (ReverbEngine, FirstBlockAfterPrepareOrResetStartsAtTheTargets)
{
    Rig rig (48000.0, 512, 2);
    auto p = neutral();
    p.inputGainDb = -12.0f;
    p.outputGainDb = 6.0f;
    const std::vector<float> in (1024, 0.5f);
    // 0.5 at -12 dB and then +6 dB is about 0.2506.
    const auto expected = 0.5f * 0.2511886f * 1.9952623f;

    auto out = rig.runStereoSame (in, p);
    EXPECT_NEAR (out[0], expected, 1.0e-6f);

    p.inputGainDb = 0.0f;   // a change while playing ramps over 20 ms
    out = rig.runStereoSame (in, p);
    // Jumping straight to the new gain would give about 0.998 here; one step of the 960-sample
    // ramp barely moves from 0.2506.
    EXPECT_LT (out[0], 0.3f);
    EXPECT_NEAR (out[1000], 0.5f * 1.9952623f, 1.0e-5f);

    p.inputGainDb = -12.0f;
    // After reset() the next block must take its targets at once, although the gain has just been
    // changed from 0 dB back to -12 dB.
    rig.engine.reset();
    out = rig.runStereoSame (in, p);
    EXPECT_NEAR (out[0], expected, 1.0e-6f);

    p.inputGainDb = 0.0f;
    // prepare() has the same effect, this time from -12 dB up to 0 dB.
    rig.engine.prepare (48000.0, 512, 2);
    out = rig.runStereoSame (in, p);
    EXPECT_NEAR (out[0], 0.5f * 1.9952623f, 1.0e-6f);
}

TEST (ReverbEngine, NonFiniteInputSamplesCountAsSilence)
{
    const auto n = 9600;
    auto clean = noise (n, 0.5f, 8);
    auto poisoned = clean;
    for (const auto at : { 10, 700, 701, 5001 })
    {
        // The clean copy holds zeros exactly where the other gets bad values, so equal outputs
        // mean a bad sample acts as silence.
        clean[(size_t) at] = 0.0f;
        // Positions 10 and 700 become NaN, 701 minus infinity and 5001 plus infinity, so two bad
        // samples in a row are covered too.
        poisoned[(size_t) at] = at % 2 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                            : (at == 701 ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
    }

    auto p = neutral();
    p.mix = 0.5f;
    p.duck = 0.75f;
    p.sync = true;

    for (const auto useIdentity : { true, false })
    {
        Rig a (48000.0, 512, 2, useIdentity ? Rig::Engines (identityEngines) : Rig::Engines {});
        Rig b (48000.0, 512, 2, useIdentity ? Rig::Engines (identityEngines) : Rig::Engines {});
        // Only the left channel is poisoned; the comparison covers both, so a leak into the right
        // through the shared side-chain would show.
        const auto outPoisoned = a.run ({ poisoned, clean }, p);
        const auto outClean = b.run ({ clean, clean }, p);

        EXPECT_EQ (outPoisoned, outClean);
        for (const auto x : outPoisoned[0])
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_EQ (a.engine.meters.inputPeak[0].load(), b.engine.meters.inputPeak[0].load());
    }
}

TEST (ReverbEngine, NothingHappensBeforePrepareOrWithoutSamples)
{
    EngineParameters p;
    const auto in = noise (256, 0.5f, 9);

    // Without prepare() the buffer must come back unchanged and the meters must stay at zero.
    ReverbEngine unprepared;
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.copyFrom (0, 0, in.data(), 256);
    buffer.copyFrom (1, 0, in.data(), 256);
    unprepared.process (buffer, p);
    EXPECT_TRUE (std::equal (in.begin(), in.end(), buffer.getReadPointer (0)));
    EXPECT_EQ (unprepared.meters.inputPeak[0].load(), 0.0f);

    Rig rig;
    // One buffer has channels but no samples, the other samples but no channels; neither may raise
    // a meter.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    rig.engine.process (empty, p);
    rig.engine.process (noChannels, p);
    EXPECT_EQ (rig.engine.meters.inputPeak[0].load(), 0.0f);
}

TEST (ReverbEngine, ResetClearsThePreDelayLine)
{
    std::vector<float> feed;
    Rig rig (48000.0, 512, 2, recordingFeed (feed));
    auto p = neutral();
    p.sync = true;

    // The pre-delay at the default tempo is 6000 samples, so after 3072 the impulse is still
    // inside the line.
    std::vector<float> in (3072, 0.0f);
    in[0] = 1.0f;
    rig.runStereoSame (in, p);
    rig.engine.reset();
    // Together with the first run this passes 9216 samples, well beyond the delay, so an impulse
    // that survived the reset would appear in the feed.
    rig.runStereoSame (std::vector<float> (6144, 0.0f), p);

    for (const auto x : feed)
        ASSERT_EQ (x, 0.0f);
}

TEST (ReverbEngine, OddRatesAndBlockSizesAreClampedToSafeValues)
{
    struct Case { double rate; int block; int channels; };
    // The rates are zero, negative and NaN, the block sizes include 0 and 4096, and the channel
    // counts 0 and 8, each outside what the engine can use directly.
    for (const auto& c : { Case { 0.0, 512, 2 }, Case { -44100.0, 0, 0 }, Case { std::nan (""), 4096, 8 } })
    {
        std::vector<float> feed;
        Rig rig (c.rate, c.block, c.channels, recordingFeed (feed));
        auto p = neutral();
        p.sync = true;
        std::vector<float> in (7000, 0.0f);
        in[0] = 1.0f;
        // Host blocks of 3000 exceed the largest chunk of 2048, so the engine must cut them even
        // when 4096 was asked for.
        rig.runStereoSame (in, p, 3000);
        // An impulse at 6000 means 125 ms at 48 kHz, so each bad rate was replaced by that one.
        EXPECT_NEAR (feed[6000], 1.0f, 1.0e-6f) << "48 kHz assumed";
        EXPECT_LE (*std::max_element (rig.chunkLengths.begin(), rig.chunkLengths.end()), 2048);
    }
}

TEST (ReverbEngine, TheProcessorsBlockRunsThroughTheFrame)
{
    MFRVProcessor processor;
    // Takes a value in the parameter's own units, such as decibels, and converts it to the 0 to 1
    // range that JUCE parameters are set with.
    const auto set = [&] (const char* id, float value)
    {
        auto* param = processor.valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    // Set before prepareToPlay(), so the first block starts at these values and can be checked
    // from sample 0.
    set ("mix", 0.0f);
    set ("input", -6.0206f);
    processor.prepareToPlay (48000.0, 512);

    const auto in = noise (512, 0.5f, 12);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto runBlock = [&]
    {
        // processBlock() works in place, so the input is copied in afresh before each call;
        // otherwise a second call would process its own output.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in.data(), 512);
        processor.processBlock (buffer, midi);
    };

    runBlock();
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), 0.5f * in[(size_t) i], 1.0e-6f) << i;
    EXPECT_GT (processor.engine.meters.inputPeak[0].load(), 0.4f);   // the editor's meters move

    set ("bypass", 1.0f);
    for (int i = 0; i < 3; ++i)   // the 960-sample crossfade ends inside the second block
        runBlock();
    // The third block lies wholly after the crossfade, so its output must equal the input bit for
    // bit.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), in[(size_t) i]) << i;
}

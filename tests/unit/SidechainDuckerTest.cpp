// The ducker: switching, thresholds, the static curve, time constants, the fades
// and the wide band-pass on the wet signal.
#include "engine/SidechainDucker.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using testsupport::twoPi;
using testsupport::sine;
using testsupport::noise;

// Peak of the half-open range from..to in dB; an all-zero range gives minus infinity.
float peakDb (const std::vector<float>& v, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (v[(size_t) i]));
    return 20.0f * std::log10 (peak);
}

/** Runs the ducker over whole signals in chunks of the prepared block size, the
    same wet signal on both channels and the same sidechain on both inputs. */
struct DuckerRig
{
    // Calls prepare before reset, so each rig starts ready to process at the given rate.
    explicit DuckerRig (double rate = 48000.0, int block = 512) : blockSize (block)
    {
        ducker.prepare (rate, block);
        ducker.reset();
    }

    // The ducker keeps its state between calls, so successive runs act as one continuous stream.
    // Taking wet by value leaves the caller's copy unprocessed for comparison.
    std::vector<float> run (std::vector<float> wet, const std::vector<float>& sidechain, float amount)
    {
        auto right = wet;
        const auto n = (int) wet.size();
        for (int start = 0; start < n; start += blockSize)
        {
            // The last chunk may be shorter: 4800 samples in blocks of 512 make nine full chunks
            // and one of 192.
            const auto len = std::min (blockSize, n - start);
            ducker.process (wet.data() + start, right.data() + start, sidechain.data() + start,
                            sidechain.data() + start, len, amount);
        }
        // Equal inputs on both channels must give equal outputs, so every test that uses the rig
        // also checks the channels against each other.
        EXPECT_EQ (wet, right);
        return wet;
    }

    SidechainDucker ducker;
    int blockSize;
};

// Level from the mean square over from..to, summed in double so that long ranges lose no
// precision. It suits slow tones whose peaks may fall between windows.
float rmsDb (const std::vector<float>& v, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) v[(size_t) i] * v[(size_t) i];
    return (float) (10.0 * std::log10 (sum / (to - from)));
}

float overDb (float envelope, float threshold) { return 20.0f * std::log10 (envelope / threshold); }
} // namespace

TEST (SidechainDucker, DuckAtZeroOrBelowLeavesTheWetSignalBitForBit)
{
    // NaN has to count as off. Every ordered comparison with it is false, so a check written the
    // other way round would let it through.
    for (const auto amount : { 0.0f, -0.5f, std::nanf ("") })
    {
        DuckerRig rig;
        const auto wet = noise (4800, 0.5f, 1);
        const auto loud = sine (1000.0, 0.9f, 4800, 48000.0);

        EXPECT_EQ (rig.run (wet, loud, amount), wet) << amount;
        EXPECT_FALSE (rig.ducker.isActive());
    }
}

TEST (SidechainDucker, ThresholdIsMinusFiftyTimesDuckDecibels)
{
    struct Case { float amount; float thresholdDb; };
    // The last case lies above the range and is held at 1, which gives -50 dB instead of -200.
    for (const auto& c : { Case { 0.75f, -37.5f }, Case { 1.0f, -50.0f }, Case { 0.2f, -10.0f }, Case { 4.0f, -50.0f } })
    {
        DuckerRig rig;
        // The amount reaches the detectors through process, so a short silent run is enough to set
        // the threshold.
        rig.run (std::vector<float> (64, 0.0f), std::vector<float> (64, 0.0f), c.amount);

        EXPECT_TRUE (rig.ducker.isActive());
        EXPECT_NEAR (20.0f * std::log10 (rig.ducker.getDetector (0).threshold), c.thresholdDb, 1.0e-4f) << c.amount;
        EXPECT_EQ (rig.ducker.getDetector (0).threshold, rig.ducker.getDetector (1).threshold);
    }

    DuckerRig rig;
    rig.run (std::vector<float> (64, 0.0f), std::vector<float> (64, 0.0f), 0.75f);
    // -37.5 dB as a linear value: 10^(-37.5 / 20) = 0.013335.
    EXPECT_NEAR (rig.ducker.getDetector (0).threshold, 0.013335f, 1.0e-6f);
}

TEST (SidechainDucker, DuckAboveOneActsAsOne)
{
    const auto wet = noise (9600, 0.5f, 2);
    const auto sidechain = noise (9600, 0.8f, 3);

    DuckerRig one, more;
    EXPECT_EQ (one.run (wet, sidechain, 1.0f), more.run (wet, sidechain, 7.0f));
}

TEST (SidechainDucker, StaticCurveRatioGrowsWithTheOvershoot)
{
    DuckerRig rig;
    // Silence sets the threshold for 0.75 and leaves the envelope at 0.
    rig.run (std::vector<float> (16, 0.0f), std::vector<float> (16, 0.0f), 0.75f);

    struct Case { float overDb; float gainDb; };
    // The ratio is 2.5 plus a tenth of the overshoot in dB, and the gain is -over * (1 - 1 /
    // ratio). At 10 dB over, the ratio is 3.5 and the gain -7.14 dB; at 20 dB it is 4.5 and -15.56
    // dB; at 50 dB it is 7.5 and -43.33 dB.
    for (const auto& c : { Case { 10.0f, -7.142857f }, Case { 20.0f, -15.555556f }, Case { 30.0f, -24.545455f },
                           Case { 50.0f, -43.333333f } })
    {
        // A copy, so each case starts from the same empty envelope and the rig's own detector
        // stays unchanged.
        auto detector = rig.ducker.getDetector (0);
        const auto level = detector.threshold * std::pow (10.0f, c.overDb / 20.0f);

        float gain = 1.0f;
        // 20000 samples are some 278 attack time constants at 48 kHz, so the envelope has settled
        // on the level.
        for (int i = 0; i < 20000; ++i)
            gain = detector.process (i % 2 == 0 ? level : -level);   // the level is |x|

        EXPECT_NEAR (overDb (detector.envelope, detector.threshold), c.overDb, 1.0e-3f);
        EXPECT_NEAR (20.0f * std::log10 (gain), c.gainDb, 2.0e-3f) << c.overDb;
    }
}

TEST (SidechainDucker, ASidechainAtTheThresholdCountsAsSilence)
{
    DuckerRig rig;
    rig.run (std::vector<float> (16, 0.0f), std::vector<float> (16, 0.0f), 0.5f);

    auto detector = rig.ducker.getDetector (0);
    // The comparison with the threshold is strict: at exactly the threshold the gain is exactly 1
    // and the envelope never leaves 0.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (detector.process (detector.threshold), 1.0f);

    EXPECT_EQ (detector.envelope, 0.0f);

    // Once over, a level back at the threshold releases the envelope towards 0.
    for (int i = 0; i < 1000; ++i)
        detector.process (detector.threshold * 4.0f);
    const auto held = detector.envelope;
    // One sample is enough, because the release starts with the first sample that is not over the
    // threshold.
    detector.process (detector.threshold);
    EXPECT_LT (detector.envelope, held);
}

TEST (SidechainDucker, TimeConstantsFollowTheRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        DuckerRig rig (rate, 256);
        rig.run (std::vector<float> (16, 0.0f), std::vector<float> (16, 0.0f), 1.0f);
        // Takes the second channel, so its coefficients are covered as well.
        auto detector = rig.ducker.getDetector (1);

        // One-pole coefficients of the form exp(-1 / (seconds * rate)). At 48 kHz, 1.5 ms is 72
        // samples and the attack is exp(-1 / 72) = 0.986.
        EXPECT_FLOAT_EQ (detector.attack, (float) std::exp (-1.0 / (0.0015 * rate)));
        EXPECT_FLOAT_EQ (detector.fastRelease, (float) std::exp (-1.0 / (0.06 * rate)));
        EXPECT_FLOAT_EQ (detector.slowRelease, (float) std::exp (-1.0 / (1.2 * rate)));

        // Attack: a step reaches 1 - 1/e of its level after 1.5 ms.
        const auto level = detector.threshold * 1000.0f;
        const auto attackSamples = (int) std::lround (0.0015 * rate);
        for (int i = 0; i < attackSamples; ++i)
            detector.process (level);
        EXPECT_NEAR (detector.envelope / level, 1.0f - std::exp (-1.0f), 0.01f) << rate;

        // Release: mostly the 60 ms constant, with a 30 % share of the 1.2 s one:
        // after 60 ms of silence about 0.49 of the level is left, after 300 ms about 0.03.
        for (int i = 0; i < 20000; ++i)
            detector.process (level);
        // The level was held long enough for the envelope to be full, so the ratios below measure
        // the release alone.
        const auto start = detector.envelope;
        const auto releaseSamples = (int) std::lround (0.06 * rate);
        for (int i = 0; i < releaseSamples; ++i)
            detector.process (0.0f);
        // The shares blend the decay rates, not two separate tails: 0.7 / 60 + 0.3 / 1200 = 0.0119
        // per ms, so 60 ms leave e^-0.715 = 0.489. Adding two tails would leave about 0.54.
        EXPECT_NEAR (detector.envelope / start, 0.489f, 0.01f) << rate;
        for (int i = 0; i < 4 * releaseSamples; ++i)
            detector.process (0.0f);
        // The four further stretches make 300 ms in total: e^-3.575 = 0.028.
        EXPECT_NEAR (detector.envelope / start, 0.028f, 0.004f) << rate;
    }
}

TEST (SidechainDucker, DucksUnderALoudInputAndRecoversAfterIt)
{
    const double rate = 48000.0;
    const auto n = 48000;
    const auto wet = sine (710.0, 0.5f, n, rate);

    // 20 dB over the -37.5 dB threshold for 0.5 s, then silence.
    auto sidechain = sine (1000.0, std::pow (10.0f, -17.5f / 20.0f), n, rate);
    std::fill (sidechain.begin() + n / 2, sidechain.end(), 0.0f);

    DuckerRig rig (rate, 512);
    const auto out = rig.run (wet, sidechain, 0.75f);
    const auto reference = peakDb (wet, 0, 4800);

    // Measured from 400 to 500 ms, still under the loud part. The curve gives -15.56 dB for a
    // steady 20 dB overshoot; the tolerance covers the ripple of a rectified sine.
    EXPECT_NEAR (peakDb (out, 19200, 24000) - reference, -15.5f, 1.0f);         // ducked by the curve
    // After 100 ms the envelope has dropped by about 10 dB of its 20 dB overshoot, so the curve
    // still asks for several dB of reduction.
    EXPECT_LT (peakDb (out, 24000 + 4320, 24000 + 4800) - reference, -4.0f);   // still ducked 100 ms later
    // At the blended release rate, a 20 dB overshoot is used up after roughly 193 ms, well before
    // this window starts.
    EXPECT_NEAR (peakDb (out, 24000 + 14400, 24000 + 19200) - reference, 0.0f, 0.05f);   // back after 300 ms
}

TEST (SidechainDucker, SwitchingOffFadesOverTwentyMillisecondsThenPassesTheWetSignal)
{
    const auto loud = sine (1000.0, 0.9f, 48000, 48000.0);

    DuckerRig rig (48000.0, 512);
    rig.run (sine (710.0, 0.5f, 24000, 48000.0), loud, 1.0f);
    ASSERT_TRUE (rig.ducker.isActive());

    const auto wet = sine (710.0, 0.5f, 1920, 48000.0);
    // Stops 10 samples short of the end of the fade, so the ducker must still report itself
    // active.
    const auto firstPart = std::vector<float> (wet.begin(), wet.begin() + 950);
    const auto out = rig.run (firstPart, std::vector<float> (loud.begin(), loud.begin() + 950), 0.0f);

    EXPECT_TRUE (rig.ducker.isActive()) << "the fade lasts 960 samples at 48 kHz";
    // These 48 samples are the first twentieth of the fade.
    EXPECT_LT (peakDb (out, 0, 48), peakDb (wet, 0, 48) - 20.0f);          // still mostly ducked
    EXPECT_NEAR (peakDb (out, 900, 950), peakDb (wet, 900, 950), 0.5f);    // nearly back

    const auto rest = std::vector<float> (wet.begin() + 950, wet.end());
    const auto restOut = rig.run (rest, std::vector<float> (loud.begin() + 950, loud.begin() + 1920), 0.0f);
    EXPECT_FALSE (rig.ducker.isActive());
    // The first 10 samples of this run finish the fade; the exact comparison starts at sample 20,
    // clear of them.
    EXPECT_EQ (std::vector<float> (restOut.begin() + 20, restOut.end()),
               std::vector<float> (rest.begin() + 20, rest.end()));

    const auto after = noise (512, 0.5f, 9);
    EXPECT_EQ (rig.run (after, std::vector<float> (512, 0.9f), 0.0f), after);
}

TEST (SidechainDucker, SwitchingOnAgainAfterTheFadeStartsFresh)
{
    const auto wet = noise (9600, 0.5f, 4);
    const auto sidechain = noise (9600, 0.7f, 5);

    DuckerRig used;
    used.run (noise (24000, 0.5f, 6), noise (24000, 0.9f, 7), 0.6f);
    // 2048 samples outlast the 960-sample fade, so the ducker is fully off before it is switched
    // on again.
    used.run (noise (2048, 0.5f, 6), noise (2048, 0.9f, 7), 0.0f);
    ASSERT_FALSE (used.ducker.isActive());

    DuckerRig fresh;
    // Exact equality with an unused rig shows that no envelope or filter state survives from the
    // earlier run.
    EXPECT_EQ (used.run (wet, sidechain, 0.9f), fresh.run (wet, sidechain, 0.9f));
}

TEST (SidechainDucker, SwitchingOnDuringTheFadeOnlyReversesIt)
{
    DuckerRig used;
    used.run (noise (24000, 0.5f, 6), noise (24000, 0.9f, 7), 1.0f);
    // 480 samples are half of the fade, so the ducker is still active when the amount returns.
    used.run (noise (480, 0.5f, 6), noise (480, 0.9f, 7), 0.0f);
    ASSERT_TRUE (used.ducker.isActive());
    const auto envelope = used.ducker.getDetector (0).envelope;
    ASSERT_GT (envelope, used.ducker.getDetector (0).threshold);

    // A single silent sample barely lowers the envelope, by about 0.025 %, so a restart from 0
    // could not be mistaken for release.
    const auto silence = std::vector<float> (1, 0.0f);
    used.run (silence, silence, 1.0f);
    EXPECT_GT (used.ducker.getDetector (0).envelope, 0.9f * envelope);   // not restarted from 0
}

TEST (SidechainDucker, ANewRateTakesEffectAtOnceWhileOnAndAtSwitchOnWhileOff)
{
    const auto silence = std::vector<float> (64, 0.0f);

    DuckerRig on (48000.0, 512);
    on.run (silence, silence, 0.5f);
    on.ducker.prepare (96000.0, 512);
    on.ducker.reset();
    // Read without another process call: the active ducker already holds the new coefficients.
    EXPECT_FLOAT_EQ (on.ducker.getDetector (0).attack, (float) std::exp (-1.0 / (0.0015 * 96000.0)));

    DuckerRig off (48000.0, 512);
    off.ducker.prepare (96000.0, 512);
    // No reset here; switching on is what has to pick up the rate given to prepare.
    off.run (silence, silence, 0.5f);
    EXPECT_FLOAT_EQ (off.ducker.getDetector (0).fastRelease, (float) std::exp (-1.0 / (0.06 * 96000.0)));
}

TEST (SidechainDucker, ResetAtAnUnchangedRateChangesNothingAudible)
{
    const auto wet = noise (19200, 0.5f, 10);
    const auto sidechain = noise (19200, 0.8f, 11);
    const auto half = std::vector<float> (wet.begin(), wet.begin() + 9600);
    const auto halfSc = std::vector<float> (sidechain.begin(), sidechain.begin() + 9600);
    const auto rest = std::vector<float> (wet.begin() + 9600, wet.end());
    const auto restSc = std::vector<float> (sidechain.begin() + 9600, sidechain.end());

    DuckerRig plain, withReset;
    // The two runs inside the check also bring both rigs to the same state in mid-stream.
    EXPECT_EQ (plain.run (half, halfSc, 0.8f), withReset.run (half, halfSc, 0.8f));
    withReset.ducker.reset();
    withReset.ducker.prepare (48000.0, 512);
    EXPECT_EQ (plain.run (rest, restSc, 0.8f), withReset.run (rest, restSc, 0.8f));
}

TEST (SidechainDucker, WideBandPassKeepsTheAudioBandFlat)
{
    // With a silent sidechain only the band-pass acts on the wet signal.
    struct Case { double hz; float expectedDb; float tolerance; };
    for (const auto& c : { Case { 20.0, 0.0f, 0.1f }, Case { 710.0, 0.0f, 0.01f }, Case { 15000.0, 0.0f, 0.1f },
                           Case { 2.6, -3.0f, 0.3f } })
    {
        // The 2.6 Hz tone needs four seconds: the measured half then holds about five cycles,
        // where half a second would hold little more than one.
        const auto n = c.hz < 10.0 ? 96000 * 2 : 48000;
        DuckerRig rig;
        const auto wet = sine (c.hz, 0.5f, n, 48000.0);
        // The amount must be above 0, since at 0 the wet signal bypasses the filter as well.
        const auto out = rig.run (wet, std::vector<float> ((size_t) n, 0.0f), 0.5f);
        // Only the second half is compared, after the filter's start-up has died away, and over
        // the same range for both signals.
        EXPECT_NEAR (rmsDb (out, n / 2, n) - rmsDb (wet, n / 2, n), c.expectedDb, c.tolerance) << c.hz;
    }
}

TEST (SidechainDucker, ProcessBeforePrepareReturnsAtOnce)
{
    SidechainDucker ducker;
    std::vector<float> left (64, 0.25f), right (64, 0.25f);
    const std::vector<float> sidechain (64, 0.9f);

    // A full amount and a loud sidechain would switch a prepared ducker on, so the untouched
    // output comes from the missing prepare.
    ducker.process (left.data(), right.data(), sidechain.data(), sidechain.data(), 64, 1.0f);
    EXPECT_EQ (left, std::vector<float> (64, 0.25f));
    EXPECT_FALSE (ducker.isActive());
}

// The engine frame against a plain, sample-by-sample model of its chain built from
// the same JUCE pieces and a direct ducker: whatever the frame does to run fast, a
// script of parameter moves, host block sizes, mono and stereo gives the same output.
#include "engine/EngineTiming.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
/** What both engines are replaced by, in the frame and in the model alike: a pure
    function of the running position and the feed, so the two stay comparable. */
void standInEngines (int position, float* mainL, float* mainR, float* shimL, float* shimR, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // The phase comes from the absolute sample position, so a signal cut into other chunk
        // lengths gets the same tone, provided the caller advances its position by n after each
        // call.
        const auto t = (double) (position + i);
        const auto tone = (float) std::sin (t * 0.0131) * 0.2f;
        // Both feed samples are read before anything is written, because the shimmer outputs below
        // need them after mainL and mainR have been overwritten.
        const auto fl = mainL[i], fr = mainR[i];
        mainL[i] = 0.9f * fl + tone;
        mainR[i] = -0.7f * fr + 0.5f * tone;
        shimL[i] = 0.6f * fr - tone;
        shimR[i] = 0.8f * fl + (float) std::cos (t * 0.0071) * 0.15f;
    }
}

/** The ducker written out directly, one sample at a time. */
struct ModelDucker
{
    struct Biquad
    {
        // The default coefficients pass the signal through unchanged; s1 and s2 are the filter's
        // memory between samples.
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
        double process (double x)
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x + s2 - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    double rate = 48000.0, thresholdParam = 0.0;
    Biquad highPass[2], bandPass[2];
    float envelope[2] {}, threshold = 1.0f, attack = 0, fastRelease = 0, slowRelease = 0;
    // ramp is the share of ducked signal in the output, from 0 to 1. The default step of 1/960 is
    // 20 ms at 48 kHz. The starting lastAmount of -1 lies outside the 0 to 1 range of real
    // amounts.
    float ramp = 0.0f, rampStep = 1.0f / 960.0f, lastAmount = -1.0f;
    bool active = false;

    // At 48 kHz this gives a step of 1/960. The lower bound of one sample keeps the step from
    // exceeding 1 at very low rates.
    void prepare (double r) { rate = r; rampStep = (float) (1.0 / std::max (0.02 * r, 1.0)); }

    // Follows the level of one side-chain channel and returns the gain to apply to the wet signal,
    // 1 while the envelope is at or below the threshold.
    float detect (int ch, float x)
    {
        auto level = std::abs (x);
        // Written as a negated comparison so that a NaN level also counts as zero. Levels at or
        // below the threshold feed nothing into the envelope, which then just decays.
        if (! (level > threshold))
            level = 0.0f;
        const auto coefficient = level > envelope[ch] ? attack : 0.7f * fastRelease + 0.3f * slowRelease;
        envelope[ch] = coefficient * (envelope[ch] - level) + level;
        if (envelope[ch] > threshold)
        {
            // The ratio grows with the overshoot. At 10 dB over, ratio is 3.5 and the gain is 10 /
            // 3.5 - 10 = -7.1 dB, about 0.44.
            const auto over = 20.0f * std::log10 (envelope[ch] / threshold);
            const auto ratio = 0.1f * over + 2.5f;
            return std::pow (10.0f, (over / ratio - over) / 20.0f);
        }
        return 1.0f;
    }

    // Ducks wl and wr in place from the side-chain sl and sr. The 20 ms ramp blends between the
    // plain and the ducked signal when the amount leaves or returns to zero, so switching does not
    // click.
    void process (float* wl, float* wr, const float* sl, const float* sr, int n, float amount)
    {
        // The comparison turns a negative or NaN amount into 0, which means off.
        const auto a = amount > 0.0f ? std::min (amount, 1.0f) : 0.0f;
        const auto target = a > 0.0f ? 1.0f : 0.0f;

        if (! active)
        {
            if (target == 0.0f)
                return;
            // Waking from idle starts from cleared filters and envelopes, so nothing left over
            // from an earlier active stretch leaks into the new one.
            for (auto* f : { &highPass[0], &highPass[1], &bandPass[0], &bandPass[1] })
                f->s1 = f->s2 = 0.0;
            envelope[0] = envelope[1] = 0.0f;
            attack = (float) std::exp (-1.0 / (0.0015 * rate));
            fastRelease = (float) std::exp (-1.0 / (0.06 * rate));
            slowRelease = (float) std::exp (-1.0 / (1.2 * rate));
            thresholdParam = (62.5 * a + 37.5) / 1.25;
            lastAmount = a;
            ramp = 0.0f;
            active = true;
        }

        // An amount of zero does not come here: during the fade-out the detector keeps the
        // threshold of the last non-zero amount, and only the ramp moves.
        if (a > 0.0f && a != lastAmount)
        {
            thresholdParam = (62.5 * a + 37.5) / 1.25;
            lastAmount = a;
        }

        const auto pi = 3.14159265358979323846;
        // The coefficients are worked out again on each active call, but s1 and s2 are carried
        // over, so the filters run on across chunk borders without a jump.
        auto k = std::tan (pi * 80.0 / rate);
        auto norm = 1.0 / (1.0 + k / 0.707 + k * k);
        for (auto& f : highPass)
            f = { norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / 0.707 + k * k) * norm, f.s1, f.s2 };
        k = std::tan (pi * 710.0 / rate);
        norm = 1.0 / (1.0 + k / 0.0037 + k * k);
        for (auto& f : bandPass)
            f = { k / 0.0037 * norm, 0.0, -(k / 0.0037 * norm), 2.0 * (k * k - 1.0) * norm,
                  (1.0 - k / 0.0037 + k * k) * norm, f.s1, f.s2 };
        // An amount of 1 gives thresholdParam 80 and a threshold of -50 dB; an amount of 0.5 gives
        // 55 and -25 dB.
        threshold = (float) std::pow (10.0, (30.0 - thresholdParam) / 20.0);

        for (int i = 0; i < n; ++i)
        {
            // Both detectors hear the same mono sum, so a loud input on one side ducks both wet
            // channels.
            const auto sc = (sl[i] + sr[i]) * 0.5f;
            const auto gl = detect (0, (float) highPass[0].process (sc));
            const auto gr = detect (1, (float) highPass[1].process (sc));
            // The detector's gain is applied before the band-pass, so gain changes are filtered
            // along with the signal.
            const auto dl = (float) bandPass[0].process (wl[i] * gl);
            const auto dr = (float) bandPass[1].process (wr[i] * gr);

            if (ramp == target && target == 1.0f)
            {
                wl[i] = dl;
                wr[i] = dr;
                continue;
            }

            // min and max stop the ramp exactly on its target, which the equality test above
            // relies on to leave the blend.
            ramp = target > ramp ? std::min (ramp + rampStep, target) : std::max (ramp - rampStep, target);
            wl[i] = ramp < 1.0f ? (1.0f - ramp) * wl[i] + ramp * dl : dl;
            wr[i] = ramp < 1.0f ? (1.0f - ramp) * wr[i] + ramp * dr : dr;
        }

        // Idle is entered only at the end of a call and only once the fade-out is complete.
        // Samples after the ramp reaches 0 within that call already have a ducked share of zero.
        if (target == 0.0f && ramp <= 0.0f)
            active = false;
    }
};

/** The frame's chain, sample by sample, as plainly as it can be written. */
struct ModelFrame
{
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    double rate;
    int blockSize, channels, position = 0;
    // Makes the first processed block jump to its targets instead of gliding from the smoothers'
    // initial values.
    bool first = true;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delay;
    juce::dsp::IIR::Filter<float> highPass[2];
    juce::dsp::Compressor<float> limiter;
    ModelDucker ducker;
    Smoother inGain, outGain, mix, shimmer, feed, engaged, preDelay;
    // in holds the input after the input gain, dry the input before it. Both are sized to one
    // chunk, so len must not exceed blockSize.
    std::vector<float> in[2], mainWet[2], shimWet[2], dry[2];

    ModelFrame (double r, int block, int ch) : rate (r), blockSize (block), channels (ch)
    {
        const juce::dsp::ProcessSpec processSpec { rate, (juce::uint32) blockSize, 2 };
        // Room for one second of pre-delay plus four samples.
        delay.setMaximumDelayInSamples ((int) std::ceil (rate) + 4);
        delay.prepare (processSpec);
        auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 80.0f, 1.0f / std::sqrt (2.0f));
        for (auto& f : highPass)
        {
            // Both channels share one coefficients object but keep their own state. reset()
            // follows the assignment because it sizes that state from the coefficients' order.
            f.coefficients = coefficients;
            f.reset();
        }
        limiter.prepare (processSpec);
        limiter.setThreshold (-3.0f);
        limiter.setRatio (20.0f);
        limiter.setAttack (1.0f);
        limiter.setRelease (100.0f);
        limiter.reset();
        ducker.prepare (rate);
        // Ramp times in seconds. Their order must match the smoother list below and the targets in
        // process(), as the three are paired by index alone.
        const double ramps[] { 0.02, 0.02, 0.05, 0.05, 0.05, 0.02, 0.2 };
        Smoother* all[] { &inGain, &outGain, &mix, &shimmer, &feed, &engaged, &preDelay };
        for (int i = 0; i < 7; ++i)
            all[i]->reset (rate, ramps[i]);
        for (auto* v : { in, mainWet, shimWet, dry })
            v[0].resize ((size_t) blockSize), v[1].resize ((size_t) blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer, const EngineParameters& p)
    {
        const auto n = buffer.getNumSamples();
        const auto c = std::min (buffer.getNumChannels(), channels);
        // Infinite decay closes the feed and bypass lowers the engaged share to 0. Pre-delay
        // becomes samples: 125 ms at 48 kHz is 125 * 0.001 * 48000 = 6000.
        const float targets[] { juce::Decibels::decibelsToGain (p.inputGainDb), juce::Decibels::decibelsToGain (p.outputGainDb),
                                juce::jlimit (0.0f, 1.0f, p.mix), juce::jlimit (0.0f, 1.0f, p.shimmer),
                                isInfinite (p) ? 0.0f : 1.0f, p.bypass ? 0.0f : 1.0f,
                                (float) (preDelayMs (p) * 0.001 * rate) };
        Smoother* all[] { &inGain, &outGain, &mix, &shimmer, &feed, &engaged, &preDelay };
        for (int i = 0; i < 7; ++i)
        {
            if (first)
                all[i]->setCurrentAndTargetValue (targets[i]);
            // Targets are set once per host block, before it is cut into chunks. A repeated target
            // leaves a running ramp alone, so glides last across many blocks.
            all[i]->setTargetValue (targets[i]);
        }
        first = false;

        // A host block longer than the prepared size is cut up: 2000 samples at a size of 512 run
        // as 512, 512, 512 and 464.
        for (int start = 0; start < n; start += blockSize)
        {
            const auto len = std::min (n - start, blockSize);
            chunk (buffer.getWritePointer (0, start), c >= 2 ? buffer.getWritePointer (1, start) : nullptr, c, len, p);
        }
    }

    void chunk (float* left, float* right, int c, int len, const EngineParameters& p)
    {
        for (int i = 0; i < len; ++i)
        {
            auto x0 = left[i], x1 = c >= 2 ? right[i] : left[i];
            // Non-finite samples become silence before they reach dry, the delay line or the
            // filters, where one NaN would otherwise stay in the recursive state.
            x0 = std::isfinite (x0) ? x0 : 0.0f;
            x1 = std::isfinite (x1) ? x1 : 0.0f;
            dry[0][(size_t) i] = x0;
            dry[1][(size_t) i] = x1;
            const auto g = inGain.getNextValue();
            in[0][(size_t) i] = g * x0;
            in[1][(size_t) i] = g * x1;
            const auto d = preDelay.getNextValue();
            // Pushing before popping lets a pre-delay of 0 return the sample that has just come
            // in.
            delay.pushSample (0, in[0][(size_t) i]);
            delay.pushSample (1, in[1][(size_t) i]);
            const auto f = feed.getNextValue();
            // Both engines start from the same feed. The feed gain sits after the delay line, so
            // closing it also holds back what is still waiting in the line.
            for (int ch = 0; ch < 2; ++ch)
                mainWet[ch][(size_t) i] = shimWet[ch][(size_t) i] = delay.popSample (ch, d) * f;
        }

        standInEngines (position, mainWet[0].data(), mainWet[1].data(), shimWet[0].data(), shimWet[1].data(), len);
        position += len;

        for (int i = 0; i < len; ++i)
        {
            const auto s = juce::jlimit (0.0f, 1.0f, shimmer.getNextValue());
            // The angle runs from 0 to a quarter of pi, and the squares of the two gains sum to 1.
            // Shimmer 0 gives 1 and 0; shimmer 1 gives 0.707 for both.
            const auto a = std::cos (s * 3.1415927f / 4.0f), b = std::sin (s * 3.1415927f / 4.0f);
            for (int ch = 0; ch < 2; ++ch)
                mainWet[ch][(size_t) i] = highPass[ch].processSample (b * shimWet[ch][(size_t) i] + a * mainWet[ch][(size_t) i]);
        }
        for (auto& f : highPass)
            f.snapToZero();

        // The side-chain is the gained input before the pre-delay, so ducking starts with the
        // input and not with its delayed copy.
        ducker.process (mainWet[0].data(), mainWet[1].data(), in[0].data(), in[1].data(), len, p.duck);

        const auto ceiling = std::pow (10.0f, -0.05f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < len; ++i)
                mainWet[ch][(size_t) i] = juce::jlimit (-ceiling, ceiling, limiter.processSample (ch, mainWet[ch][(size_t) i]));

        for (int i = 0; i < len; ++i)
        {
            // The three smoothers are read before the bypass test so that they keep moving while
            // bypassed. Skipping the write then leaves the host's own samples in place, even
            // non-finite ones.
            const auto m = mix.getNextValue(), o = outGain.getNextValue(), e = engaged.getNextValue();
            if (e == 0.0f)
                continue;
            // Each part stays at full level up to the middle: a mix of 0.35 gives wet 0.7 and dry
            // 1, a mix of 0.75 gives wet 1 and dry 0.5.
            const auto w = std::min (2.0f * m, 1.0f), v = std::min (2.0f * (1.0f - m), 1.0f);
            const auto y0 = (w * mainWet[0][(size_t) i] + v * in[0][(size_t) i]) * o;
            const auto y1 = (w * mainWet[1][(size_t) i] + v * in[1][(size_t) i]) * o;
            if (c >= 2)
            {
                left[i] = dry[0][(size_t) i] + e * (y0 - dry[0][(size_t) i]);
                right[i] = dry[1][(size_t) i] + e * (y1 - dry[1][(size_t) i]);
            }
            else
            {
                // A mono bus gets the average of both output channels, faded against the single
                // dry input.
                left[i] = dry[0][(size_t) i] + e * ((y0 + y1) / 2.0f - dry[0][(size_t) i]);
            }
        }
    }
};

struct Step
{
    int hostBlock;
    // A plain function pointer, so the lambdas in the script cannot capture. They all edit one
    // parameter set, so a setting lasts until a later step changes it.
    void (*change) (EngineParameters&);
};

/** A script of host blocks, each with the change made before it. */
const Step script[] {
    { 512, [] (EngineParameters&) {} },
    { 300, [] (EngineParameters& p) { p.inputGainDb = -6.0f; } },
    { 700, [] (EngineParameters& p) { p.mix = 0.8f; p.shimmer = 0.6f; } },
    { 1, [] (EngineParameters& p) { p.outputGainDb = 4.0f; } },
    { 2000, [] (EngineParameters& p) { p.bpm = 240.0; } },
    { 5000, [] (EngineParameters&) {} },
    { 512, [] (EngineParameters& p) { p.duck = 0.0f; } },
    { 1500, [] (EngineParameters& p) { p.duck = 1.0f; p.sync = false; } },
    { 4096, [] (EngineParameters& p) { p.inputGainDb = 24.0f; p.duck = 0.0f; } },
    { 2048, [] (EngineParameters& p) { p.freeze = true; p.inputGainDb = 0.0f; p.duck = 1.0f; } },
    { 2048, [] (EngineParameters& p) { p.freeze = false; p.bypass = true; } },
    { 3000, [] (EngineParameters&) {} },
    { 999, [] (EngineParameters& p) { p.bypass = false; p.mix = 0.35f; p.inputGainDb = 0.0f; p.shimmer = 0.0f; } },
    { 2500, [] (EngineParameters& p) { p.sync = true; p.bpm = 90.0; p.decay = 1.0f; p.shimmer = 1.0f; } },
    { 3000, [] (EngineParameters& p) { p.decay = 0.5f; p.outputGainDb = -120.0f; p.duck = 0.3f; } },
    { 777, [] (EngineParameters& p) { p.outputGainDb = 0.0f; p.mix = 0.5f; } },
    { 6000, [] (EngineParameters&) {} },
};
} // namespace

TEST (ReverbEngineReference, FrameMatchesASampleBySampleModelOfItsChain)
{
    struct Setup { double rate; int block; int channels; };
    for (const auto& setup : { Setup { 48000.0, 512, 2 }, Setup { 44100.0, 256, 1 }, Setup { 96000.0, 2048, 2 },
                               Setup { 48000.0, 64, 2 } })
    {
        ReverbEngine engine;
        engine.prepare (setup.rate, setup.block, setup.channels);
        // The frame's running position, separate from the model's own. Each side counts the
        // samples it has sent through, so a lost or repeated chunk in the frame shows up as a
        // shifted tone.
        int position = 0;
        engine.setEngineStandIn ([] (void* context, float* a, float* b, float* c, float* d, int n)
                                 {
                                     auto& pos = *static_cast<int*> (context);
                                     standInEngines (pos, a, b, c, d, n);
                                     pos += n;
                                 },
                                 &position);
        ModelFrame model (setup.rate, setup.block, setup.channels);

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
        EngineParameters p;
        p.sync = true;
        p.bpm = 120.0;
        int at = 0;
        auto worst = 0.0f;

        for (const auto& step : script)
        {
            step.change (p);
            juce::AudioBuffer<float> buffer (setup.channels, step.hostBlock), expected;

            for (int ch = 0; ch < setup.channels; ++ch)
                for (int i = 0; i < step.hostBlock; ++i)
                {
                    // Bursts and gaps, so the ducker opens and closes.
                    const auto loud = ((at + i) / 3000) % 2 == 0;
                    // at + i counts through the whole script, so the 3000-sample bursts and the
                    // gaps 40 dB below them run across host block borders.
                    buffer.setSample (ch, i, dist (rng) * (loud ? 1.0f : 0.01f));
                }

            // One NaN in the first block checks that both sides replace it alike. The first step
            // has 512 samples, so index 17 exists.
            if (at == 0)
                buffer.setSample (0, 17, std::numeric_limits<float>::quiet_NaN());

            // Both chains work in place, so the model's input has to be copied before the frame
            // overwrites it.
            expected.makeCopyOf (buffer);
            engine.process (buffer, p);
            model.process (expected, p);

            for (int ch = 0; ch < setup.channels; ++ch)
                for (int i = 0; i < step.hostBlock; ++i)
                {
                    const auto want = expected.getSample (ch, i), got = buffer.getSample (ch, i);
                    // The error is absolute for samples up to 1 and relative above: an expected
                    // value of 4 may be off by 8e-6.
                    const auto error = std::abs (got - want) / std::max (1.0f, std::abs (want));
                    worst = std::max (worst, error);
                    ASSERT_LE (error, 2.0e-6f) << setup.rate << " Hz, " << setup.channels << " ch, block " << setup.block
                                               << ", sample " << at + i << " channel " << ch << ": " << got << " vs " << want;
                }

            at += step.hostBlock;
        }

        EXPECT_LE (worst, 2.0e-6f);
    }
}

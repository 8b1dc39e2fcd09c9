/*
 * Turns a set of plug-in parameters into sound for one host buffer. process first retargets the
 * seven smoothers and hands the core settings to both engines, then cuts the buffer into chunks no
 * longer than blockSize, the length of the scratch buffers. processChunk runs one chunk through
 * the chain and keeps three signals apart: the finite dry copy, the input after gain and the wet
 * signal. prepare has to run first, and both it and reset set firstBlock, which makes the next
 * process call jump to its targets instead of gliding. The meters are atomics, so another thread
 * can read them meanwhile.
 */
#include "ReverbEngine.h"

#include "EngineTiming.h"
#include "parameters/ParameterMappings.h"

#include <cmath>

namespace
{
    // The crossfade angle at shimmer 1. Since it stops at a quarter of pi, full shimmer is an even
    // blend, cos = sin = 0.707 for both engines, and the main reverb never fades out. At shimmer 0
    // the gains are 1 and 0, and their squares sum to 1 throughout.
    constexpr float quarterPi = 3.1415927f / 4.0f;

    float gainForDb (float db) noexcept
    {
        return juce::Decibels::decibelsToGain (db);   // 0 at -100 dB and below (and for NaN)
    }

    /** Largest absolute sample, with non-finite samples counted as silence. */
    float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
    {
        const auto peak = buffer.getMagnitude (channel, 0, numSamples);

        // The sample-by-sample scan below is needed only when the quick scan came back infinite or
        // NaN.
        if (std::isfinite (peak))
            return peak;

        auto finitePeak = 0.0f;
        const auto* data = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (data[i]))
                finitePeak = juce::jmax (finitePeak, std::abs (data[i]));

        return finitePeak;
    }

    /** Sum of squares in eight interleaved partial sums, so that it vectorises. */
    float sumOfSquares (const float* data, int numSamples) noexcept
    {
        constexpr int lanes = 8;
        float partial[lanes] {};
        int i = 0;

        // For 20 samples this loop takes 16 and stops at i = 16; the next loop adds the last 4 one
        // by one.
        for (; i + lanes <= numSamples; i += lanes)
            for (int k = 0; k < lanes; ++k)
                partial[k] += data[i + k] * data[i + k];

        auto sum = 0.0f;
        for (; i < numSamples; ++i)
            sum += data[i] * data[i];

        for (const auto p : partial)
            sum += p;

        return sum;
    }

    /** Raises a meter with a load, a comparison and a store: the editor's exchange
        may fall in between and is then simply overwritten by the newer peak. */
    void raise (std::atomic<float>& meter, float value) noexcept
    {
        if (value > meter.load (std::memory_order_relaxed))
            meter.store (value, std::memory_order_relaxed);
    }

    /** dest = src with every non-finite sample replaced by 0 (x - x is 0 only for
        finite x), written so that it vectorises. */
    void keepFinite (float* dest, const float* src, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = src[i];
            // Infinity minus infinity is NaN, and NaN equals nothing, so both kinds take the 0
            // branch. This relies on strict float rules: a build with fast-math options could fold
            // x - x to 0 and let them through.
            dest[i] = (x - x) == 0.0f ? x : 0.0f;
        }
    }

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** The smoother's next numSamples values. At rest: null, with the value in
        constant. While ramping: its values, one step per sample, written to scratch. */
    const float* nextValues (Smoother& smoother, float* scratch, int numSamples, float& constant) noexcept
    {
        if (! smoother.isSmoothing())
        {
            constant = smoother.getTargetValue();
            return nullptr;
        }

        // This advances the smoother, so call it once per smoother and chunk. A ramp that ends
        // inside the chunk fills the remaining samples with its target.
        for (int i = 0; i < numSamples; ++i)
            scratch[i] = smoother.getNextValue();

        return scratch;
    }
} // namespace

void ReverbEngine::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;   // NaN fails the test too
    numChannels = juce::jlimit (1, 2, channels);
    blockSize = juce::jlimit (1, 2048, maximumBlockSize);

    mainHolder.prepare (sampleRate, blockSize);
    shimmerHolder.prepare (sampleRate, blockSize);
    ducker.prepare (sampleRate, blockSize);

    // One second of delay plus four samples, 48004 at 48 kHz.
    preDelay.prepare (static_cast<int> (std::ceil (sampleRate)) + 4, blockSize);
    // A Q of 0.707 gives the Butterworth response, flat above the cutoff without a peak.
    // makeHighPass allocates its coefficients, which is why it is called here and not on the audio
    // path.
    highPass.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 80.0f,
                                                                                   1.0f / std::sqrt (2.0f)));
    limiter.prepare (sampleRate, -3.0f, 20.0f, 1.0f, 100.0f);   // threshold dB, ratio, attack and release ms

    // Two channels even for mono, because the chain up to the final mix runs in stereo.
    for (auto* buffer : { &inputBuffer, &mainWet, &shimmerWet, &dryBuffer })
        buffer->setSize (2, blockSize, false, true, true);

    rampBuffer.setSize (3, blockSize, false, true, true);

    // Ramp lengths in seconds: 20 ms is 960 samples at 48 kHz. Pre-delay gets the longest, since a
    // moving delay bends the pitch and a slower move bends it less.
    inputGain.reset (sampleRate, 0.020);
    outputGain.reset (sampleRate, 0.020);
    mixAmount.reset (sampleRate, 0.050);
    shimmerAmount.reset (sampleRate, 0.050);
    feedAmount.reset (sampleRate, 0.050);
    engagedAmount.reset (sampleRate, 0.020);
    preDelaySamples.reset (sampleRate, 0.200);

    preDelay.reset();
    resetFilters();
    zeroMeters();
    firstBlock = true;
    prepared = true;
}

void ReverbEngine::reset() noexcept
{
    preDelay.reset();
    resetFilters();
    zeroMeters();
    // Without this the first buffer after a reset would glide from the values in use before it.
    firstBlock = true;
}

void ReverbEngine::resetFilters() noexcept
{
    highPass.reset();
    limiter.reset();
    ducker.reset();
}

void ReverbEngine::zeroMeters() noexcept
{
    for (auto& m : meters.inputPeak)
        m.exchange (0.0f);

    for (auto& m : meters.outputPeak)
        m.exchange (0.0f);

    meters.wetRms.exchange (0.0f);
}

void ReverbEngine::setEngineStandIn (EngineStandIn function, void* context) noexcept
{
    // Two plain fields written one after the other, so set them only while no process call is
    // running.
    standIn = function;
    standInContext = context;
}

void ReverbEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters& parameters) noexcept
{
    const auto n = buffer.getNumSamples();
    // Channels beyond the prepared count are left untouched.
    const auto c = juce::jmin (buffer.getNumChannels(), numChannels);

    // An empty buffer returns before firstBlock is cleared, so the jump to the targets waits for
    // the first buffer that has samples.
    if (! prepared || n <= 0 || c <= 0)
        return;

    const auto infinite = isInfinite (parameters);

    const auto inputTarget = gainForDb (parameters.inputGainDb);
    const auto outputTarget = gainForDb (parameters.outputGainDb);
    const auto mixTarget = mfrv::clampFinite (parameters.mix, 0.0f, 1.0f);
    const auto shimmerTarget = mfrv::clampFinite (parameters.shimmer, 0.0f, 1.0f);
    const auto feedTarget = infinite ? 0.0f : 1.0f;
    const auto engagedTarget = parameters.bypass ? 0.0f : 1.0f;
    // Milliseconds to samples: 100 ms at 48 kHz becomes 4800.
    const auto preDelayTarget = static_cast<float> (preDelayMs (parameters) * 0.001 * sampleRate);

    struct Target { juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother; float value; };
    const Target targets[] { { inputGain, inputTarget }, { outputGain, outputTarget }, { mixAmount, mixTarget },
                             { shimmerAmount, shimmerTarget }, { feedAmount, feedTarget },
                             { engagedAmount, engagedTarget }, { preDelaySamples, preDelayTarget } };

    for (const auto& t : targets)
    {
        if (firstBlock)
            t.smoother.setCurrentAndTargetValue (t.value);

        // Sending an unchanged target does not restart a ramp, so this can run for each buffer.
        // Right after the jump above it has no effect.
        t.smoother.setTargetValue (t.value);
    }

    firstBlock = false;

    const auto core = makeCoreParams (parameters);
    mainHolder.setParams (core);
    shimmerHolder.setParams (core);

    // The input has to be measured here, because processChunk overwrites the buffer in place.
    for (int ch = 0; ch < c; ++ch)
        raise (meters.inputPeak[ch], peakOf (buffer, ch, n));

    auto wetEnergy = 0.0f;

    // With n = 1200 and blockSize = 512 the chunks are 512, 512 and 176 samples.
    for (int start = 0; start < n; start += blockSize)
    {
        const auto len = juce::jmin (n - start, blockSize);
        auto* left = buffer.getWritePointer (0, start);
        auto* right = c >= 2 ? buffer.getWritePointer (1, start) : nullptr;

        processChunk (left, right, c, len, parameters);

        // mainWet now holds the chunk's wet signal after the limiter and clip but before the mix.
        // It must be summed before the next chunk overwrites it.
        wetEnergy += sumOfSquares (mainWet.getReadPointer (0), len) + sumOfSquares (mainWet.getReadPointer (1), len);
    }

    // The mean is over both channels, hence 2n. A constant 0.5 in both for 512 samples sums to
    // 256, and 256 / 1024 has the root 0.5. Unlike the peaks, this value replaces the previous one
    // even when it is lower.
    meters.wetRms.store (std::sqrt (wetEnergy / (2.0f * static_cast<float> (n))), std::memory_order_relaxed);

    for (int ch = 0; ch < c; ++ch)
        raise (meters.outputPeak[ch], peakOf (buffer, ch, n));
}

// Expects len between 1 and blockSize, and right may be null only when c is 1. The host's samples
// are written only in the final mix, so that a bypassed chunk can leave them alone.
void ReverbEngine::processChunk (float* left, float* right, int c, int len, const EngineParameters& parameters) noexcept
{
    using FVO = juce::FloatVectorOperations;

    auto* dry0 = dryBuffer.getWritePointer (0);
    auto* dry1 = dryBuffer.getWritePointer (1);
    auto* in0 = inputBuffer.getWritePointer (0);
    auto* in1 = inputBuffer.getWritePointer (1);
    auto* main0 = mainWet.getWritePointer (0);
    auto* main1 = mainWet.getWritePointer (1);
    auto* shim0 = shimmerWet.getWritePointer (0);
    auto* shim1 = shimmerWet.getWritePointer (1);
    float* const mains[] { main0, main1 };
    float* const shims[] { shim0, shim1 };

    // Each stage runs over the whole chunk. A smoother at rest gives one value for the
    // chunk; while it ramps, its values go into a scratch channel first.
    auto* rampA = rampBuffer.getWritePointer (0);
    auto* rampB = rampBuffer.getWritePointer (1);
    auto* rampC = rampBuffer.getWritePointer (2);

    // The dry copy. A non-finite input sample counts as silence here, so it can never
    // reach a filter, a delay line or an engine's loop.
    keepFinite (dry0, left, len);

    // Mono input feeds both channels alike; the two are averaged back to one at the end.
    if (c >= 2)
        keepFinite (dry1, right, len);
    else
        FVO::copy (dry1, dry0, len);

    // Input gain.
    auto g = 1.0f;
    if (const auto* gains = nextValues (inputGain, rampA, len, g))
    {
        // The gain goes into a separate copy, because the bypass crossfade needs dry0 and dry1 at
        // the host's own level.
        FVO::multiply (in0, dry0, gains, len);
        FVO::multiply (in1, dry1, gains, len);
    }
    else
    {
        FVO::multiply (in0, dry0, g, len);
        FVO::multiply (in1, dry1, g, len);
    }

    // Pre-delay, both channels side by side; a delay at rest is set once for the chunk.
    auto d = 0.0f, f = 1.0f;
    const auto* delays = nextValues (preDelaySamples, rampB, len, d);
    const auto* feeds = nextValues (feedAmount, rampC, len, f);

    // The delayed signal goes to the wet buffers, while in0 and in1 stay undelayed for the ducker
    // and for the dry side of the mix.
    if (delays == nullptr)
        preDelay.process (in0, in1, main0, main1, len, d);
    else
        preDelay.process (in0, in1, main0, main1, len, delays);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* out = mains[ch];

        // The feed, cut while frozen; both engines get the same input.
        if (feeds != nullptr)
            FVO::multiply (out, feeds, len);
        else if (f != 1.0f)
            FVO::multiply (out, f, len);

        // Copied before the engines run, since they overwrite their buffers in place.
        FVO::copy (shims[ch], out, len);
    }

    if (standIn != nullptr)
    {
        standIn (standInContext, main0, main1, shim0, shim1, len);
    }
    else
    {
        mainHolder.process (main0, main1, len);
        shimmerHolder.process (shim0, shim1, len);
    }

    // Equal-power crossfade of the two engines into mainWet.
    auto s = 0.0f;
    if (const auto* amounts = nextValues (shimmerAmount, rampA, len, s))
    {
        // -1 lies outside the clamped range, so the first sample computes its gains. After that,
        // cos and sin run again only when the value changes, which saves work once the ramp has
        // ended.
        auto lastShimmer = -1.0f, a = 1.0f, b = 0.0f;

        for (int i = 0; i < len; ++i)
        {
            const auto clamped = juce::jlimit (0.0f, 1.0f, amounts[i]);

            if (clamped != lastShimmer)
            {
                lastShimmer = clamped;
                a = std::cos (clamped * quarterPi);
                b = std::sin (clamped * quarterPi);
            }

            main0[i] = b * shim0[i] + a * main0[i];
            main1[i] = b * shim1[i] + a * main1[i];
        }
    }
    else
    {
        const auto clamped = juce::jlimit (0.0f, 1.0f, s);
        const auto a = std::cos (clamped * quarterPi);
        const auto b = std::sin (clamped * quarterPi);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* wet = mains[ch];
            const auto* shim = shims[ch];

            for (int i = 0; i < len; ++i)
                wet[i] = b * shim[i] + a * wet[i];
        }
    }

    // The 80 Hz high-pass, then the filter states snapped to zero.
    highPass.process (main0, main1, len);

    // in0 and in1 still hold the input after gain and without pre-delay.
    ducker.process (main0, main1, in0, in1, len, parameters.duck);

    limiter.process (main0, main1, len);

    // About 0.891. The limiter needs its attack time to respond, so the start of a sudden peak can
    // pass it; this clip bounds the wet signal regardless.
    const auto ceiling = std::pow (10.0f, -0.05f);   // -1 dBFS
    for (auto* wet : mains)
        FVO::clip (wet, wet, -ceiling, ceiling, len);

    // Wet/dry mix, output gain, mono fold and the bypass crossfade. Fully bypassed,
    // the host's samples are left exactly as they came in.
    auto m = 0.0f, o = 1.0f, e = 1.0f;
    // The scratch channels are free again, as their earlier ramps have been used up. These three
    // need one each because the last loop reads them together.
    const auto* mixes = nextValues (mixAmount, rampA, len, m);
    const auto* outs = nextValues (outputGain, rampB, len, o);
    const auto* engaged = nextValues (engagedAmount, rampC, len, e);

    if (mixes == nullptr && outs == nullptr && engaged == nullptr)
    {
        // The engines have already run for this chunk, so their tails move on during bypass and
        // are current when it ends.
        if (e == 0.0f)
            return;

        // Both sides are at full level in the middle, and each half of the range fades only one. A
        // mix of 0.25 gives wet 0.5 and dry 1, 0.5 gives 1 and 1, and 0.75 gives wet 1 and dry
        // 0.5.
        const auto w = juce::jmin (2.0f * m, 1.0f);
        const auto v = juce::jmin (2.0f * (1.0f - m), 1.0f);

        if (c >= 2)
        {
            for (int i = 0; i < len; ++i)
            {
                const auto y0 = (w * main0[i] + v * in0[i]) * o;
                const auto y1 = (w * main1[i] + v * in1[i]) * o;
                // Moves from the dry sample towards the processed one: e = 0 gives dry, e = 1 the
                // processed signal.
                left[i] = dry0[i] + e * (y0 - dry0[i]);
                right[i] = dry1[i] + e * (y1 - dry1[i]);
            }
        }
        else
        {
            for (int i = 0; i < len; ++i)
            {
                const auto y0 = (w * main0[i] + v * in0[i]) * o;
                const auto y1 = (w * main1[i] + v * in1[i]) * o;
                left[i] = dry0[i] + e * ((y0 + y1) / 2.0f - dry0[i]);
            }
        }

        return;
    }

    // At least one of the three is ramping. Those at rest left their scratch channel unwritten, so
    // it can be filled with the constant and one loop serves every combination.
    if (mixes == nullptr)
    {
        FVO::fill (rampA, m, len);
        mixes = rampA;
    }

    if (outs == nullptr)
    {
        FVO::fill (rampB, o, len);
        outs = rampB;
    }

    if (engaged == nullptr)
    {
        FVO::fill (rampC, e, len);
        engaged = rampC;
    }

    for (int i = 0; i < len; ++i)
    {
        const auto ei = engaged[i];

        // Skipping keeps the host's sample exactly as it came, also while mix or output gain still
        // ramps under a full bypass.
        if (ei == 0.0f)
            continue;

        const auto w = juce::jmin (2.0f * mixes[i], 1.0f);
        const auto v = juce::jmin (2.0f * (1.0f - mixes[i]), 1.0f);
        const auto y0 = (w * main0[i] + v * in0[i]) * outs[i];
        const auto y1 = (w * main1[i] + v * in1[i]) * outs[i];

        if (c >= 2)
        {
            left[i] = dry0[i] + ei * (y0 - dry0[i]);
            right[i] = dry1[i] + ei * (y1 - dry1[i]);
        }
        else
        {
            left[i] = dry0[i] + ei * ((y0 + y1) / 2.0f - dry0[i]);
        }
    }
}

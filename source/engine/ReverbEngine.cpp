#include "ReverbEngine.h"

#include "EngineTiming.h"
#include "processor/ParameterMappings.h"

#include <cmath>

namespace
{
    constexpr float quarterPi = 3.1415927f / 4.0f;

    float gainForDb (float db) noexcept
    {
        return juce::Decibels::decibelsToGain (db);   // 0 at -100 dB and below (and for NaN)
    }

    /** Largest absolute sample, with non-finite samples counted as silence. */
    float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
    {
        const auto peak = buffer.getMagnitude (channel, 0, numSamples);

        if (std::isfinite (peak))
            return peak;

        auto finitePeak = 0.0f;
        const auto* data = buffer.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            if (std::isfinite (data[i]))
                finitePeak = juce::jmax (finitePeak, std::abs (data[i]));

        return finitePeak;
    }

    /** Raises a meter with a load, a comparison and a store: the editor's exchange
        may fall in between and is then simply overwritten by the newer peak. */
    void raise (std::atomic<float>& meter, float value) noexcept
    {
        if (value > meter.load (std::memory_order_relaxed))
            meter.store (value, std::memory_order_relaxed);
    }

    float finiteOrSilence (float x) noexcept
    {
        return std::isfinite (x) ? x : 0.0f;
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

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (blockSize), 2 };

    preDelay.setMaximumDelayInSamples (static_cast<int> (std::ceil (sampleRate)) + 4);
    preDelay.prepare (spec);

    auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 80.0f,
                                                                           1.0f / std::sqrt (2.0f));
    for (auto& filter : highPass)
    {
        filter.coefficients = coefficients;
        filter.reset();
    }

    limiter.prepare (spec);
    limiter.setThreshold (-3.0f);
    limiter.setRatio (20.0f);
    limiter.setAttack (1.0f);
    limiter.setRelease (100.0f);

    for (auto* buffer : { &inputBuffer, &mainWet, &shimmerWet, &dryBuffer })
        buffer->setSize (2, blockSize, false, true, true);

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
    firstBlock = true;
}

void ReverbEngine::resetFilters() noexcept
{
    for (auto& filter : highPass)
        filter.reset();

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
    standIn = function;
    standInContext = context;
}

void ReverbEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters& parameters) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto c = juce::jmin (buffer.getNumChannels(), numChannels);

    if (! prepared || n <= 0 || c <= 0)
        return;

    const auto infinite = isInfinite (parameters);

    const auto inputTarget = gainForDb (parameters.inputGainDb);
    const auto outputTarget = gainForDb (parameters.outputGainDb);
    const auto mixTarget = mfrv::clampFinite (parameters.mix, 0.0f, 1.0f);
    const auto shimmerTarget = mfrv::clampFinite (parameters.shimmer, 0.0f, 1.0f);
    const auto feedTarget = infinite ? 0.0f : 1.0f;
    const auto engagedTarget = parameters.bypass ? 0.0f : 1.0f;
    const auto preDelayTarget = static_cast<float> (preDelayMs (parameters) * 0.001 * sampleRate);

    struct Target { juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother; float value; };
    const Target targets[] { { inputGain, inputTarget }, { outputGain, outputTarget }, { mixAmount, mixTarget },
                             { shimmerAmount, shimmerTarget }, { feedAmount, feedTarget },
                             { engagedAmount, engagedTarget }, { preDelaySamples, preDelayTarget } };

    for (const auto& t : targets)
    {
        if (firstBlock)
            t.smoother.setCurrentAndTargetValue (t.value);

        t.smoother.setTargetValue (t.value);
    }

    firstBlock = false;

    const auto core = makeCoreParams (parameters);
    mainHolder.setParams (core);
    shimmerHolder.setParams (core);

    for (int ch = 0; ch < c; ++ch)
        raise (meters.inputPeak[ch], peakOf (buffer, ch, n));

    auto wetEnergy = 0.0f;

    for (int start = 0; start < n; start += blockSize)
    {
        const auto len = juce::jmin (n - start, blockSize);
        auto* left = buffer.getWritePointer (0, start);
        auto* right = c >= 2 ? buffer.getWritePointer (1, start) : nullptr;

        processChunk (left, right, c, len, parameters);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* wet = mainWet.getReadPointer (ch);
            for (int i = 0; i < len; ++i)
                wetEnergy += wet[i] * wet[i];
        }
    }

    meters.wetRms.store (std::sqrt (wetEnergy / (2.0f * static_cast<float> (n))), std::memory_order_relaxed);

    for (int ch = 0; ch < c; ++ch)
        raise (meters.outputPeak[ch], peakOf (buffer, ch, n));
}

void ReverbEngine::processChunk (float* left, float* right, int c, int len, const EngineParameters& parameters) noexcept
{
    auto* dry0 = dryBuffer.getWritePointer (0);
    auto* dry1 = dryBuffer.getWritePointer (1);
    auto* in0 = inputBuffer.getWritePointer (0);
    auto* in1 = inputBuffer.getWritePointer (1);
    auto* main0 = mainWet.getWritePointer (0);
    auto* main1 = mainWet.getWritePointer (1);
    auto* shim0 = shimmerWet.getWritePointer (0);
    auto* shim1 = shimmerWet.getWritePointer (1);

    // Input gain, pre-delay and feed. A non-finite input sample counts as silence
    // here, so it can never reach a filter, a delay line or an engine's loop.
    for (int i = 0; i < len; ++i)
    {
        const auto x0 = finiteOrSilence (left[i]);
        const auto x1 = c >= 2 ? finiteOrSilence (right[i]) : x0;

        dry0[i] = x0;
        dry1[i] = x1;

        const auto g = inputGain.getNextValue();
        in0[i] = g * x0;
        in1[i] = g * x1;

        const auto d = preDelaySamples.getNextValue();
        preDelay.pushSample (0, in0[i]);
        preDelay.pushSample (1, in1[i]);

        const auto f = feedAmount.getNextValue();
        const auto fed0 = preDelay.popSample (0, d) * f;
        main0[i] = shim0[i] = fed0;
        const auto fed1 = preDelay.popSample (1, d) * f;
        main1[i] = shim1[i] = fed1;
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

    // Equal-power crossfade of the two engines, then the 80 Hz high-pass. The gains
    // are recomputed only when the shimmer amount moves.
    auto lastShimmer = -1.0f, a = 1.0f, b = 0.0f;

    for (int i = 0; i < len; ++i)
    {
        const auto s = juce::jlimit (0.0f, 1.0f, shimmerAmount.getNextValue());

        if (s != lastShimmer)
        {
            lastShimmer = s;
            a = std::cos (s * quarterPi);
            b = std::sin (s * quarterPi);
        }

        main0[i] = highPass[0].processSample (b * shim0[i] + a * main0[i]);
        main1[i] = highPass[1].processSample (b * shim1[i] + a * main1[i]);
    }

    for (auto& filter : highPass)
        filter.snapToZero();

    ducker.process (main0, main1, in0, in1, len, parameters.duck);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* wet = mainWet.getWritePointer (ch);
        for (int i = 0; i < len; ++i)
            wet[i] = limiter.processSample (ch, wet[i]);
    }

    const auto ceiling = std::pow (10.0f, -0.05f);   // -1 dBFS
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::clip (mainWet.getWritePointer (ch), mainWet.getReadPointer (ch), -ceiling, ceiling, len);

    // Wet/dry mix, output gain, mono fold and the bypass crossfade. Fully bypassed,
    // the host's samples are left exactly as they came in.
    for (int i = 0; i < len; ++i)
    {
        const auto m = mixAmount.getNextValue();
        const auto o = outputGain.getNextValue();
        const auto e = engagedAmount.getNextValue();

        if (e == 0.0f)
            continue;

        const auto w = juce::jmin (2.0f * m, 1.0f);
        const auto v = juce::jmin (2.0f * (1.0f - m), 1.0f);
        const auto y0 = (w * main0[i] + v * in0[i]) * o;
        const auto y1 = (w * main1[i] + v * in1[i]) * o;

        if (c >= 2)
        {
            left[i] = dry0[i] + e * (y0 - dry0[i]);
            right[i] = dry1[i] + e * (y1 - dry1[i]);
        }
        else
        {
            left[i] = dry0[i] + e * ((y0 + y1) / 2.0f - dry0[i]);
        }
    }
}

#include "ReverbEngine.h"

#include <cmath>

void ReverbEngine::prepare (double newSampleRate, int maximumBlockSize, int channels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;   // NaN fails the test too
    numChannels = juce::jlimit (1, 2, channels);
    blockSize = juce::jlimit (1, 2048, maximumBlockSize);
    reset();
}

void ReverbEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters&) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto c = juce::jmin (buffer.getNumChannels(), numChannels);

    if (n <= 0 || c <= 0)
        return;

    for (int ch = 0; ch < c; ++ch)
    {
        const auto peak = buffer.getMagnitude (ch, 0, n);
        if (peak > meters.inputPeak[ch].load (std::memory_order_relaxed))
            meters.inputPeak[ch].store (peak, std::memory_order_relaxed);
        if (peak > meters.outputPeak[ch].load (std::memory_order_relaxed))
            meters.outputPeak[ch].store (peak, std::memory_order_relaxed);
    }
}

void ReverbEngine::reset() noexcept
{
    for (auto& m : meters.inputPeak)  m.exchange (0.0f);
    for (auto& m : meters.outputPeak) m.exchange (0.0f);
    meters.wetRms.exchange (0.0f);
}

// The signal chain every audio block runs through. For now a pass-through with
// the frame's interface: prepare, reset, process and the meters.
#pragma once

#include "processor/EngineParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** Peaks and level written on the audio thread, read and reset by the editor. */
struct MeterLevels
{
    std::atomic<float> inputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> outputPeak[2] { 0.0f, 0.0f };
    std::atomic<float> wetRms { 0.0f };
};

class ReverbEngine
{
public:
    ReverbEngine() = default;

    void prepare (double newSampleRate, int maximumBlockSize, int channels);
    void process (juce::AudioBuffer<float>& buffer, const EngineParameters& parameters) noexcept;
    void reset() noexcept;

    MeterLevels meters;

private:
    double sampleRate = 48000.0;
    int numChannels = 2;
    int blockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (ReverbEngine)
};

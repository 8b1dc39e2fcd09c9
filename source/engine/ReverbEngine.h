// The signal chain every audio block runs through: input gain, pre-delay, the two
// reverb engines and their crossfade, high-pass, ducker, limiter, mix and bypass.
#pragma once

#include "CoreParams.h"
#include "MainReverbHolder.h"
#include "ShimmerHolder.h"
#include "SidechainDucker.h"
#include "StereoHighPass.h"
#include "StereoLimiter.h"
#include "StereoPreDelay.h"
#include "parameters/EngineParameters.h"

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

    /** Sizes everything for a rate (0, negative or NaN counts as 48000 Hz), a largest
        chunk (clamped to 1..2048) and a channel count (clamped to 1..2). */
    void prepare (double newSampleRate, int maximumBlockSize, int channels);

    /** Runs the buffer's first channels through the chain in place. Returns at once
        before prepare or for a buffer without samples or channels. */
    void process (juce::AudioBuffer<float>& buffer, const EngineParameters& parameters) noexcept;

    /** Clears the pre-delay line, filters, limiter, ducker and meters; the reverb
        engines keep their tails. */
    void reset() noexcept;

    /** Replaces both reverb engines for tests and measurements of the frame itself.
        When set, the holders are not run; instead the function is called once per
        chunk with both engines' buffers holding the chunk's feed (after pre-delay and
        feed amount), and whatever it leaves there is taken as the engines' outputs.
        Null in the plug-in. */
    using EngineStandIn = void (*) (void* context, float* mainLeft, float* mainRight,
                                    float* shimmerLeft, float* shimmerRight, int numSamples);
    void setEngineStandIn (EngineStandIn function, void* context) noexcept;

    MeterLevels meters;

private:
    void processChunk (float* left, float* right, int c, int len, const EngineParameters& parameters) noexcept;
    void resetFilters() noexcept;
    void zeroMeters() noexcept;

    double sampleRate = 48000.0;
    int numChannels = 2;
    int blockSize = 512;

    MainReverbHolder mainHolder;
    ShimmerHolder shimmerHolder;
    SidechainDucker ducker;

    // Two-channel forms of juce::dsp::DelayLine (linear), IIR::Filter and Compressor
    // that give their numbers a chunk at a time (the reference test holds them to it).
    StereoPreDelay preDelay;
    StereoHighPass highPass;
    StereoLimiter limiter;

    juce::AudioBuffer<float> inputBuffer, mainWet, shimmerWet, dryBuffer;
    juce::AudioBuffer<float> rampBuffer;   // a moving smoother's values for one chunk, three at a time

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain, outputGain, mixAmount,
        shimmerAmount, feedAmount, engagedAmount, preDelaySamples;

    bool firstBlock = true;
    bool prepared = false;

    EngineStandIn standIn = nullptr;
    void* standInContext = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ReverbEngine)
};

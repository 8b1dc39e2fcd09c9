// The frame's pre-delay: one ring buffer per channel, read with linear interpolation
// exactly as juce::dsp::DelayLine<float, Linear> reads it, but a whole chunk at a time.
#pragma once

#include <vector>

class StereoPreDelay
{
public:
    /** Sizes the rings for delays up to maximumDelay samples and chunks of up to
        maximumChunk samples (allocates), and clears them. */
    void prepare (int maximumDelay, int maximumChunk);

    void reset() noexcept;

    /** Writes a chunk and reads it back delay samples late (clamped to 0..maximumDelay):
        the sample delay whole samples back plus the fraction of the step to the one
        before it, x[n - k] + f (x[n - k - 1] - x[n - k]). A delay at rest is read with
        block copies. Outputs may be the inputs. */
    void process (const float* in0, const float* in1, float* out0, float* out1, int numSamples, float delay) noexcept;

    /** The same with a delay for every sample, while it glides. */
    void process (const float* in0, const float* in1, float* out0, float* out1, int numSamples,
                  const float* delays) noexcept;

private:
    void write (const float* in0, const float* in1, int numSamples) noexcept;

    std::vector<float> rings[2];
    std::vector<float> scratch[2];
    int mask = 0;
    int writePosition = 0;   // where the next sample goes
    float maximumDelay = 0.0f;
};

// The frame's 80 Hz high-pass on both wet channels in one pass: JUCE's second-order
// IIR (transposed direct form II) with JUCE's coefficients, the two recursions side
// by side so that they overlap, each value formed as juce::dsp::IIR::Filter forms it.
#pragma once

#include <juce_dsp/juce_dsp.h>

class StereoHighPass
{
public:
    /** Takes a second-order design's coefficients and clears the state. */
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        const auto* c = coefficients.getRawCoefficients();
        b0 = c[0]; b1 = c[1]; b2 = c[2]; a1 = c[3]; a2 = c[4];
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : state)
            s[0] = s[1] = 0.0f;
    }

    /** Filters both channels in place; the states are snapped to zero at the end. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        // Locals, so the stores to the channels cannot be taken to change them.
        const auto c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        auto l1 = state[0][0], l2 = state[0][1];
        auto r1 = state[1][0], r2 = state[1][1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = left[i];
            const auto y = right[i];
            const auto outL = (x * c0) + l1;
            const auto outR = (y * c0) + r1;
            left[i] = outL;
            right[i] = outR;
            l1 = (x * c1) - (outL * d1) + l2;
            r1 = (y * c1) - (outR * d1) + r2;
            l2 = (x * c2) - (outL * d2);
            r2 = (y * c2) - (outR * d2);
        }

        juce::dsp::util::snapToZero (l1);
        juce::dsp::util::snapToZero (l2);
        juce::dsp::util::snapToZero (r1);
        juce::dsp::util::snapToZero (r2);
        state[0][0] = l1; state[0][1] = l2;
        state[1][0] = r1; state[1][1] = r2;
    }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state[2][2] {};
};

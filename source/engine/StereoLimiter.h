// The frame's limiter on both wet channels in one pass: juce::dsp::Compressor's peak
// follower and gain law (threshold, ratio, attack and release in its units), each
// value formed as the compressor forms it, with the two channels side by side.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>

class StereoLimiter
{
public:
    /** Sets the law for a rate; the envelopes are cleared. */
    void prepare (double sampleRate, float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
    {
        // As juce::dsp::BallisticsFilter computes its constants.
        const auto expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        auto constantFor = [expFactor] (float ms)
        {
            return ms < 1.0e-3f ? 0.0f : static_cast<float> (std::exp (expFactor / ms));
        };

        attack = constantFor (attackMs);
        release = constantFor (releaseMs);
        threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
        thresholdInverse = 1.0f / threshold;
        ratioInverse = 1.0f / ratio;
        reset();
    }

    void reset() noexcept { envelope[0] = envelope[1] = 0.0f; }

    /** Limits both channels in place. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        // Locals, so the stores to the channels cannot be taken to change them; the
        // follower's choice of constant is a select, not a branch on noisy levels.
        const auto attackConstant = attack, releaseConstant = release;
        const auto limit = threshold, inverse = thresholdInverse;
        const auto exponent = ratioInverse - 1.0f;
        auto eL = envelope[0], eR = envelope[1];

        auto select = [] (bool rising, float a, float r) noexcept
        {
            uint32_t bitsA, bitsR;
            std::memcpy (&bitsA, &a, sizeof (float));
            std::memcpy (&bitsR, &r, sizeof (float));
            const auto mask = 0u - static_cast<uint32_t> (rising);
            const auto bits = (bitsA & mask) | (bitsR & ~mask);
            float result;
            std::memcpy (&result, &bits, sizeof (float));
            return result;
        };

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = left[i];
            const auto y = right[i];
            const auto levelL = std::abs (x);
            const auto levelR = std::abs (y);
            eL = levelL + select (levelL > eL, attackConstant, releaseConstant) * (eL - levelL);
            eR = levelR + select (levelR > eR, attackConstant, releaseConstant) * (eR - levelR);

            // Gain 1 below the threshold; the power only for the rare loud sample.
            if (! (eL < limit))
                left[i] = std::pow (eL * inverse, exponent) * x;

            if (! (eR < limit))
                right[i] = std::pow (eR * inverse, exponent) * y;
        }

        envelope[0] = eL;
        envelope[1] = eR;
    }

private:
    float attack = 0.0f, release = 0.0f, threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float envelope[2] {};
};

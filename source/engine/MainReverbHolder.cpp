#include "MainReverbHolder.h"

#include "parameters/ParameterMappings.h"

#include <algorithm>
#include <cmath>

namespace
{
enum Index
{
    mixIndex = 0, delayIndex = 3, spacingIndex = 4, feedbackIndex = 6, densityIndex = 7,
    widthIndex = 8, lowCutIndex = 9, highCutIndex = 10, modRateIndex = 11, modDepthIndex = 12,
    typeIndex = 13
};
} // namespace

MainReverbHolder::MainReverbHolder() noexcept
{
    std::fill (std::begin (wanted), std::end (wanted), -1.0f);
    std::fill (std::begin (sent), std::end (sent), -1.0f);
}

void MainReverbHolder::prepare (double newSampleRate, int blockSize)
{
    if (engine == nullptr)
    {
        engine = MainReverb::create();

        wanted[mixIndex] = 1.0f;
        wanted[spacingIndex] = 0.6f;
        wanted[densityIndex] = 0.5f;
        wanted[widthIndex] = 1.0f;
        wanted[lowCutIndex] = 0.0f;
        wanted[modRateIndex] = 0.75f;
        wanted[typeIndex] = 0.27083334f;

        setParams (CoreParams::neutral());
    }

    if (engine == nullptr || newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    engine->setSampleRate (sampleRate);
    settlePending = true;

    // One silent block, as long as the frame's largest chunk, run at the new rate and
    // discarded: it moves the smoothed values and write positions on by that much.
    constexpr int chunk = 256;
    float silence[2][chunk];
    auto remaining = std::max (blockSize, 1);

    while (remaining > 0)
    {
        const auto n = std::min (remaining, chunk);
        std::fill (silence[0], silence[0] + n, 0.0f);
        std::fill (silence[1], silence[1] + n, 0.0f);
        float* channels[2] { silence[0], silence[1] };
        engine->process (channels, channels, n, sampleRate, (double) fixedTempo);
        remaining -= n;
    }
}

void MainReverbHolder::setParams (const CoreParams& params) noexcept
{
    wanted[delayIndex] = mfrv::sizeCurve (params.size);

    if (params.infinite)
        wanted[feedbackIndex] = 1.0f;
    else
        wanted[feedbackIndex] = params.feedback < 0.0f ? 0.0f : std::min (params.feedback, 0.999f);

    if (params.infinite || params.drift < 0.0f)
        wanted[modDepthIndex] = 0.0f;
    else
        wanted[modDepthIndex] = std::min (params.drift, 1.0f);

    wanted[highCutIndex] = params.infinite ? 1.0f : mfrv::toneCurve (params.tone);

    if (engine == nullptr)
        return;

    for (int index = 0; index < numParameters; ++index)
    {
        const auto value = wanted[index];

        if (value >= 0.0f && value != sent[index])
        {
            sent[index] = value;
            engine->setParameter (index, value);
        }
    }

    // A cleared engine has no tail to glide under: its first parameters apply at once,
    // or a tone played straight away would wander in pitch while the delays settle.
    if (settlePending)
    {
        settlePending = false;
        engine->settleSmoothing();
    }
}

void MainReverbHolder::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (engine == nullptr)
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    float* channels[2] { left, right };
    engine->process (channels, channels, numSamples, sampleRate, (double) fixedTempo);
}

double MainReverbHolder::transitSeconds (float size) noexcept
{
    // The taps fall geometrically from the Delay by the fixed spacing factor; a pass
    // takes half of all sixteen (the two chains share the energy), 33 samples per read
    // and one block, at any rate nearly the same time.
    constexpr double spacing = 0.92363465;
    const auto sumOverDelay = (1.0 - std::pow (spacing, 16.0)) / (1.0 - spacing);
    const auto delaySeconds = (double) mfrv::sizeToMilliseconds (size) / 1000.0;
    return sumOverDelay * 0.5 * delaySeconds + (32.0 + 8.0 * 33.0) / 48000.0;
}

double MainReverbHolder::ringOutSeconds (float size, float feedback) noexcept
{
    const auto f = std::isfinite (feedback) ? std::clamp (feedback, 0.0f, 0.995f) : 0.0f;
    const auto loopGain = (double) (f * 0.0091f * 100.0f + 1.0e-7f);
    const auto pass = transitSeconds (size);
    const auto perPass = pass * 60.0 / (-20.0 * std::log10 (loopGain));
    const auto decay = (double) mfrv::decayTimeForFeedback (size, f);
    return 1.15 * (pass + std::max (decay, perPass));
}

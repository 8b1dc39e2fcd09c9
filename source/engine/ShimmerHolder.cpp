#include "ShimmerHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    /** The two-segment law: a at 0, a + b at 0.5 (for b = m - a), m + c at 1. */
    float segment (float x, float a, float b, float c, float m) noexcept
    {
        float result;

        if (x < 0.0f)
            result = a;
        else
        {
            x = std::min (x, 1.0f);
            result = x < 0.5f ? a + 2.0f * b * x : m + 2.0f * c * (x - 0.5f);
        }

        return std::clamp (result, 0.0f, 1.0f);
    }
} // namespace

float ShimmerHolder::feedbackForDecay (float decay) noexcept
{
    return segment (decay, 0.3f, 0.45f, 0.22f, 0.75f);
}

double ShimmerHolder::ringOutSeconds (float size, float decay) noexcept
{
    // Fitted to bursts over size and decay, tone fully open and drift in the middle:
    // a ring-out of the diffusers that grows with size, plus the passes the loop gain
    // needs for 60 dB, with 15 % to spare.
    // The engine turns the normalised feedback into its loop gain as 0.0001 + 0.9999 x.
    const auto gain = (double) feedbackForDecay (decay) * 0.9999 + 0.0001;
    const auto passes = 60.0 / (-20.0 * std::log10 (gain));
    const auto s = (double) size;
    return 1.15 * (9.6 + 28.4 * s + (0.17 + 0.25 * s) * passes);
}

ShimmerHolder::ShimmerHolder()
{
    std::fill (std::begin (wanted), std::end (wanted), -1.0f);
    std::fill (std::begin (sent), std::end (sent), -1.0f);
}

ShimmerHolder::~ShimmerHolder() = default;

void ShimmerHolder::prepare (double sampleRate, int blockSize)
{
    if (engine == nullptr)
    {
        engine = std::make_unique<ShimmerReverb>();
        engine->sampleRate = 48000.0;
        engine->state.initParams();

        wanted[ShimmerParam::mix] = 1.0f;
        wanted[ShimmerParam::pitch] = 1.0f;
        wanted[ShimmerParam::diffusion] = 0.92f;
        wanted[ShimmerParam::lowCut] = 0.0f;
        wanted[ShimmerParam::modeGroup] = 0.5f;
        wanted[ShimmerParam::modeVariant] = 0.0f;
        wanted[ShimmerParam::modeBank] = 0.0f;

        setParams (CoreParams::neutral());
        settlePending = true;
    }

    engine->seed = 1;

    if (sampleRate != engine->sampleRate)
    {
        settlePending = true;
        engine->sampleRate = sampleRate;
        std::vector<float> left (static_cast<size_t> (std::max (blockSize, 1)), 0.0f);
        std::vector<float> right (left.size(), 0.0f);
        engine->process (left.data(), right.data(), left.data(), right.data(), static_cast<int> (left.size()));
    }
}

void ShimmerHolder::setParams (const CoreParams& params) noexcept
{
    wanted[ShimmerParam::feedback] = feedbackForDecay (params.decay);
    wanted[ShimmerParam::size] = segment (params.size, 0.2f, 0.3f, 0.5f, 0.5f);
    wanted[ShimmerParam::modDepth] = segment (params.drift, 0.0f, 0.3f, 0.7f, 0.3f);
    wanted[ShimmerParam::highCut] = segment (params.tone, 0.06f, 0.47f, 0.47f, 0.53f);

    if (engine == nullptr)
        return;

    for (int i = 0; i < ShimmerParam::count; ++i)
    {
        const float value = wanted[i];

        // NaN fails the first test, so only real numbers reach the engine.
        if (value >= 0.0f && (value != sent[i] || sent[i] != sent[i]))
        {
            sent[i] = value;
            engine->state.setParamNormalised (i, value);
        }
    }

    // A cleared engine has no tail to glide under: its first parameters apply at once.
    if (settlePending)
    {
        settlePending = false;
        engine->state.settleSmoothing();
    }
}

void ShimmerHolder::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (engine == nullptr || ! engine->process (left, right, left, right, numSamples))
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
    }
}

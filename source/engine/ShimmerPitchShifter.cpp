#include "ShimmerPitchShifter.h"

#include "CpuFeatures.h"

#include <cmath>

namespace shimmer
{
namespace
{
    constexpr float pi = 3.14159265f;

    float smoothingFor (float rate, float blockSize) noexcept
    {
        return 1.0f - std::exp (-1000.0f / (rate / blockSize * 200.0f));
    }
} // namespace

void PitchShifter::construct (float rate)
{
    sampleRate = rate;
    blockSize = static_cast<float> (blockLength);
    smoothing = smoothingFor (rate, blockSize);
    windowMs = 149.25f;
    window = std::floor (windowMs * rate / 1000.0f);
    baseMs = 5.0f;
    base = baseMs * rate / 1000.0f;
    jitterDepth = 3.0f * rate / 1000.0f;   // kept in samples for the engine's life
    seed = 1235;
    phase[0] = 0.0f;
    phase[1] = 0.5f;
    direction = -1.0f;
    updateIncrement();
    line.setLength (lineLengthFor (rate));
}

int PitchShifter::lineLengthFor (float rate) const noexcept
{
    // The longest grain delay (base + window + jitter) plus the interpolation's
    // second sample, with a little room.
    const float longest = (baseMs + windowMs) * rate / 1000.0f + std::abs (jitterDepth) + 2.0f;
    return static_cast<int> (std::ceil (longest)) + 2 * blockLength;
}

void PitchShifter::updateIncrement() noexcept
{
    const float ratio = std::exp (semitones * 0.05776f);
    increment = window > 0.0f ? (ratio * direction - 1.0f) / window : 0.0f;
}

void PitchShifter::setPitch (float st) noexcept
{
    semitones = st;
    updateIncrement();
    base = baseMs * sampleRate / 1000.0f;
}

void PitchShifter::setDirection (float x) noexcept
{
    direction = x > 0.5f ? -1.0f : 1.0f;
    updateIncrement();
}

void PitchShifter::setWindowMs (float ms) noexcept
{
    windowMs = ms;
    window = std::floor (ms * sampleRate / 1000.0f);
    updateIncrement();
}

void PitchShifter::setSampleRate (float rate)
{
    if (rate == sampleRate)
        return;

    sampleRate = rate;
    window = std::floor (windowMs * rate / 1000.0f);
    updateIncrement();
    base = baseMs * rate / 1000.0f;
    smoothing = smoothingFor (rate, blockSize);
    line.setLength (lineLengthFor (rate));
}

void PitchShifter::clear() noexcept
{
    line.clear();
    phase[0] = 0.0f;
    phase[1] = 0.5f;
}

float PitchShifter::grainWindow (float grainPhase) noexcept
{
    // cos x for x = (phase - 0.5) pi in -pi/2..pi/2, by its series to x^12 (the
    // truncation error stays below 1e-8 there): the same as std::cos to within
    // rounding, and it vectorises.
    const float x = (grainPhase - 0.5f) * pi;
    const float x2 = x * x;
    float c = 1.0f / 479001600.0f;
    c = c * x2 - 1.0f / 3628800.0f;
    c = c * x2 + 1.0f / 40320.0f;
    c = c * x2 - 1.0f / 720.0f;
    c = c * x2 + 1.0f / 24.0f;
    c = c * x2 - 0.5f;
    return c * x2 + 1.0f;
}

// Compiled twice (see process): its instantiations are always inlined into their
// callers, which choose the instruction set.
template <int instructionSet>
[[gnu::always_inline]] inline void PitchShifter::processBody (float* block) noexcept
{
    smoothedWindow += (window - smoothedWindow) * smoothing;
    smoothedBase += (base - smoothedBase) * smoothing;

    float out[blockLength] {};
    const float* data = line.buffer.data();
    const int mask = line.mask;
    const int start = line.writeIndex;
    const float grainWindowLength = smoothedWindow;
    const float offset = smoothedBase;

    for (int g = 0; g < 2; ++g)
    {
        // The phases and jitters first (they run on from sample to sample and share
        // the seed), then the reads and windows, which are independent per sample.
        float phases[blockLength], jitters[blockLength];
        float p = phase[g];
        float j = jitter[g];

        for (int k = 0; k < blockLength; ++k)
        {
            p += increment;

            if (p >= 1.0f)
            {
                seed = seed * 214013u + 2531011u;
                j = static_cast<float> (static_cast<int32_t> (seed)) * 4.656612873e-10f * jitterDepth;
                p -= 1.0f;
            }

            if (p < 0.0f)
            {
                seed = seed * 214013u + 2531011u;
                j = static_cast<float> (static_cast<int32_t> (seed)) * 4.656612873e-10f * jitterDepth;
                p += 1.0f;
            }

            phases[k] = p;
            jitters[k] = j;
        }

        phase[g] = p;
        jitter[g] = j;

        float fractions[blockLength], windows[blockLength], newer[blockLength], older[blockLength];
        int indexes[blockLength];

        for (int k = 0; k < blockLength; ++k)
        {
            const float t = jitters[k] + offset + grainWindowLength - phases[k] * grainWindowLength;
            const int n = static_cast<int> (t);
            fractions[k] = t - static_cast<float> (n);
            indexes[k] = start - k + n;
            windows[k] = grainWindow (phases[k]);
        }

        for (int k = 0; k < blockLength; ++k)
        {
            newer[k] = data[indexes[k] & mask];
            older[k] = data[(indexes[k] + 1) & mask];
        }

        for (int k = 0; k < blockLength; ++k)
            out[k] += windows[k] * ((1.0f - fractions[k]) * newer[k] + fractions[k] * older[k]);
    }

    for (int k = 0; k < blockLength; ++k)
        block[k] = out[k];
}

namespace
{
   #if HALVORN_RUNTIME_AVX2
    __attribute__ ((target ("avx2"))) void processAvx2 (PitchShifter& shifter, float* block) noexcept
    {
        shifter.processBody<1> (block);
    }
   #endif
} // namespace

void PitchShifter::process (float* block) noexcept
{
    // For SSE2 and, where the processor has it and the wide paths are chosen, for AVX2;
    // its loops work element by element, so both give the same numbers.
   #if HALVORN_RUNTIME_AVX2
    if (usingWideVectors())
    {
        processAvx2 (*this, block);
        return;
    }
   #endif

    processBody<0> (block);
}
} // namespace shimmer

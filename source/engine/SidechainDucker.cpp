#include "SidechainDucker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double highPassHz = 80.0;
    constexpr double highPassQ = 0.707;
    constexpr double bandPassHz = 710.0;
    constexpr double bandPassQ = 0.0037;
    constexpr float decibelsToNaturalLog = 0.11512925f;   // ln (10) / 20
    constexpr float naturalLogToDecibels = 8.6858896f;    // 20 / ln (10)

    float floatFromBits (std::int32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    std::int32_t bitsFromFloat (float f) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    // The gain computer's loop has to vectorise without relaxed floating-point rules,
    // so its choices are made on the bit patterns (integer compares) rather than by
    // comparing floats, which a compiler may not turn into selects.

    /** condition ? a : b, made on the bits so that no float computation is moved
        under a branch. */
    inline float select (bool condition, float a, float b) noexcept
    {
        const auto mask = -static_cast<std::int32_t> (condition);
        return floatFromBits ((bitsFromFloat (a) & mask) | (bitsFromFloat (b) & ~mask));
    }

    /** a > b for a and b not negative: their bit patterns order the same way. */
    inline bool aboveNonNegative (float a, float b) noexcept
    {
        return bitsFromFloat (a) > bitsFromFloat (b);
    }

    /** Natural logarithm of a positive, finite x to about one ulp: the mantissa's
        logarithm by a polynomial, plus the exponent times ln 2 in two parts. */
    inline float naturalLog (float x) noexcept
    {
        const auto bits = bitsFromFloat (x);
        const auto small = (bits & 0x7fffff) < 0x3504f3;   // mantissa below sqrt (0.5)
        const auto e = static_cast<float> (((bits >> 23) & 0xff) - (small ? 127 : 126));
        const auto half = floatFromBits ((bits & 0x807fffff) | 0x3f000000);   // 0.5 <= half < 1
        const auto twice = half + half - 1.0f;
        const auto once = half - 1.0f;
        const auto m = select (small, twice, once);

        const auto z = m * m;
        auto y = 7.0376836292e-2f;
        y = y * m - 1.1514610310e-1f;
        y = y * m + 1.1676998740e-1f;
        y = y * m - 1.2420140846e-1f;
        y = y * m + 1.4249322787e-1f;
        y = y * m - 1.6668057665e-1f;
        y = y * m + 2.0000714765e-1f;
        y = y * m - 2.4999993993e-1f;
        y = y * m + 3.3333331174e-1f;
        y = y * m * z;
        y += -2.12194440e-4f * e;
        y += -0.5f * z;
        return m + y + 0.693359375f * e;
    }

    /** e to the power x to about one ulp for finite x <= 0 (below -87 taken as -87):
        x split into n ln 2 plus a remainder within ln 2 / 2, a polynomial for the
        remainder and 2^n built in the exponent bits. */
    inline float naturalExpOfNonPositive (float x) noexcept
    {
        constexpr float lowest = -87.0f;
        x = select (aboveNonNegative (-x, -lowest), lowest, x);

        const auto n = static_cast<std::int32_t> (x * 1.44269504088896341f - 0.5f);   // rounded
        const auto fn = static_cast<float> (n);
        auto r = x - fn * 0.693359375f;
        r = r - fn * -2.12194440e-4f;

        const auto z = r * r;
        auto y = 1.9875691500e-4f;
        y = y * r + 1.3981999507e-3f;
        y = y * r + 8.3334519073e-3f;
        y = y * r + 4.1665795894e-2f;
        y = y * r + 1.6666665459e-1f;
        y = y * r + 5.0000001201e-1f;
        y = y * z + r + 1.0f;

        return y * floatFromBits ((n + 127) << 23);
    }

    /** The gain computer: 1 up to the threshold; above it the ratio grows with the
        overshoot (2.5 plus a tenth of it in dB). The overshoot is taken as the
        difference of the logarithms, with the threshold's computed once. */
    inline float gainFor (float envelope, float threshold, float logThreshold) noexcept
    {
        // Above the threshold and finite; an envelope that is not a number or infinite
        // leaves the wet signal alone rather than giving it a gain that is not a number.
        const auto above = aboveNonNegative (envelope, threshold) && bitsFromFloat (envelope) < 0x7f800000;
        const auto over = (naturalLog (select (above, envelope, threshold)) - logThreshold) * naturalLogToDecibels;
        const auto ratio = 0.1f * over + 2.5f;
        const auto gain = naturalExpOfNonPositive ((over / ratio - over) * decibelsToNaturalLog);   // 10^(dB / 20)
        return select (above, gain, 1.0f);
    }
} // namespace

float SidechainDucker::Detector::follow (float x) noexcept
{
    auto level = std::abs (x);
    if (! (level > threshold))
        level = 0.0f;   // at or below the threshold counts as silence

    const auto coefficient = level > envelope ? attack : 0.7f * fastRelease + 0.3f * slowRelease;
    envelope = coefficient * (envelope - level) + level;
    return envelope;
}

float SidechainDucker::Detector::process (float x) noexcept
{
    return gainFor (follow (x), threshold, naturalLog (threshold));
}

SidechainDucker::~SidechainDucker() = default;

void SidechainDucker::prepare (double newSampleRate, int blockSize)
{
    const auto rateChanged = prepared && newSampleRate != preparedRate;

    preparedRate = newSampleRate;

    const auto size = static_cast<size_t> (std::max (blockSize, 1));
    sidechain.assign (size, 0.0f);
    duckedL.assign (size, 0.0f);
    duckedR.assign (size, 0.0f);

    rampStep = static_cast<float> (1.0 / std::max (0.02 * newSampleRate, 1.0));

    if (active)
    {
        if (rateChanged)
            sampleRate = newSampleRate;

        updateTimeConstants();
    }

    prepared = true;
}

void SidechainDucker::reset() noexcept
{
    if (active)
        updateTimeConstants();
}

void SidechainDucker::updateTimeConstants() noexcept
{
    for (auto& d : detectors)
    {
        d.attack = static_cast<float> (std::exp (-1.0 / (0.0015 * sampleRate)));
        d.fastRelease = static_cast<float> (std::exp (-1.0 / (0.06 * sampleRate)));
        d.slowRelease = static_cast<float> (std::exp (-1.0 / (1.2 * sampleRate)));
    }
}

void SidechainDucker::updateFilters() noexcept
{
    {
        const auto k = std::tan (pi * highPassHz / sampleRate);
        const auto n = 1.0 / (1.0 + k / highPassQ + k * k);

        for (auto& f : highPass)
        {
            f.b0 = n;
            f.b1 = -2.0 * n;
            f.b2 = n;
            f.a1 = 2.0 * (k * k - 1.0) * n;
            f.a2 = (1.0 - k / highPassQ + k * k) * n;
        }
    }

    {
        const auto k = std::tan (pi * bandPassHz / sampleRate);
        const auto n = 1.0 / (1.0 + k / bandPassQ + k * k);

        for (auto& f : bandPass)
        {
            f.b0 = (k / bandPassQ) * n;
            f.b1 = 0.0;
            f.b2 = -f.b0;
            f.a1 = 2.0 * (k * k - 1.0) * n;
            f.a2 = (1.0 - k / bandPassQ + k * k) * n;
        }
    }

    const auto threshold = static_cast<float> (std::pow (10.0, (30.0 - thresholdParam) / 20.0));
    for (auto& d : detectors)
        d.threshold = threshold;
}

void SidechainDucker::setThresholdFromAmount (float a) noexcept
{
    thresholdParam = (62.5 * static_cast<double> (a) + 37.5) / 1.25;   // threshold -50 x a dB
    lastAmount = a;
}

void SidechainDucker::duck (const float* wetL, const float* wetR, int numSamples) noexcept
{
    // Both channels' sidechain is the same mono signal, so the right high-pass and
    // detector would repeat the left's work exactly; process() keeps them in step.
    // Three steps per run of samples: the sidechain's high-pass and envelope, the
    // gain computer (vectorised), the band-pass of the ducked wet signal. The first
    // and last are recursions, so they go side by side, one run apart: the band-pass
    // of one run shares its loop with the envelopes of the next.
    constexpr int run = 64;

    auto* data = sidechain.data();
    auto* outL = duckedL.data();
    auto* outR = duckedR.data();
    auto filter = highPass[0];
    auto detector = detectors[0];
    auto left = bandPass[0];
    auto right = bandPass[1];
    const auto threshold = detector.threshold;

    const auto follow = [&] (int i) { data[i] = detector.follow (static_cast<float> (filter.process (data[i]))); };
    const auto bandPassAt = [&] (int i)
    {
        outL[i] = static_cast<float> (left.process (static_cast<float> (wetL[i] * data[i])));
        outR[i] = static_cast<float> (right.process (static_cast<float> (wetR[i] * data[i])));
    };
    const auto logThreshold = naturalLog (threshold);
    const auto gains = [&] (int from, int to)
    {
        // A run that stays at or under the threshold (a quiet input) needs no gain computer.
        if (juce::FloatVectorOperations::findMaximum (data + from, to - from) <= threshold)
        {
            juce::FloatVectorOperations::fill (data + from, 1.0f, to - from);
            return;
        }

        for (int i = from; i < to; ++i)
            data[i] = gainFor (data[i], threshold, logThreshold);
    };

    auto end = std::min (run, numSamples);
    for (int i = 0; i < end; ++i)
        follow (i);
    gains (0, end);

    for (int start = 0; start < numSamples;)
    {
        const auto nextEnd = std::min (end + run, numSamples);
        const auto length = end - start, nextLength = nextEnd - end;
        const auto common = std::min (length, nextLength);

        for (int k = 0; k < common; ++k)
        {
            bandPassAt (start + k);
            follow (end + k);
        }

        for (int k = common; k < length; ++k)
            bandPassAt (start + k);

        for (int k = common; k < nextLength; ++k)
            follow (end + k);

        gains (end, nextEnd);
        start = end;
        end = nextEnd;
    }

    highPass[0] = filter;
    detectors[0] = detector;
    bandPass[0] = left;
    bandPass[1] = right;
}

void SidechainDucker::process (float* wetL, float* wetR, const float* sidechainL, const float* sidechainR,
                               int numSamples, float amount) noexcept
{
    if (! prepared || numSamples <= 0)
        return;

    const auto a = amount > 0.0f ? std::min (amount, 1.0f) : 0.0f;   // NaN counts as 0
    const auto target = a > 0.0f ? 1.0f : 0.0f;

    if (! active)
    {
        if (target == 0.0f)
            return;

        setThresholdFromAmount (a);

        for (auto* f : { &highPass[0], &highPass[1], &bandPass[0], &bandPass[1] })
            f->clear();

        for (auto& d : detectors)
            d.envelope = 0.0f;

        sampleRate = preparedRate;
        updateTimeConstants();
        ramp = 0.0f;
        active = true;
    }

    if (a > 0.0f && a != lastAmount)
        setThresholdFromAmount (a);

    const auto capacity = static_cast<int> (sidechain.size());

    for (int start = 0; start < numSamples;)
    {
        const auto len = std::min (capacity, numSamples - start);
        if (len <= 0)
            break;

        auto* wl = wetL + start;
        auto* wr = wetR + start;
        const auto* scL = sidechainL + start;
        const auto* scR = sidechainR + start;

        for (int i = 0; i < len; ++i)
            sidechain[(size_t) i] = (scL[i] + scR[i]) * 0.5f;

        updateFilters();

        duck (wl, wr, len);

        highPass[1].s1 = highPass[0].s1;
        highPass[1].s2 = highPass[0].s2;
        detectors[1].envelope = detectors[0].envelope;

        if (ramp == target && target == 1.0f)
        {
            std::copy (duckedL.begin(), duckedL.begin() + len, wl);
            std::copy (duckedR.begin(), duckedR.begin() + len, wr);
        }
        else
        {
            for (int i = 0; i < len; ++i)
            {
                ramp = target > ramp ? std::min (ramp + rampStep, target) : std::max (ramp - rampStep, target);

                if (ramp < 1.0f)
                {
                    wl[i] = (1.0f - ramp) * wl[i] + ramp * duckedL[(size_t) i];
                    wr[i] = (1.0f - ramp) * wr[i] + ramp * duckedR[(size_t) i];
                }
                else
                {
                    wl[i] = duckedL[(size_t) i];
                    wr[i] = duckedR[(size_t) i];
                }
            }
        }

        start += len;
    }

    if (target == 0.0f && ramp <= 0.0f)
        active = false;
}

#include "SidechainDucker.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double highPassHz = 80.0;
    constexpr double highPassQ = 0.707;
    constexpr double bandPassHz = 710.0;
    constexpr double bandPassQ = 0.0037;
    constexpr float decibelsToNaturalLog = 0.11512925f;   // ln (10) / 20
} // namespace

float SidechainDucker::Detector::process (float x) noexcept
{
    auto level = std::abs (x);
    if (! (level > threshold))
        level = 0.0f;   // at or below the threshold counts as silence

    const auto coefficient = level > envelope ? attack : 0.7f * fastRelease + 0.3f * slowRelease;
    envelope = coefficient * (envelope - level) + level;

    if (envelope > threshold)
    {
        const auto over = 20.0f * std::log10 (envelope / threshold);
        const auto ratio = 0.1f * over + 2.5f;
        return std::exp ((over / ratio - over) * decibelsToNaturalLog);   // 10^(dB / 20)
    }

    return 1.0f;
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

void SidechainDucker::processSample (float wetL, float wetR, float sidechainSample, float& outL, float& outR) noexcept
{
    // Both channels' sidechain is the same mono signal, so the right high-pass and
    // detector would repeat the left's work exactly; process() keeps them in step.
    const auto g = detectors[0].process (static_cast<float> (highPass[0].process (sidechainSample)));

    outL = static_cast<float> (bandPass[0].process (static_cast<float> (wetL * g)));
    outR = static_cast<float> (bandPass[1].process (static_cast<float> (wetR * g)));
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

        for (int i = 0; i < len; ++i)
            processSample (wl[i], wr[i], sidechain[(size_t) i], duckedL[(size_t) i], duckedR[(size_t) i]);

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

#include "ShimmerUnits.h"

#include <algorithm>
#include <cmath>

namespace shimmer
{
namespace
{
    struct CoefficientTable
    {
        float values[256];
    };

    constexpr CoefficientTable makeCoefficientTable()
    {
        CoefficientTable table {};

        for (int k = 0; k < 256; ++k)
        {
            const float fraction = static_cast<float> (k) * 0.00390625f;
            const float coefficient = (1.0f - fraction) / (1.0f + fraction);
            table.values[k] = coefficient >= 0.99f ? 0.99f : coefficient;
        }

        return table;
    }

    constexpr CoefficientTable coefficientTable = makeCoefficientTable();

    // Keeps every whole part well inside int range; far longer than any line.
    constexpr float longestDelay = 16777216.0f;
} // namespace

const float* allpassCoefficients() noexcept
{
    return coefficientTable.values;
}

void processFirstOrder (FirstOrderFilter& filter, const float* in, float* out) noexcept
{
    const float a = filter.a, b = filter.b, c = filter.c;
    float state = filter.state;

    for (int k = 0; k < blockLength; ++k)
    {
        const float x = in[k];
        const float y = b * x + state;
        state = c * x - a * y;
        out[k] = y;
    }

    filter.state = state;
}

int nextPowerOfTwo (int n) noexcept
{
    int result = 2;

    while (result < n && result < (1 << 30))
        result <<= 1;

    return result;
}

SplitDelay splitDelay (float delay) noexcept
{
    if (! (delay >= 0.0f))
        delay = 0.0f;

    delay = std::min (delay, longestDelay);

    const int whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    return { whole, coefficientTable.values[static_cast<int> (fraction * 256.0f) & 255] };
}

//==============================================================================
void BlockDelay::setLength (int n)
{
    const int newLength = nextPowerOfTwo (n);

    if (newLength == length)
        return;

    buffer.assign (static_cast<size_t> (newLength), 0.0f);
    length = newLength;
    mask = newLength - 1;
    writeIndex = 0;
    state = 0.0f;
}

void BlockDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    state = 0.0f;
}

void BlockDelay::write (const float* block) noexcept
{
    float* data = buffer.data();

    if (writeIndex >= blockLength - 1)
    {
        float* first = data + writeIndex;

        for (int k = 0; k < blockLength; ++k)
            first[-k] = block[k];
    }
    else
    {
        for (int k = 0; k < blockLength; ++k)
            data[(writeIndex - k) & mask] = block[k];
    }
}

void BlockDelay::read (float* out, float delay) noexcept
{
    const auto split = splitDelay (delay);
    const float* data = buffer.data();
    int i = (writeIndex + split.whole) & mask;
    float y = state;

    for (int k = 0; k < blockLength; ++k)
    {
        y = split.eta * (data[i] - y) + data[(i + 1) & mask];
        out[k] = y;
        i = (i - 1) & mask;
    }

    state = y;
}

//==============================================================================
void ModulatedAllpass::process (const float* in, float* out, float delay, float coefficient) noexcept
{
    float taps[blockLength];
    readBlock (delay, taps);
    combine (in, out, taps, 1, coefficient);
}

void ModulatedAllpass::readBlock (float delay, float* taps) noexcept
{
    const auto split = splitDelay (delay);
    const float* data = line.buffer.data();
    const int mask = line.mask;
    int i = (line.writeIndex - blockLength + split.whole) & mask;
    float v = line.state;

    for (int k = 0; k < blockLength; ++k)
    {
        v = split.eta * (data[i] - v) + data[(i + 1) & mask];
        taps[k] = v;
        i = (i - 1) & mask;
    }

    line.state = v;
}

void ModulatedAllpass::combine (const float* in, float* out, const float* taps, int tapStride, float coefficient) noexcept
{
    float y[blockLength], w[blockLength];

    for (int k = 0; k < blockLength; ++k)
    {
        y[k] = taps[k * tapStride] - coefficient * in[k];
        w[k] = in[k] + coefficient * y[k];
    }

    for (int k = 0; k < blockLength; ++k)
        out[k] = y[k];

    line.write (w);
}

void readAllpassTaps (ModulatedAllpass* const* stages, const float* delays, int count, float* taps) noexcept
{
    // Each lane reads the 17 samples data[i0 + 1] (older) down to data[i0 - 15] through
    // a pointer p with p[-m] = data[i0 + 1 - m]; a window that wraps around its line is
    // copied first. Unused lanes read silence.
    static const float silence[blockLength + 1] {};
    alignas (16) float wrapped[tapLanes][blockLength + 1];
    const float* window[tapLanes];
    alignas (16) float eta[tapLanes];
    alignas (16) float v[tapLanes];
    alignas (16) float previous[tapLanes];

    count = std::min (count, tapLanes);

    for (int l = 0; l < tapLanes; ++l)
    {
        if (l >= count)
        {
            window[l] = silence + blockLength;
            eta[l] = 0.0f;
            v[l] = 0.0f;
            continue;
        }

        auto& line = stages[l]->line;
        const auto split = splitDelay (delays[l]);
        const int i0 = (line.writeIndex - blockLength + split.whole) & line.mask;
        const float* data = line.buffer.data();

        if (i0 >= blockLength - 1 && i0 < line.mask)
        {
            window[l] = data + i0 + 1;
        }
        else
        {
            for (int m = 0; m <= blockLength; ++m)
                wrapped[l][blockLength - m] = data[(i0 + 1 - m) & line.mask];

            window[l] = wrapped[l] + blockLength;
        }

        eta[l] = split.eta;
        v[l] = line.state;
    }

    for (int l = 0; l < tapLanes; ++l)
        previous[l] = window[l][0];

    for (int k = 0; k < blockLength; ++k)
    {
        alignas (16) float current[tapLanes];

        for (int l = 0; l < tapLanes; ++l)
            current[l] = window[l][-(k + 1)];

        float* out = taps + k * tapLanes;

        for (int l = 0; l < tapLanes; ++l)
        {
            v[l] = eta[l] * (current[l] - v[l]) + previous[l];
            previous[l] = current[l];
            out[l] = v[l];
        }
    }

    for (int l = 0; l < count; ++l)
        stages[l]->line.state = v[l];
}
} // namespace shimmer

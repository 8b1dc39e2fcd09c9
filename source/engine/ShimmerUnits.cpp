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
    combine (in, out, taps, coefficient);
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

void ModulatedAllpass::combine (const float* in, float* out, const float* taps, float coefficient) noexcept
{
    float y[blockLength], w[blockLength];

    for (int k = 0; k < blockLength; ++k)
    {
        y[k] = taps[k] - coefficient * in[k];
        w[k] = in[k] + coefficient * y[k];
    }

    for (int k = 0; k < blockLength; ++k)
        out[k] = y[k];

    line.write (w);
}
} // namespace shimmer

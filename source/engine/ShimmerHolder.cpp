#include "ShimmerHolder.h"

#include <algorithm>

void ShimmerHolder::prepare (double, int) {}

void ShimmerHolder::setParams (const CoreParams&) noexcept {}

void ShimmerHolder::process (float* left, float* right, int numSamples) noexcept
{
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
}

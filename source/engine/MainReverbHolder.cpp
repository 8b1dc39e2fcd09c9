#include "MainReverbHolder.h"

#include <algorithm>

void MainReverbHolder::prepare (double, int) {}

void MainReverbHolder::setParams (const CoreParams&) noexcept {}

void MainReverbHolder::process (float* left, float* right, int numSamples) noexcept
{
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
}

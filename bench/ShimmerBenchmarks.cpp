// Speed of the shimmer reverb on its own (through its holder). "rtf" is seconds of
// audio processed per second of CPU time; compare it with BM_JuceReverb of the
// engine benchmarks in the same run.
#include "engine/ShimmerHolder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace
{
std::vector<float> makeNoise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> noise (static_cast<size_t> (numSamples));

    for (auto& x : noise)
        x = (random.nextFloat() * 2.0f - 1.0f) * 0.25f;

    return noise;
}

CoreParams benchParams (float amount)
{
    CoreParams params;
    params.size = amount;
    params.decay = amount;
    params.drift = amount;
    params.tone = amount;
    params.feedback = 0.5f;
    return params;
}

/** Arguments: sample rate, block size, settings (0: defaults, 1: everything at 100 %),
    and for BM_ShimmerSse2Only the engine held to its SSE2 paths. */
void runShimmer (benchmark::State& state, bool sse2Only)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    const auto params = benchParams (state.range (2) != 0 ? 1.0f : 0.5f);

    shimmer::setWideVectors (! sse2Only);

    ShimmerHolder holder;
    holder.prepare (rate, blockSize);
    holder.setParams (params);

    const auto sourceL = makeNoise (blockSize, 1);
    const auto sourceR = makeNoise (blockSize, 2);
    std::vector<float> left (sourceL.size()), right (sourceR.size());

    // Let the tail build up before timing.
    for (int i = 0; i < static_cast<int> (rate / blockSize); ++i)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        holder.process (left.data(), right.data(), blockSize);
    }

    for (auto _ : state)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        holder.setParams (params);
        holder.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

    shimmer::setWideVectors (true);
    state.counters["rtf"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / rate,
                                                benchmark::Counter::kIsRate);
}

void BM_Shimmer (benchmark::State& state) { runShimmer (state, false); }
void BM_ShimmerSse2Only (benchmark::State& state) { runShimmer (state, true); }
} // namespace

BENCHMARK (BM_Shimmer)
    ->ArgNames ({ "rate", "block", "extreme" })
    ->Args ({ 48000, 512, 0 })
    ->Args ({ 48000, 512, 1 })
    ->Args ({ 44100, 64, 0 })
    ->Args ({ 96000, 512, 0 })
    ->Args ({ 192000, 2048, 0 });

BENCHMARK (BM_ShimmerSse2Only)
    ->ArgNames ({ "rate", "block", "extreme" })
    ->Args ({ 48000, 512, 0 });

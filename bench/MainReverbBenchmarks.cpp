// Speed of the main reverb engine on its own (through its holder), with "rtf" the
// seconds of audio processed per second of CPU, and a local juce::Reverb run to
// compare it with in the same binary.
#include "engine/MainReverbHolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<float> makeNoise (int numSamples, juce::uint32 seed)
{
    juce::Random random ((juce::int64) seed);
    std::vector<float> noise ((size_t) numSamples);

    for (auto& x : noise)
        x = (random.nextFloat() * 2.0f - 1.0f) * 0.1f;

    return noise;
}

CoreParams benchParams (bool infinite)
{
    CoreParams params;
    params.size = 0.6f;
    params.decay = 0.5f;
    params.drift = 0.5f;
    params.tone = 0.6f;
    params.feedback = 0.6f;
    params.infinite = infinite;
    return params;
}

// Arguments: sample rate, block size, infinite (0 or 1); BM_MainReverbSse2Only
// holds the engine to its SSE2 paths.
void runMainReverb (benchmark::State& state, bool sse2Only)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto infinite = state.range (2) != 0;
    MainReverbState::setWideVectors (! sse2Only);

    MainReverbHolder holder;
    holder.prepare (rate, blockSize);
    holder.setParams (benchParams (infinite));

    // A block of input that the loop refills, so the copy is part of every run alike.
    const auto sourceL = makeNoise (blockSize, 1);
    const auto sourceR = makeNoise (blockSize, 2);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    // Let the tail build up before timing.
    for (int i = 0; i < (int) (rate / blockSize) * 2; ++i)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        holder.process (left.data(), right.data(), blockSize);
    }

    for (auto _ : state)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        holder.setParams (benchParams (infinite));
        holder.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    MainReverbState::setWideVectors (true);
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                benchmark::Counter::kIsRate);
}

void BM_MainReverb (benchmark::State& state) { runMainReverb (state, false); }
void BM_MainReverbSse2Only (benchmark::State& state) { runMainReverb (state, true); }

BENCHMARK (BM_MainReverbSse2Only)
    ->ArgNames ({ "rate", "block", "infinite" })
    ->Args ({ 48000, 512, 0 });

BENCHMARK (BM_MainReverb)
    ->ArgNames ({ "rate", "block", "infinite" })
    ->Args ({ 48000, 512, 0 })
    ->Args ({ 48000, 512, 1 })
    ->Args ({ 44100, 64, 0 })
    ->Args ({ 96000, 512, 0 })
    ->Args ({ 192000, 2048, 0 });

// juce::Reverb at 48 kHz stereo in 512-sample blocks, the yardstick for the figure
// above; kept under its own name so it cannot be mistaken for the frame's run.
void BM_MainReverbLocalJuceReverbBaseline (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    reverb.setParameters (parameters);

    const auto sourceL = makeNoise (blockSize, 1);
    const auto sourceR = makeNoise (blockSize, 2);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    for (auto _ : state)
    {
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        reverb.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * blockSize / rate,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK (BM_MainReverbLocalJuceReverbBaseline);
} // namespace

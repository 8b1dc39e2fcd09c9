// Speed of the reverb engine, its frame alone, the ducker alone and juce::Reverb as
// the side-by-side baseline. Each benchmark's "rtf" counter is seconds of audio
// processed per second of CPU time (real-time factor: 1 means just real time).
#include "engine/ReverbEngine.h"
#include "engine/SidechainDucker.h"

#include "BenchNoise.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace
{
/** Arguments of every per-setting benchmark: sample rate, channels, block size. */
void rateChannelsBlock (benchmark::internal::Benchmark* b)
{
    b->ArgsProduct ({ { 44100, 48000, 96000 }, { 2, 1 }, { 64, 512, 2048 } });
}

void reportRealTimeFactor (benchmark::State& state, int blockSize, double rate)
{
    const auto seconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["rtf"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
}

/** The plug-in's default settings, with some shimmer so the crossfade has work. */
EngineParameters benchParameters()
{
    EngineParameters p;
    p.shimmer = 0.5f;
    return p;
}

void passFeedThrough (void*, float*, float*, float*, float*, int) {}

/** The input is refreshed from a fixed noise block each time, so the output never
    feeds back into the input; every benchmark here pays the same copy. */
void runEngine (benchmark::State& state, bool frameOnly)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto channels = static_cast<int> (state.range (1));
    const auto block = static_cast<int> (state.range (2));

    ReverbEngine engine;
    engine.prepare (rate, block, channels);
    if (frameOnly)
        engine.setEngineStandIn (passFeedThrough, nullptr);

    juce::AudioBuffer<float> source (channels, block), buffer (channels, block);
    halvornbench::fillNoise (source, 0.25f, 1);
    const auto parameters = benchParameters();

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, block);

        engine.process (buffer, parameters);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, block, rate);
}
} // namespace

/** The whole engine: frame, main reverb, shimmer and ducker. */
void BM_ReverbEngine (benchmark::State& state) { runEngine (state, false); }
BENCHMARK (BM_ReverbEngine)->Apply (rateChannelsBlock);

/** The frame alone: both reverb engines replaced by a pass-through. */
void BM_EngineFrame (benchmark::State& state) { runEngine (state, true); }
BENCHMARK (BM_EngineFrame)->Apply (rateChannelsBlock);

/** The ducker alone, switched on at the default Duck of 0.75 (it always works in stereo). */
void BM_SidechainDucker (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto block = static_cast<int> (state.range (2));

    SidechainDucker ducker;
    ducker.prepare (rate, block);
    ducker.reset();

    juce::AudioBuffer<float> source (4, block), wet (2, block);
    halvornbench::fillNoise (source, 0.25f, 2);

    for (auto _ : state)
    {
        wet.copyFrom (0, 0, source, 0, 0, block);
        wet.copyFrom (1, 0, source, 1, 0, block);
        ducker.process (wet.getWritePointer (0), wet.getWritePointer (1), source.getReadPointer (2),
                        source.getReadPointer (3), block, 0.75f);
        benchmark::DoNotOptimize (wet.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, block, rate);
}
BENCHMARK (BM_SidechainDucker)->ArgsProduct ({ { 44100, 48000, 96000 }, { 2 }, { 64, 512, 2048 } });

/** Baseline: JUCE's own reverb at the same rate, channels and block size, with a
    middle room, half damping, the default mix and full width. */
void BM_JuceReverb (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto channels = static_cast<int> (state.range (1));
    const auto block = static_cast<int> (state.range (2));

    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters settings;
    settings.roomSize = 0.5f;
    settings.damping = 0.5f;
    settings.wetLevel = 0.35f;
    settings.dryLevel = 1.0f;
    settings.width = 1.0f;
    reverb.setParameters (settings);

    juce::AudioBuffer<float> source (channels, block), buffer (channels, block);
    halvornbench::fillNoise (source, 0.25f, 1);

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, source, ch, 0, block);

        if (channels == 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
        else
            reverb.processMono (buffer.getWritePointer (0), block);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, block, rate);
}
BENCHMARK (BM_JuceReverb)->Apply (rateChannelsBlock);

/** Denormal check: half a second of loud noise into a long tail, then
    silence. Arguments: seconds of silence already processed before timing starts,
    and whether denormals are flushed as in the plug-in's block (1) or not (0). The
    rtf of the later starting points must not fall below that of the earlier ones. */
void BM_SilentTail (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto skipSeconds = static_cast<double> (state.range (0));
    const auto flush = state.range (1) != 0;

    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (flush)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    ReverbEngine engine;
    engine.prepare (rate, block, 2);
    auto parameters = benchParameters();
    parameters.decay = 0.8f;
    parameters.mix = 0.5f;

    juce::AudioBuffer<float> buffer (2, block);
    for (int i = 0; i < static_cast<int> (0.5 * rate) / block; ++i)
    {
        halvornbench::fillNoise (buffer, 0.5f, static_cast<unsigned> (i + 1));
        engine.process (buffer, parameters);
    }

    for (int i = 0; i < static_cast<int> (skipSeconds * rate) / block; ++i)
    {
        buffer.clear();
        engine.process (buffer, parameters);
    }

    for (auto _ : state)
    {
        juce::FloatVectorOperations::clear (buffer.getWritePointer (0), block);
        juce::FloatVectorOperations::clear (buffer.getWritePointer (1), block);

        engine.process (buffer, parameters);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    reportRealTimeFactor (state, block, rate);
}
BENCHMARK (BM_SilentTail)->ArgsProduct ({ { 0, 5, 15, 40 }, { 1, 0 } })->Iterations (1000);

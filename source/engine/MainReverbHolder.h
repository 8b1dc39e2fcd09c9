// The frame's handle on the main reverb engine: creates and prepares it, turns the
// frame's CoreParams into the engine's parameters and runs it in place on the wet path.
#pragma once

#include "CoreParams.h"
#include "MainReverbEngine.h"

#include <memory>

class MainReverbHolder
{
public:
    MainReverbHolder() noexcept;

    /** Creates the engine on the first call; re-prepares it only when the rate changes.
        After such a prepare, which clears the engine, the next setParams puts every
        smoothed value at its new target at once instead of gliding there. */
    void prepare (double sampleRate, int blockSize);

    /** Sends the engine the parameters that changed since the last call. */
    void setParams (const CoreParams& params) noexcept;

    /** The wet signal, 32 samples late, in place of the input. Silence without an engine. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The engine, or null before the first prepare (or when its memory could not be had). */
    const MainReverb* getEngine() const noexcept { return engine.get(); }
    MainReverb* getEngineForTesting() noexcept { return engine.get(); }

    static constexpr float fixedTempo = 120.0f;

    /** Seconds from an input to the bulk of its wet energy at a size: one pass through
        the input line and the seven stages (about 4.71 times the Delay, plus the block
        and read offsets). */
    static double transitSeconds (float size) noexcept;

    /** Seconds until the wet output has fallen about 60 dB after the input stops, at a
        size and a frame feedback value (0..0.995): the transit plus the longer of the
        decay time of that feedback and 60 dB at the loop's loss per pass, with 15 %
        more for the slower end of a dense tail. */
    static double ringOutSeconds (float size, float feedback) noexcept;

private:
    static constexpr int numParameters = MainReverbState::numParameters;

    std::unique_ptr<MainReverb> engine;
    double sampleRate = 0.0;
    float wanted[numParameters];
    float sent[numParameters];
    bool settlePending = false;
};

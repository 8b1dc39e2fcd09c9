// The main reverb engine as an object: owns its state and every buffer the state
// uses, re-prepares it for a new sample rate, runs the network and guards its output.
#pragma once

#include "MainReverbState.h"

#include <memory>

class MainReverb
{
public:
    ~MainReverb();

    /** A new engine at 48000 Hz with every parameter at its default, or null when its
        memory cannot be had. */
    static std::unique_ptr<MainReverb> create();

    /** Prepares for a rate (truncated to whole hertz; a rate outside 8000..384000 Hz or
        not a number is taken as the nearest bound, or 48000). */
    void setSampleRate (double rate) noexcept;

    /** Runs the network over the two channels; inputs and outputs may be the same. */
    void process (const float* const* inputs, float* const* outputs, int numSamples,
                  double sampleRate, double bpm) noexcept;

    void setParameter (int index, float normalised) noexcept;

    /** Puts every smoothed value at its target at once (see MainReverbState). */
    void settleSmoothing() noexcept { state->settleSmoothing(); }

    const MainReverbState& getState() const noexcept { return *state; }
    MainReverbState& getStateForTesting() noexcept { return *state; }

    /** The level (an RMS over one call, per channel) above which a call is muted and
        the engine cleared. */
    float getGuardThreshold() const noexcept { return guardThreshold; }

    /** How many times the output guard has muted a call and cleared the lines. */
    int getGuardTrips() const noexcept { return guardTrips; }

    /** Line length in samples for a rate: the next power of two that holds the longest
        read (the largest Delay plus the largest modulation plus the block margin). */
    static int lineLengthForRate (int rate) noexcept;

    static constexpr int minimumRate = 8000;
    static constexpr int maximumRate = 384000;

private:
    MainReverb() = default;

    struct OwnedBuffer
    {
        void* raw = nullptr;
        float* data = nullptr;
        size_t bytes = 0;
    };

    void prepareForSampleRate (int rate) noexcept;
    bool resizeDelayLines (int rate) noexcept;
    void applyOutputGuard (float* const* outputs, int numSamples) noexcept;

    float* allocateLine (int numSamples) noexcept;
    void freeLine (float* data) noexcept;

    struct StateDeleter { void operator() (MainReverbState*) const noexcept; };
    std::unique_ptr<MainReverbState, StateDeleter> state;

    static constexpr int maxBuffers = MainReverbState::numUnits;
    OwnedBuffer buffers[maxBuffers];
    int numLargeAllocations = 0;
    float guardThreshold = 0.0f;
    int guardTrips = 0;
};

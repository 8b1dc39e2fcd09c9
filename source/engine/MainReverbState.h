// The main reverb's whole state: its eighteen parameters with their conversions and
// derived constants, the delay units and filters, and the block primitives it runs on.
#pragma once

#include "FirstOrderFilter.h"

#include <cstdint>

struct MainReverbState
{
    static constexpr int blockLength = 32;
    static constexpr int numParameters = 18;
    static constexpr int numUnits = 16;
    static constexpr int numStages = 8; // the input pair and seven allpass stages
    static constexpr int numCoefficients = 256;

    enum class Kind { linear, skewed, stepped, breakpoints };

    struct ParamInfo
    {
        float min = 0.0f, max = 1.0f, defaultValue = 0.0f;
        float value = -10000.0f;
        float normalised = -1.0f;
        Kind kind = Kind::linear;
        float skew = 1.0f;
        float positions[5] {};
        float values[5] {};
        const char* name = "";
        const char* unit = "";
    };

    /** One power-of-two circular line, written at decreasing indexes, with the state
        of the allpass interpolator that reads it. */
    struct DelayUnit
    {
        /** length + 1 samples: the last repeats the first, so that the two neighbours a
            read takes never wrap (writeDelayBlock keeps it so). */
        float* buffer = nullptr;
        int32_t length = 0;
        int32_t mask = 0;
        int32_t writeIndex = 0;
        float allpassState = 0.0f;
        float lastDelay = 100.0f;
        float allpassCoefficients[numCoefficients] {};

        void buildCoefficients() noexcept;
    };

    struct OnePoleLowPass
    {
        float state = 0.0f;
    };

    struct Rotation
    {
        float sinTheta = 0.0f, cosTheta = 1.0f, negSinTheta = -0.0f;
    };

    using Block = float[blockLength];

    //==============================================================================
    // Timing and selection
    float sampleRate = 48000.0f;
    float blockSize = 32.0f;
    int type = 0;
    ParamInfo parameters[numParameters];

    // Mix and output
    float wetGain = 0.0f, dryGain = 0.0f;
    float widthDirect = 0.0f, widthCross = 0.0f;

    // Delay and spacing
    float delayMs = 0.0f, delayTarget = 0.0f, delay = 0.0f;
    float spacingTarget = 0.0f, spacing = 0.0f;

    // Feedback and diffusion
    float feedbackGain = 0.0f;
    Rotation rotations[numStages];

    // Filters
    FirstOrderFilter lowCutFilters[2] { { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f } };
    OnePoleLowPass highCutFilters[2];
    float highCutCoefficient = 0.0f;

    // Modulation
    uint32_t lfoPhase = 0;
    int32_t lfoIncrement = 0;
    float lfoSineTable[257] {};
    float lfoPhaseSin[8] {}, lfoPhaseCos[8] {};
    float lfoSine = 0.0f, lfoCosine = 0.0f;
    float depthTarget = 0.0f, depth = 0.0f;

    // Smoothing coefficients, per block
    float parameterSmoothing = 0.0f;
    float lfoSmoothing = 0.0f;

    // Network blocks, counters and lines
    int blockPosition = 0;
    alignas (16) Block wetBlock[2] {};
    alignas (16) Block workBlocks[8] {};
    alignas (16) Block feedbackBlock[2] {};
    float denormalOffset[2] { 1.0e-15f, 1.0e-15f };
    DelayUnit delayUnits[numUnits];

    //==============================================================================
    /** Stores a normalised value and, when it changed, converts and applies it. */
    void setParameterNormalised (int index, float normalised) noexcept;
    static void normalisedToValue (ParamInfo& info) noexcept;
    static float valueToNormalised (const ParamInfo& info, float value) noexcept;
    void applyParameter (int index) noexcept;
    void initParameterInfo (int index) noexcept;

    void buildLfoTables() noexcept;
    /** The LFO's sine and cosine at a phase, read from the table. */
    void lfoAt (uint32_t phase, float& sine, float& cosine) const noexcept;
    void computeLfoIncrement() noexcept;

    /** Zeroes the filter states and the network's blocks. */
    void reset() noexcept;
    /** Puts the smoothed delay, spacing and modulation depth at their targets and
        the smoothed LFO at its current phase, so that nothing glides in. */
    void settleSmoothing() noexcept;
    /** reset, then zeroes every line and interpolator state. */
    void clearUnits() noexcept;

    /** The network's block function: any number of samples, in place or not. */
    void processType5 (const float* inLeft, const float* inRight,
                       float* outLeft, float* outRight, int numSamples) noexcept;
    void runBlockStep() noexcept;
    /** runBlockStep's work, for an instruction set (0 SSE2, 1 AVX2); not for callers. */
    template <int instructionSet> void runBlockStepBody() noexcept;

    //==============================================================================
    // Block primitives
    static void writeDelayBlock (DelayUnit& unit, const float* source) noexcept;
    static void readTap (DelayUnit& unit, float* destination, float newDelay, float gain, float rampStep) noexcept;
    static void highPassBlock (FirstOrderFilter& filter, const float* input, float* output) noexcept;
    static void lowPassBlock (OnePoleLowPass& filter, float coefficient, const float* input, float* output) noexcept;

    /** Sixteen tap reads of one block step at once, each exactly as readTap would give
        it. Valid because every read delay is at least 32 samples, so no read reaches
        the block that the same step writes. */
    void readAllTaps (const float* newDelays, Block* destinations) noexcept;

    /** True when the processor can do readAllTaps eight units at a time and the block
        step in AVX2. */
    static bool wideVectorsAvailable() noexcept;
    /** Chooses the AVX2 paths (where available; the default) or the SSE2 ones for
        readAllTaps and runBlockStep. Both give the same numbers; tests compare them. */
    static void setWideVectors (bool shouldUseThem) noexcept;
};

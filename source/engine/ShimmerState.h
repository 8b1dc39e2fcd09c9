// Everything the shimmer reverb's block function works on: its twelve internal
// parameters, the loop's blocks, filters, diffuser chains, block delays and pitch shifter.
#pragma once

#include "FirstOrderFilter.h"
#include "ShimmerDiffuser.h"
#include "ShimmerPitchShifter.h"
#include "ShimmerUnits.h"

#include <cstdint>

/** Indexes of the shimmer's internal parameters. */
struct ShimmerParam
{
    enum Index : int
    {
        mix = 0,
        pitch,
        feedback,
        diffusion,
        size,
        lowCut,
        highCut,
        modRate,
        modDepth,
        modeGroup,
        modeVariant,
        modeBank,
        count
    };
};

class ShimmerState
{
public:
    struct ParamInfo
    {
        float min = 0.0f;
        float max = 0.0f;
        float defaultValue = 0.0f;
        float value = -10000.0f;      // -10000: not set yet
        float normalised = -1.0f;     // -1: not set yet
        int kind = 0;                 // 0 continuous, 3 stepped
    };

    static constexpr int numChains = 6;
    static constexpr int blockLength = shimmer::blockLength;

    /** Builds every unit at 44100 Hz with its lines at their final sizes (allocates). */
    ShimmerState();
    ShimmerState (const ShimmerState&) = delete;
    ShimmerState& operator= (const ShimmerState&) = delete;

    void initParams();
    void setParamNormalised (int index, float n);
    void applyParam (int index);
    void selectMode() noexcept;
    /** A new rate resets the state and resizes the chains' lines (allocates). */
    void setSampleRate (int rate);
    void reset() noexcept;
    /** Puts every smoothed value (the chains' lengths, coefficients and depths, the
        grains' window and base, the block delays) at its target at once. */
    void settleSmoothing() noexcept;
    void updateDelayLengths() noexcept;

    /** One 16-sample block: reads the collected input from the rings and leaves the
        wet output there. */
    static void processMode3 (ShimmerState& state, uint32_t& seed) noexcept;

    void preStage() noexcept;
    void postStage() noexcept;
    void mixStereo (const float* x, const float* y, float* first, float* second, float a, float b) noexcept;
    void highCutBlock (int channel, float* block) noexcept;

    /** True when the block's output and the blocks carried to the next block are
        all finite numbers. */
    bool blockIsFinite() const noexcept;

    int mode = 0;
    int groupIndex = 0;
    int variantIndex = 0;
    int bankIndex = 0;
    ParamInfo params[ShimmerParam::count];

    float sampleRate = 44100.0f;
    float wetGain = 0.0f;
    float dryGain = 0.0f;
    float feedbackGain = 0.0f;
    float lowCutFloor = 30.0f;
    float highCutCoef = 0.0f;
    float blockDelayTarget[2] {};
    float blockDelayLength[2] {};
    float blockSmoothing = 0.0f;
    float smoothingMs = 200.0f;

    int ringPos = 0;
    float ringL[blockLength] {};
    float ringR[blockLength] {};
    float loopL[blockLength] {};
    float loopR[blockLength] {};
    float feedbackL[blockLength] {};
    float feedbackR[blockLength] {};
    float scratch[blockLength] {};
    float dcOffset[2] { 1.0e-15f, 1.0e-15f };

    FirstOrderFilter lowCut[2];
    float highCutState[2] {};
    FirstOrderFilter emphasis[2];
    FirstOrderFilter deemphasis[2];

    shimmer::PitchShifter pitchShifter;
    shimmer::DiffuserChain chains[numChains];
    shimmer::BlockDelay blockDelays[2];

    /** Off: the chains run one after the other, stage by stage, as written. On (the
        default): all their reads are done side by side first; the result is the same. */
    bool batchedReads = true;

private:
    void applyLowCut() noexcept;
    void applyHighCut() noexcept;
    void runChains (uint32_t& seed) noexcept;
    void listStages() noexcept;

    // Every stage of the six chains, chain after chain, with their delays and taps
    // for the block at hand; the list changes only with the chains' stage counts.
    static constexpr int maxChainStages = numChains * shimmer::DiffuserChain::maxStages;
    static_assert (maxChainStages % 8 == 0, "the eight-lane tap reads fill whole groups of stages");
    shimmer::ModulatedAllpass* stageList[maxChainStages] {};
    int numStages = 0;
    int firstStageOfChain[numChains] {};
    float stageDelays[maxChainStages] {};
    float tapScratch[maxChainStages * blockLength] {};
};

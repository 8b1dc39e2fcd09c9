/*
 * Turns normalised parameters into gains, coefficients and delay lengths, and computes the reverb
 * loop 16 samples at a time. processMode3 takes the input from the ring, adds the previous block's
 * feedback and filters the sum in preStage, diffuses it in runChains and puts the result back into
 * the ring as output. The same signal then passes the two block delays and postStage, whose mixing
 * and pitch shift yield the feedback for the next block. Delay lengths glide towards their targets
 * block by block unless settleSmoothing puts them there at once.
 */
#include "ShimmerState.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One chain's construction values; the first stageCount entries of ms are its stage delays and
    // the others stay 0.
    struct ChainSetup
    {
        int stageCount;
        float ms[8];
        float rate;           // construction rate, Hz
        float rateSpread;
        float depthPerUnitMs;
    };

    const ChainSetup chainSetups[ShimmerState::numChains] = {
        { 4, { 60.0f, 62.0f, 67.2f, 75.6f }, 0.7f, 1.047f, 2.0f },
        { 4, { 60.2f, 63.0f, 69.0f, 78.2f }, 0.7f, 1.047f, 2.0f },
        { 4, { 60.6f, 64.2f, 71.0f, 81.0f }, 0.7f, 1.047f, 2.0f },
        { 4, { 2.0f * 30.6f, 2.0f * 32.8f, 2.0f * 36.6f, 2.0f * 42.0f }, 0.7f, 1.047f, 2.0f },
        { 8, { 90.6f, 98.0f, 106.2f, 115.2f, 125.0f, 135.6f, 147.2f, 159.4f }, 0.43f, 1.0491f, 3.0f },
        { 8, { 87.2f, 94.2f, 102.0f, 110.0f, 120.0f, 130.2f, 141.4f, 153.2f }, 0.43f, 1.0491f, 3.0f },
    };

    struct ParamRange
    {
        float min, max, defaultValue;
        int kind;
        // Equal parts into which 0..1 is cut for a stepped parameter; 0 marks a continuous one.
        int steps;
    };

    // Looked up by ShimmerParam index, so the rows must stay in that order.
    constexpr ParamRange paramRanges[ShimmerParam::count] = {
        { 0.0f, 1.0f, 0.5f, 0, 0 },          // mix
        { -12.0f, 12.0f, 12.0f, 0, 0 },      // pitch, semitones
        { 0.0f, 1.0f, 0.0f, 0, 0 },          // feedback
        { 0.0f, 0.99f, 0.91f, 0, 0 },        // diffusion
        { 0.0f, 1.0f, 0.5f, 0, 0 },          // size
        { 10.0f, 2000.0f, 10.0f, 0, 0 },     // lowCut, Hz
        { 100.0f, 15000.0f, 8000.0f, 0, 0 }, // highCut, Hz
        { 0.0f, 5.0f, 0.5f, 0, 0 },          // modRate, Hz
        { 0.0f, 1.0f, 0.3f, 0, 0 },          // modDepth
        { 1.0f, 4.0f, 1.0f, 3, 4 },          // modeGroup
        { 1.0f, 5.0f, 1.0f, 3, 5 },          // modeVariant
        { 1.0f, 2.0f, 1.0f, 3, 2 },          // modeBank
    };

    constexpr float halfPi = 3.14159265f * 0.5f;
    // With 1/sqrt 2 as the size of both factors, mixStereo keeps the summed energy of the two
    // channels.
    constexpr float mixA = 0.70710677f;
    constexpr float mixB = -0.70710677f;
} // namespace

ShimmerState::ShimmerState()
{
    sampleRate = 44100.0f;
    smoothingMs = 200.0f;
    lowCutFloor = 30.0f;
    ringPos = 0;
    // Tiny against any audible signal, yet far above the denormal range into which the recursive
    // filter states could otherwise decay during silence.
    dcOffset[0] = dcOffset[1] = 1.0e-15f;

    pitchShifter.construct (44100.0f);

    for (int i = 0; i < numChains; ++i)
    {
        const auto& setup = chainSetups[i];
        chains[i].construct (44100.0f, setup.ms, setup.stageCount, setup.rate, setup.rateSpread, setup.depthPerUnitMs);
    }

    // setSampleRate does not resize these lines, so the length must cover high rates too: the
    // longest target, 86.3 ms at full size, is about 16570 samples at 192 kHz.
    for (auto& line : blockDelays)
        line.setLength (20000);

    listStages();

    // p is about 561.5 and f about -0.9964. Emphasis gives f x[n] + x[n-1] and deemphasis gives
    // x[n] - f y[n-1]; in series they form a first-order allpass, so they colour what happens
    // between them but leave the overall magnitude flat. Both must use the same f for that.
    const float p = 2.0f * 44100.0f * 0.006366203f;
    const float f = (1.0f - p) / (1.0f + p);

    for (int ch = 0; ch < 2; ++ch)
    {
        emphasis[ch] = { 0.0f, f, 1.0f, 0.0f };
        deemphasis[ch] = { f, 1.0f, 0.0f, 0.0f };
        lowCut[ch] = { 0.0f, 1.0f, -1.0f, 0.0f };
    }
}

void ShimmerState::initParams()
{
    for (int i = 0; i < ShimmerParam::count; ++i)
    {
        const auto& range = paramRanges[i];
        // Both placeholders lie outside 0..1, so the first setParamNormalised for an index is not
        // taken for a repeat.
        params[i] = { range.min, range.max, range.defaultValue, -10000.0f, -1.0f, range.kind };
    }

    setSampleRate (48000);
    mode = 0;

    for (int i = 0; i < ShimmerParam::count; ++i)
    {
        const auto& info = params[i];
        setParamNormalised (i, (info.defaultValue - info.min) / (info.max - info.min));
    }
}

void ShimmerState::setParamNormalised (int index, float n)
{
    if (index < 0 || index >= ShimmerParam::count)
        return;

    auto& info = params[index];

    // Sending the mode group again must not reach applyParam, which would clear the tail.
    if (n == info.normalised)
        return;

    info.normalised = n;
    const int steps = paramRanges[index].steps;

    if (steps > 0)
    {
        // For 4 steps, 0.5 gives ceil (2) - 1 = 1 and 1.0 gives 3; the max keeps 0 at index 0
        // instead of -1.
        const int stepped = std::max (static_cast<int> (std::ceil (n * static_cast<float> (steps))) - 1, 0);

        if (index == ShimmerParam::modeGroup)
            groupIndex = stepped;
        else if (index == ShimmerParam::modeVariant)
            variantIndex = stepped;
        else
            bankIndex = stepped;
    }
    else
    {
        info.value = info.min + (info.max - info.min) * n;
    }

    applyParam (index);
}

void ShimmerState::applyLowCut() noexcept
{
    const float corner = std::max (params[ShimmerParam::lowCut].value, lowCutFloor);
    // Bilinear mapping of the corner: at 48 kHz and 30 Hz, p is about 509.3 and a about -0.9961. A
    // parameter value of 10 Hz still gives 30 Hz while the floor is 30.
    const float p = 2.0f * sampleRate / (6.28318f * corner);
    const float a = (1.0f - p) / (1.0f + p);

    for (auto& filter : lowCut)
    {
        filter.a = a;
        filter.b = 1.0f;
        filter.c = -1.0f;
    }
}

void ShimmerState::applyHighCut() noexcept
{
    // One-pole coefficient for y += coef (x - y): 8000 Hz at 48 kHz gives 1 - exp (-1.047), about
    // 0.649.
    highCutCoef = 1.0f - std::exp (-6.2831855f * params[ShimmerParam::highCut].value / sampleRate);
}

void ShimmerState::applyParam (int index)
{
    const float v = params[index].value;

    switch (index)
    {
        case ShimmerParam::mix:
        {
            // Equal-power crossfade: 0.5 gives both gains 0.707, and 1 leaves practically no dry
            // signal.
            const float angle = v * halfPi;
            wetGain = static_cast<float> (std::sin (static_cast<double> (angle)));
            dryGain = static_cast<float> (std::cos (static_cast<double> (angle)));
            break;
        }
        case ShimmerParam::pitch:
            pitchShifter.setPitch (v);
            break;
        case ShimmerParam::feedback:
            // Maps 0..1 to 0.0001..1. ShimmerHolder::ringOutSeconds repeats this formula for its
            // estimate, so the two have to change together.
            feedbackGain = v * 0.9999f + 0.0001f;
            break;
        case ShimmerParam::diffusion:
            for (auto& chain : chains)
                chain.setCoefficient (v);
            break;
        case ShimmerParam::size:
        {
            // Size 0 still keeps a tenth of the full delays. updateDelayLengths uses the same law,
            // which keeps chains and block delays in proportion.
            const float f = 0.1f + 0.9f * v;

            for (auto& chain : chains)
                chain.setSizeFactor (f);

            updateDelayLengths();
            break;
        }
        case ShimmerParam::lowCut:
            applyLowCut();
            break;
        case ShimmerParam::highCut:
            applyHighCut();
            break;
        case ShimmerParam::modRate:
            // The first four chains get rates 6.73 % apart: 0.5 Hz becomes about 0.5, 0.534, 0.570
            // and 0.608. The last two share the plain rate.
            for (int i = 0; i < numChains; ++i)
                chains[i].setRate (i < 4 ? v * std::pow (1.0673f, static_cast<float> (i)) : v);
            break;
        case ShimmerParam::modDepth:
            for (auto& chain : chains)
                chain.setDepth (v);
            break;
        case ShimmerParam::modeGroup:
            // Of the three mode parameters, only the group empties the lines and filter states;
            // variant and bank leave the tail running.
            selectMode();
            applyParam (ShimmerParam::pitch);
            reset();
            break;
        case ShimmerParam::modeVariant:
        case ShimmerParam::modeBank:
            selectMode();
            break;
        default:
            break;
    }
}

void ShimmerState::selectMode() noexcept
{
    // Stays 2 for the fifth variant, which also leaves the grain direction as it was.
    int d = 2;

    if (variantIndex == 0 || variantIndex == 2)
    {
        lowCutFloor = 30.0f;
        pitchShifter.setDirection (variantIndex == 2 ? 0.0f : 1.0f);
        d = 0;
    }
    else if (variantIndex == 1 || variantIndex == 3)
    {
        lowCutFloor = 30.0f;
        pitchShifter.setDirection (variantIndex == 3 ? 0.0f : 1.0f);
        d = 1;
    }
    else
    {
        lowCutFloor = 10.0f;
    }

    // Groups take three numbers each and the second bank starts at 12. Group index 1, variant 0
    // and bank 0 give 0 + 3 + 0 = 3, the one mode ShimmerReverb::process accepts.
    const int group = groupIndex >= 0 && groupIndex <= 2 ? groupIndex * 3 : 9;
    mode = (bankIndex != 0 ? 12 : 0) + group + d;
}

void ShimmerState::updateDelayLengths() noexcept
{
    // Sets targets only; processMode3 glides the lengths there. Size 0.5 gives f = 0.55, so at 48
    // kHz the targets are about 2193 and 2278 samples.
    const float f = 0.1f + 0.9f * params[ShimmerParam::size].value;
    blockDelayTarget[0] = sampleRate * 83.056f / 1000.0f * f;
    blockDelayTarget[1] = sampleRate * 86.3f / 1000.0f * f;
}

void ShimmerState::setSampleRate (int rate)
{
    const float newRate = static_cast<float> (rate);

    // ShimmerReverb::process calls this on every buffer, so an unchanged rate must cost nothing
    // and keep the tail.
    if (newRate == sampleRate)
        return;

    sampleRate = newRate;
    reset();

    for (int i = 0; i < numChains; ++i)
    {
        chains[i].setSampleRate (newRate);
        chains[i].setStageTable (chainSetups[i].ms, chainSetups[i].stageCount);
        // Start the stage lengths at the new rate's targets: gliding from the old
        // rate's lengths would read far past the lines after a drop in rate.
        chains[i].reset();
    }

    // Done after setStageTable, which receives the stage counts that the list is built from.
    listStages();
    pitchShifter.setSampleRate (newRate);
    updateDelayLengths();
    applyLowCut();
    applyHighCut();
    // A 200 ms time constant counted in blocks: 48 kHz gives 3000 blocks per second, so 600 blocks
    // and a coefficient of about 0.00167.
    blockSmoothing = 1.0f - std::exp (-1000.0f / (sampleRate * 0.0625f * 200.0f));
}

// Jumps to the targets, so the parameters must have been sent first. With sound still in the
// lines, the sudden change of delay would be audible.
void ShimmerState::settleSmoothing() noexcept
{
    for (auto& chain : chains)
        chain.settle();

    pitchShifter.settle();

    for (int ch = 0; ch < 2; ++ch)
        blockDelayLength[ch] = blockDelayTarget[ch];
}

// Empties the audio memory but keeps the parameters, coefficients, block delay lengths and
// ringPos, so collection goes on at the same ring position.
void ShimmerState::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        lowCut[ch].state = 0.0f;
        highCutState[ch] = 0.0f;
        emphasis[ch].state = 0.0f;
        deemphasis[ch].state = 0.0f;
    }

    std::fill (std::begin (ringL), std::end (ringL), 0.0f);
    std::fill (std::begin (ringR), std::end (ringR), 0.0f);
    std::fill (std::begin (loopL), std::end (loopL), 0.0f);
    std::fill (std::begin (loopR), std::end (loopR), 0.0f);
    std::fill (std::begin (feedbackL), std::end (feedbackL), 0.0f);
    std::fill (std::begin (feedbackR), std::end (feedbackR), 0.0f);
    std::fill (std::begin (scratch), std::end (scratch), 0.0f);

    pitchShifter.clear();

    for (auto& chain : chains)
        chain.reset();

    for (auto& line : blockDelays)
        line.clear();
}

//==============================================================================
void ShimmerState::processMode3 (ShimmerState& state, uint32_t& seed) noexcept
{
    // The ring holds 16 fresh input samples here, and the feedback buffers hold what postStage
    // wrote one block ago.
    state.preStage();
    state.runChains (seed);

    shimmer::processFirstOrderPair (state.deemphasis[0], state.loopL, state.deemphasis[1], state.loopR);

    // The output is taken before the block delays and the pitch shifter, so shifted sound is heard
    // only after it has come round through the feedback.
    std::copy (std::begin (state.loopL), std::end (state.loopL), state.ringL);
    std::copy (std::begin (state.loopR), std::end (state.loopR), state.ringR);

    // Both block delays: each line is written before it is read.
    for (int ch = 0; ch < 2; ++ch)
        state.blockDelayLength[ch] += (state.blockDelayTarget[ch] - state.blockDelayLength[ch]) * state.blockSmoothing;

    state.blockDelays[0].write (state.loopL);
    state.blockDelays[1].write (state.loopR);
    shimmer::BlockDelay::readPair (state.blockDelays[0], state.loopL, state.blockDelayLength[0],
                                   state.blockDelays[1], state.loopR, state.blockDelayLength[1]);
    // Moves the write position on for the next block, hence after the read.
    state.blockDelays[0].stepBack();
    state.blockDelays[1].stepBack();

    state.postStage();
}

void ShimmerState::runChains (uint32_t& seed) noexcept
{
    // The order in which the chains run, and the loop channel each one works on.
    static constexpr int order[numChains] = { 0, 3, 1, 2, 4, 5 };
    // Indexed by place in the order, not by chain number: loopL passes chains 0, 3 and 4, loopR
    // passes 1, 2 and 5.
    float* const loops[numChains] = { loopL, loopL, loopR, loopR, loopL, loopR };

    // Chain by chain, the seed is drawn from in the same chain order as in the batched path below.
    if (! batchedReads)
    {
        for (int i = 0; i < numChains; ++i)
            chains[order[i]].process (seed, loops[i], loops[i]);

        return;
    }

    // Every stage reads only what earlier blocks wrote into its own line, and the walks
    // depend on nothing but the seed; so the walks can run first (in chain order, as
    // the seed requires), then all reads side by side, then the allpass sums.
    for (int i = 0; i < numChains; ++i)
        chains[order[i]].advance (seed, stageDelays + firstStageOfChain[order[i]]);

    // Stage s has its 16 taps at tapScratch + 16 s, the layout combine expects. The remaining
    // count lets the last group be smaller than tapLanes.
    for (int first = 0; first < numStages; first += shimmer::tapLanes)
        shimmer::readAllpassTaps (stageList + first, stageDelays + first, numStages - first,
                                  tapScratch + first * blockLength);

    for (int i = 0; i < numChains; ++i)
        chains[order[i]].combine (loops[i], loops[i], tapScratch + firstStageOfChain[order[i]] * blockLength);
}

// Numbers the stages of all chains in one row; with the table above, the chains start at 0, 4, 8,
// 12, 16 and 24. stageDelays and tapScratch follow this numbering, so the list must be rebuilt
// whenever a stage count changes.
void ShimmerState::listStages() noexcept
{
    numStages = 0;

    for (int c = 0; c < numChains; ++c)
    {
        firstStageOfChain[c] = numStages;

        for (int j = 0; j < chains[c].getStageCount(); ++j)
            stageList[numStages++] = &chains[c].getStage (j);
    }
}

void ShimmerState::preStage() noexcept
{
    // Feedback, offset, low cut, high cut and emphasis, sample by sample for both
    // channels in one pass, so that the filters' recurrences overlap. Each value goes
    // through the same operations as it would filter by filter.
    const float gain = feedbackGain;
    const float offsetL = dcOffset[0], offsetR = dcOffset[1];
    const float coefficient = highCutCoef;
    const float keep = 1.0f - coefficient;
    // The loop works on copies; their states must be stored back below, or each block would
    // restart from old ones.
    FirstOrderFilter cutL = lowCut[0], cutR = lowCut[1];
    FirstOrderFilter emphL = emphasis[0], emphR = emphasis[1];
    float highL = highCutState[0], highR = highCutState[1];

    for (int k = 0; k < blockLength; ++k)
    {
        // The feedback was finished in the previous block, so the loop is at least 16 samples long
        // and needs no solving within a block.
        float xl = ringL[k] + feedbackL[k] * gain;
        float xr = ringR[k] + feedbackR[k] * gain;
        xl += offsetL;
        xr += offsetR;

        // One state per filter serves both input and output history: y = b x + state, then state =
        // c x - a y. The state must be updated after y is computed.
        const float cl = cutL.b * xl + cutL.state;
        const float cr = cutR.b * xr + cutR.state;
        cutL.state = cutL.c * xl - cutL.a * cl;
        cutR.state = cutR.c * xr - cutR.a * cr;

        highL = keep * highL + coefficient * cl;
        highR = keep * highR + coefficient * cr;

        const float el = emphL.b * highL + emphL.state;
        const float er = emphR.b * highR + emphR.state;
        emphL.state = emphL.c * highL - emphL.a * el;
        emphR.state = emphR.c * highR - emphR.a * er;

        loopL[k] = el;
        loopR[k] = er;
    }

    // The sign alternates from block to block, so the offset cancels over two blocks instead of
    // building up as a constant.
    dcOffset[0] = -offsetL;
    dcOffset[1] = -offsetR;
    lowCut[0].state = cutL.state;
    lowCut[1].state = cutR.state;
    emphasis[0].state = emphL.state;
    emphasis[1].state = emphR.state;
    highCutState[0] = highL;
    highCutState[1] = highR;
}

void ShimmerState::postStage() noexcept
{
    // Leaves 0.707 (L + R) in loopL and 0.707 (L - R) in loopR; only the sum goes through the
    // pitch shifter.
    mixStereo (loopL, loopR, loopL, loopR, mixA, mixB);

    auto& line = pitchShifter.getLine();
    // The shifter reads its grains from the line, so the block must be written first and the index
    // stepped back last.
    line.write (loopL);
    pitchShifter.process (loopL);
    line.stepBack();

    // Undoes the sum and difference but with the outputs crossed, so the channels swap on each
    // pass. Without a shift, L = 1 and R = 0 would become 0.707 and 0.707, then feedbackR = 1 and
    // feedbackL = 0.
    mixStereo (loopL, loopR, feedbackR, feedbackL, mixA, mixB);
}

void ShimmerState::mixStereo (const float* x, const float* y, float* first, float* second, float a, float b) noexcept
{
    // Both inputs are copied or scaled in full before the first output is written, so the outputs
    // may be the input buffers, as in postStage.
    float ys[blockLength];

    for (int k = 0; k < blockLength; ++k)
    {
        scratch[k] = a * x[k];
        ys[k] = y[k];
    }

    for (int k = 0; k < blockLength; ++k)
    {
        first[k] = ys[k] * a + scratch[k];
        second[k] = ys[k] * b + scratch[k];
    }
}

// The recurrence of preStage's high cut on the same stored state, so a block sent through both
// would be filtered twice and advance the state twice.
void ShimmerState::highCutBlock (int channel, float* block) noexcept
{
    const float coefficient = highCutCoef;
    const float keep = 1.0f - coefficient;
    float y = highCutState[channel];

    for (int k = 0; k < blockLength; ++k)
    {
        y = keep * y + coefficient * block[k];
        block[k] = y;
    }

    highCutState[channel] = y;
}

// Looks at the two places from which a bad value would spread: the ring, played next, and the
// feedback, which re-enters the loop.
bool ShimmerState::blockIsFinite() const noexcept
{
    // x - x is 0 for every finite x and NaN for infinities and NaNs.
    float sum = 0.0f;

    // One NaN term makes the whole sum NaN, which then fails the comparison with 0. This relies on
    // strict floating-point rules; a compiler allowed to assume finite values could fold x - x to
    // 0.
    for (int k = 0; k < blockLength; ++k)
        sum += (ringL[k] - ringL[k]) + (ringR[k] - ringR[k])
             + (feedbackL[k] - feedbackL[k]) + (feedbackR[k] - feedbackR[k]);

    return sum == 0.0f;
}

/*
 * Turns normalised parameter values into the gains, coefficients and targets of a stereo reverb
 * built from sixteen delay lines, and renders it in blocks of 32 samples. setParameterNormalised
 * converts a value with the ranges of parameterTable and passes it to applyParameter; the block
 * step then glides towards the targets set there. processType5 swaps samples through wetBlock,
 * which holds the last step's wet output and the next step's input by turns, and calls
 * runBlockStep whenever a block is full. A step reads all the lines, then writes them, and last
 * moves their write indexes. The tables, line buffers, masks and sample rate have to be in place
 * before the first step.
 */
#include "MainReverbState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CpuFeatures.h"

#include <atomic>

#if defined (__SSE2__) || defined (_M_X64)
 #define HALVORN_MAIN_REVERB_SSE2 1
 #include <emmintrin.h>
 #include <xmmintrin.h>
#else
 #define HALVORN_MAIN_REVERB_SSE2 0
#endif

// Eight units at a time where the processor has AVX2, chosen when the program runs.
#if HALVORN_MAIN_REVERB_SSE2 && HALVORN_RUNTIME_AVX2
 #define HALVORN_MAIN_REVERB_AVX2 1
 #include "Avx2Transpose.h"
 #include <immintrin.h>
#else
 // Code guarded by this macro also relies on the SSE2 helpers below, so it is set to 1 only
 // together with the SSE2 macro.
 #define HALVORN_MAIN_REVERB_AVX2 0
#endif

namespace
{
constexpr float pi = 3.1415927f;

// sin, cos, exp and log of a single-precision argument, evaluated in double precision
// and rounded back.
float sinD (float x) noexcept { return (float) std::sin ((double) x); }
float cosD (float x) noexcept { return (float) std::cos ((double) x); }

// The fixed part of one parameter. initParameterInfo copies it into a ParamInfo, which also holds
// the current value, the skew and the breakpoints.
struct TableEntry
{
    // String literals, blanks included; ParamInfo receives them exactly as written here.
    const char* name;
    const char* unit;
    float min, max, defaultValue;
    MainReverbState::Kind kind;
};

// The row number is the parameter index, so rows must stay in the order of the Index enum. Stepped
// rows need a minimum of 0, because normalisedToValue does not add the minimum for them.
constexpr TableEntry parameterTable[MainReverbState::numParameters] = {
    { " Mix ",         " % ",  0.0f,    100.0f,   50.0f,    MainReverbState::Kind::linear },
    { " DelaySyncA ",  " ",    0.0f,    4.0f,     1.0f,     MainReverbState::Kind::stepped },
    { " DelayNote ",   " ",    0.0f,    7.0f,     2.0f,     MainReverbState::Kind::linear },
    { " Delay ",       " ms ", 0.0f,    2000.0f,  300.0f,   MainReverbState::Kind::breakpoints },
    { " Spacing ",     " % ",  0.0f,    100.0f,   0.0f,     MainReverbState::Kind::linear },
    { " RepeatSwell ", " ",    0.0f,    1.0f,     1.0f,     MainReverbState::Kind::stepped },
    { " Feedback ",    " ",    0.0f,    100.0f,   50.0f,    MainReverbState::Kind::linear },
    { " Density ",     " % ",  0.0f,    100.0f,   0.0f,     MainReverbState::Kind::linear },
    { " Width ",       " %",   -100.0f, 100.0f,   100.0f,   MainReverbState::Kind::linear },
    { " Low Cut ",     " ",    10.0f,   2000.0f,  10.0f,    MainReverbState::Kind::linear },
    { " High Cut ",    " ",    200.0f,  20000.0f, 20000.0f, MainReverbState::Kind::skewed },
    { " ModRate ",     " Hz ", 0.01f,   10.0f,    0.5f,     MainReverbState::Kind::skewed },
    { " ModDepth ",    " % ",  0.0f,    100.0f,   50.0f,    MainReverbState::Kind::linear },
    { " Type ",        " ",    0.0f,    24.0f,    1.0f,     MainReverbState::Kind::stepped },
    { " Reserved1 ",   " ",    0.0f,    1.0f,     0.0f,     MainReverbState::Kind::stepped },
    { " Reserved1 ",   " ",    0.0f,    1.0f,     0.0f,     MainReverbState::Kind::stepped },
    { " Reserved1 ",   " ",    0.0f,    1.0f,     0.0f,     MainReverbState::Kind::stepped },
    { " Reserved1 ",   " ",    0.0f,    1.0f,     0.0f,     MainReverbState::Kind::stepped },
};

// Row numbers of parameterTable for the parameters that have an effect here. typeIndex must stay
// the highest, since setParameterNormalised applies nothing above it; the four reserved rows, 14
// to 17, just store their value.
enum Index
{
    mixIndex = 0, delaySyncIndex = 1, delayNoteIndex = 2, delayIndex = 3, spacingIndex = 4,
    repeatSwellIndex = 5, feedbackIndex = 6, densityIndex = 7, widthIndex = 8, lowCutIndex = 9,
    highCutIndex = 10, modRateIndex = 11, modDepthIndex = 12, typeIndex = 13
};
} // namespace

//==============================================================================
void MainReverbState::DelayUnit::buildCoefficients() noexcept
{
    // Entry k serves a fractional delay of k/256 sample: a first-order allpass with coefficient (1
    // - f) / (1 + f) delays low frequencies by f. Half a sample, k = 128, gives 0.5 / 1.5 = 0.333.
    for (int k = 0; k < numCoefficients; ++k)
    {
        const auto fraction = (float) k * 0.00390625f;
        // The limit takes effect for k = 0 and k = 1, which would give 1.0 and 0.992. At exactly 1
        // the interpolator's recursion would no longer decay, and an old error would ring on as an
        // alternating sign.
        allpassCoefficients[k] = std::min ((1.0f - fraction) / (1.0f + fraction), 0.99f);
    }
}

//==============================================================================
void MainReverbState::initParameterInfo (int index) noexcept
{
    const auto& entry = parameterTable[index];
    auto& info = parameters[index];
    // Starts from the defaults of ParamInfo, so nothing from an earlier initialisation remains,
    // the normalised position included. High Cut keeps the default skew, as only ModRate gets its
    // own below.
    info = ParamInfo {};
    info.name = entry.name;
    info.unit = entry.unit;
    info.min = entry.min;
    info.max = entry.max;
    info.defaultValue = entry.defaultValue;
    info.kind = entry.kind;

    // Chosen so that the middle of the control gives 2 Hz: normalisedToValue raises 0.5 to 1 /
    // skew, which is 1.99 / 9.99, and 0.01 + 9.99 * 1.99 / 9.99 = 2.0. The skew itself comes to
    // about 0.43.
    if (index == modRateIndex)
        info.skew = std::log (0.5f) / std::log (1.99f / (info.max - 0.01f));

    if (index == delayIndex)
    {
        // Half of the control's travel covers 0 to 300 ms; the next four segments add 300 ms each,
        // and the last one runs from 1500 ms to the maximum.
        const float positions[5] { 0.5f, 0.76f, 0.82f, 0.88f, 0.94f };
        const float values[5] { 300.0f, 600.0f, 900.0f, 1200.0f, 1500.0f };
        std::copy (positions, positions + 5, info.positions);
        std::copy (values, values + 5, info.values);
    }
}

// Recomputes info.value from info.normalised. It does not clamp, so a position outside 0..1 gives
// a value outside the range.
void MainReverbState::normalisedToValue (ParamInfo& info) noexcept
{
    const auto n = info.normalised;
    const auto range = info.max - info.min;

    switch (info.kind)
    {
        case Kind::linear:
            info.value = info.min + range * n;
            break;

        case Kind::skewed:
        {
            // This is n to the power 1 / skew, worked out through the logarithm; n = 0 is passed
            // through because it has no logarithm, and yields the minimum.
            const auto e = n > 0.0f ? (float) std::exp (std::log ((double) n) / (double) info.skew) : n;
            info.value = info.min + range * e;
            break;
        }

        case Kind::stepped:
            // No rounding to a step happens here; Type is rounded down when it is applied.
            info.value = range * n;
            break;

        case Kind::breakpoints:
        {
            const auto* p = info.positions;
            const auto* y = info.values;

            // Tested from the top segment down, so the first match is the right one. For Delay, n
            // = 0.97 gives 1500 + 500 * 0.03 / 0.06 = 1750 ms. A position exactly on a breakpoint
            // falls to the segment below, which ends at the same value.
            if (n > p[4])      info.value = y[4] + (info.max - y[4]) * (n - p[4]) / (1.0f - p[4]);
            else if (n > p[3]) info.value = y[3] + (y[4] - y[3]) * (n - p[3]) / (p[4] - p[3]);
            else if (n > p[2]) info.value = y[2] + (y[3] - y[2]) * (n - p[2]) / (p[3] - p[2]);
            else if (n > p[1]) info.value = y[1] + (y[2] - y[1]) * (n - p[1]) / (p[2] - p[1]);
            else if (n > p[0]) info.value = y[0] + (y[1] - y[0]) * (n - p[0]) / (p[1] - p[0]);
            else               info.value = info.min + (y[0] - info.min) * n / p[0];
            break;
        }
    }
}

// The inverse of normalisedToValue, kind by kind; a change to one curve needs the matching change
// in the other. It reads only the range and curve of info, not its current value.
float MainReverbState::valueToNormalised (const ParamInfo& info, float v) noexcept
{
    const auto range = info.max - info.min;

    switch (info.kind)
    {
        case Kind::linear:
        case Kind::stepped:
            return (v - info.min) / range;

        case Kind::skewed:
            return std::pow ((v - info.min) / range, info.skew);

        case Kind::breakpoints:
        {
            const auto* p = info.positions;
            const auto* y = info.values;

            // The same segments seen from the value side: 1750 ms gives 0.94 + 250 / 500 * 0.06 =
            // 0.97.
            if (v > y[4]) return p[4] + (v - y[4]) / (info.max - y[4]) * (1.0f - p[4]);
            if (v > y[3]) return p[3] + (v - y[3]) / (y[4] - y[3]) * (p[4] - p[3]);
            if (v > y[2]) return p[2] + (v - y[2]) / (y[3] - y[2]) * (p[3] - p[2]);
            if (v > y[1]) return p[1] + (v - y[1]) / (y[2] - y[1]) * (p[2] - p[1]);
            if (v > y[0]) return p[0] + (v - y[0]) / (y[1] - y[0]) * (p[1] - p[0]);
            return (v - info.min) / (y[0] - info.min) * p[0];
        }
    }

    return 0.0f;
}

void MainReverbState::setParameterNormalised (int index, float normalised) noexcept
{
    auto& info = parameters[index];

    // An unchanged position does no work at all. This matters for Type, whose application wipes
    // the delay lines, and it also means that sending the same position again does not recompute
    // anything that depends on the sample rate.
    if (normalised == info.normalised)
        return;

    info.normalised = normalised;
    normalisedToValue (info);

    if (index <= typeIndex)
        applyParameter (index);
}

void MainReverbState::computeLfoIncrement() noexcept
{
    const auto rate = parameters[modRateIndex].value;
    // Phase advance per block, where 2^32 is one full cycle: 256 table steps times 2^24 fractions
    // of a step. At 48000 Hz there are 1500 blocks a second, so 0.5 Hz gives about 1431655, and
    // 3000 blocks make one cycle in two seconds.
    lfoIncrement = (int32_t) (rate * 256.0f / (sampleRate * 0.03125f) * 16777216.0f);
}

// Derives what the audio code uses from the parameter's current value. Mix, Feedback, Density,
// Width and the two cut filters take effect directly, whereas Delay, Spacing and ModDepth set
// targets that the block step approaches gradually.
void MainReverbState::applyParameter (int index) noexcept
{
    const auto v = parameters[index].value;

    switch (index)
    {
        case mixIndex:
        {
            // A quarter circle from dry to wet keeps the sum of the squared gains at 1: at 50 %
            // both are 0.707.
            const auto t = v * 0.01f * pi * 0.5f;
            wetGain = sinD (t);
            dryGain = cosD (t);
            break;
        }

        case delayIndex:
            // The milliseconds are kept as well, since the Type case works out the target in
            // samples from them again. 300 ms at 48000 Hz is 14400 samples.
            delayMs = v;
            delayTarget = delayMs * sampleRate / 1000.0f;
            break;

        case spacingIndex:
        {
            // The factor from one line's length to the next. At 0 % it is 1 and the lines are
            // equally long; at 100 % x is 0.707 and the factor about 0.646.
            const auto x = (float) ((double) v * 0.007071);
            spacingTarget = 1.0f - x * x * x;
            break;
        }

        case feedbackIndex:
            // Reaches 0.91 at 100 % and so stays below 1, which the loop and the allpass stages
            // need in order to decay. The small addend keeps it above zero.
            feedbackGain = v * 0.0091f + 1.0e-7f;
            break;

        case densityIndex:
        {
            // The angle goes from 0 to 45 degrees. At 0 % the two channels do not mix inside the
            // network; at 100 % sine and cosine are both 0.707 and each channel gets equal shares
            // of both.
            const auto theta = v * 0.005f * pi * 0.5f;
            const auto s = sinD (theta);
            const auto c = cosD (theta);

            for (auto& rotation : rotations)
                rotation = { s, c, -s };
            break;
        }

        case widthIndex:
        {
            const auto w = v / 100.0f;
            // Maps -100..100 % to 0..90 degrees. At 100 % the channels pass straight through, at 0
            // % both gains are 0.707 and the outputs are equal, and at -100 % left and right
            // change places.
            const auto t = (w * 0.5f + 0.5f) * pi * 0.5f;
            widthDirect = sinD (t);
            widthCross = cosD (t);
            break;
        }

        case lowCutIndex:
        {
            // The time constant of the cutoff frequency; the lower limit of 5 Hz keeps the divisor
            // away from zero.
            const auto r = (float) (1.0 / ((double) std::max (v, 5.0f) * 6.28318));
            const auto p = (2.0f * sampleRate) * r;
            const auto a = (1.0f - p) / (1.0f + p);

            for (auto& filter : lowCutFilters)
            {
                // With b = 1 and c = -1 a constant input cancels out completely, and a sets the
                // corner. For 10 Hz at 48000 Hz, p is about 1528 and a about -0.9987. The filter
                // states are left alone, so a change does not restart the filters.
                filter.a = a;
                filter.b = 1.0f;
                filter.c = -1.0f;
            }
            break;
        }

        case highCutIndex:
        {
            const auto argument = v * -6.2831855f / sampleRate;
            // The share of each new sample in the one-pole low-pass. At 20000 Hz and a rate of
            // 48000 Hz it is about 0.93, so even the top setting filters slightly.
            highCutCoefficient = (float) (1.0 - std::exp ((double) argument));
            break;
        }

        case modRateIndex:
            computeLfoIncrement();
            break;

        case modDepthIndex:
        {
            // Squared for finer control at small depths: 50 % gives 0.25 * 500 = 125 samples at
            // 48000 Hz. The rate factor keeps the swing the same in time, so 96000 Hz gives 250
            // samples.
            const auto d0 = v * 0.01f;
            const auto d = d0 * d0;
            depthTarget = (sampleRate / 48000.0f) * (d * 500.0f);
            break;
        }

        case typeIndex:
            // Makes the value zero-based: 0 and 1 both become 0, and 24 becomes 23.
            type = std::max ((int) (std::floor (v) - 1.0f), 0);
            // Cuts off the whole tail, since it zeroes the lines as well as the filters and
            // blocks.
            clearUnits();
            computeLfoIncrement();
            delayTarget = delayMs * sampleRate / 1000.0f;
            break;

        default:
            break;
    }
}

//==============================================================================
void MainReverbState::buildLfoTables() noexcept
{
    // The 257th entry closes the cycle, so that lfoAt can read entry i + 1 even for i = 255.
    for (int i = 0; i <= 256; ++i)
        lfoSineTable[i] = sinD ((float) i * 0.00390625f * 6.283185f);

    for (int k = 0; k < 8; ++k)
    {
        // Stage k is shifted by k eighths of a cycle. Keeping its sine and cosine lets the block
        // step shift the LFO with two multiplications per stage instead of a table lookup.
        const auto phase = (float) (2 * k) * 3.1415927f * 0.125f;
        lfoPhaseSin[k] = sinD (phase);
        lfoPhaseCos[k] = cosD (phase);
    }
}

// Clears the filters and the block buffers but leaves the delay lines, the LFO phase, the smoothed
// values and the position in the block as they are. Input already collected in wetBlock is lost.
void MainReverbState::reset() noexcept
{
    for (auto& filter : lowCutFilters)
        filter.state = 0.0f;

    for (auto& filter : highCutFilters)
        filter.state = 0.0f;

    std::memset (wetBlock, 0, sizeof (wetBlock));
    std::memset (workBlocks, 0, sizeof (workBlocks));
    std::memset (feedbackBlock, 0, sizeof (feedbackBlock));
}

void MainReverbState::clearUnits() noexcept
{
    reset();

    for (auto& unit : delayUnits)
    {
        // A unit without a buffer is skipped. The extra element is the copy of the first sample
        // that writeDelayBlock keeps after the end, and it has to be cleared with the rest.
        if (unit.buffer != nullptr)
            std::memset (unit.buffer, 0, sizeof (float) * (size_t) (unit.length + 1));

        unit.allpassState = 0.0f;
    }
}

//==============================================================================
void MainReverbState::writeDelayBlock (DelayUnit& unit, const float* source) noexcept
{
    auto* const buffer = unit.buffer;
    const auto w = unit.writeIndex;

    if (w >= blockLength - 1)
    {
        // The whole block lies below writeIndex: one descending run without wrapping.
        auto* const top = buffer + (w - (blockLength - 1));

        for (int i = 0; i < blockLength; ++i)
            top[i] = source[blockLength - 1 - i];
    }
    else
    {
        // The block crosses the start of the buffer. With writeIndex 10, samples 0 to 10 go to 10
        // down to 0, and the other 21 wrap to the top end.
        for (int i = 0; i < blockLength; ++i)
            buffer[(w - i) & unit.mask] = source[i];
    }

    // Refreshes the copy of the first sample, which the vector reads load as the neighbour of the
    // last one.
    buffer[unit.length] = buffer[0];
}

// Reads one block while the delay ramps from the previous block's value to newDelay, so that a
// changing delay does not jump at block borders. Fractions of a sample are handled by a
// first-order allpass whose state carries over between blocks. The other read paths must repeat
// these operations in this order to give equal results.
void MainReverbState::readTap (DelayUnit& unit, float* destination, float newDelay, float gain, float rampStep) noexcept
{
    float out[blockLength];
    int whole[blockLength];
    float eta[blockLength];

    auto d = unit.lastDelay;
    const auto step = (newDelay - unit.lastDelay) * rampStep;

    for (int i = 0; i < blockLength; ++i)
    {
        // Stepped before use, so the first sample is already one step on its way and the last one
        // arrives at newDelay.
        d = d + step;
        const auto w = (int) d;
        const auto fraction = d - (float) w;
        whole[i] = w;
        // The fraction lies below 1, so the index stays within 0..255. This needs a delay that is
        // not negative, because the cast truncates towards zero.
        eta[i] = unit.allpassCoefficients[(int) (fraction * 256.0f)];
    }

    const auto* const buffer = unit.buffer;
    const auto mask = unit.mask;
    auto y = unit.allpassState;

    for (int i = 0; i < blockLength; ++i)
    {
        // Sample i of the block belongs at writeIndex - i, and the whole delay is counted upwards
        // from there; q is the sample one older than p.
        const auto p = (((unit.writeIndex - i) & mask) + whole[i]) & mask;
        const auto q = (p + 1) & mask;
        y = (buffer[p] - y) * eta[i] + buffer[q];
        out[i] = y;
    }

    for (int i = 0; i < blockLength; ++i)
        destination[i] = out[i] * gain;

    // The state is taken before the gain, so a gain other than 1 does not disturb the
    // interpolator.
    unit.allpassState = out[blockLength - 1];
    // Set to the exact target rather than to d, so rounding in the 32 additions does not build up
    // from block to block.
    unit.lastDelay = newDelay;
}

// One block of the Low Cut in a form with a single state variable. The block step contains the
// same arithmetic, so a change here belongs there too.
void MainReverbState::highPassBlock (FirstOrderFilter& filter, const float* input, float* output) noexcept
{
    auto state = filter.state;

    for (int i = 0; i < blockLength; ++i)
    {
        const auto x = input[i];
        const auto y = x * filter.b + state;
        state = x * filter.c - y * filter.a;
        output[i] = y;
    }

    filter.state = state;
}

// One block of the High Cut: each output is the previous one times 1 - coefficient plus the
// coefficient times the input, so a constant input passes at full level once settled.
void MainReverbState::lowPassBlock (OnePoleLowPass& filter, float coefficient, const float* input, float* output) noexcept
{
    float t[blockLength];

    for (int i = 0; i < blockLength; ++i)
        t[i] = coefficient * input[i];

    const auto keep = 1.0f - coefficient;
    auto state = filter.state;

    for (int i = 0; i < blockLength; ++i)
    {
        state = state * keep + t[i];
        output[i] = state;
    }

    filter.state = state;
}

//==============================================================================
#if HALVORN_MAIN_REVERB_SSE2
namespace
{
    using Units = MainReverbState::DelayUnit[MainReverbState::numUnits];
    constexpr int numUnits = MainReverbState::numUnits;
    constexpr int blockLength = MainReverbState::blockLength;

    /** After a step's reads: each unit's interpolator state and delay, and the memory
        its next read and write will touch, fetched ahead. */
    void finishTapReads (Units& delayUnits, const float* newDelays, const float (*out)[numUnits]) noexcept
    {
        // Unit 0's mask stands for all units here and in the vector reads, so the lines must all
        // have the same length.
        const auto mask = delayUnits[0].mask;

        for (int u = 0; u < numUnits; ++u)
        {
            auto& unit = delayUnits[u];
            unit.allpassState = out[blockLength - 1][u];
            unit.lastDelay = newDelays[u];

            // The next block reads about the same delay one block further on: fetch those
            // 33 samples now, so that long lines at high rates do not wait on memory.
            const auto next = ((unit.writeIndex - blockLength - (blockLength - 1)) + (int32_t) newDelays[u]) & mask;
            // Three cache lines cover 33 floats, 132 bytes, at whatever float offset they start. A
            // prefetch is a mere hint and does not fault, so an address past the buffer's end near
            // the wrap does no harm.
            const auto* const region = reinterpret_cast<const char*> (unit.buffer + next);
            _mm_prefetch (region, _MM_HINT_T0);
            _mm_prefetch (region + 64, _MM_HINT_T0);
            _mm_prefetch (region + 128, _MM_HINT_T0);

            // And where the next block is written, last touched a whole line length ago.
            const auto* const written = reinterpret_cast<const char*> (unit.buffer + ((unit.writeIndex - 2 * blockLength + 1) & mask));
            _mm_prefetch (written, _MM_HINT_T0);
            _mm_prefetch (written + 64, _MM_HINT_T0);
        }
    }

    /** The two neighbouring samples at where in the low half of a vector. Every line keeps
        a copy of its first sample after its last, so the two samples a read uses are
        always neighbours in memory and load as one pair. */
    inline __m128 loadPair (const float* where) noexcept
    {
        // A double merely as a carrier for eight bytes; no arithmetic is done on it.
        double pair;
        std::memcpy (&pair, where, sizeof (pair)); // any alignment; one 8-byte load
        return _mm_castpd_ps (_mm_set_sd (pair));
    }

   #if HALVORN_MAIN_REVERB_AVX2
    // One switch for all engines in the process. Relaxed order is enough, because no other data
    // depends on it and both paths give the same numbers.
    std::atomic<bool> wideReads { processorHasAvx2() };

    /** readAllTaps eight units per vector: per lane the same operations in the same
        order as the four-unit path, so the same numbers. */
    __attribute__ ((target ("avx2")))
    void readAllTapsAvx2 (Units& delayUnits, const float* newDelays, MainReverbState::Block* destinations) noexcept
    {
        constexpr int groups = numUnits / 8;

        alignas (32) int32_t positions[blockLength][numUnits];
        alignas (32) float etas[blockLength][numUnits];
        alignas (32) float out[blockLength][numUnits];

        const auto mask = delayUnits[0].mask;
        const auto* const coefficients = delayUnits[0].allpassCoefficients;
        const auto maskVector = _mm256_set1_epi32 (mask);
        const auto scale = _mm256_set1_ps (256.0f);
        const auto rampStep = _mm256_set1_ps (0.03125f);

        __m256 ramp[groups], steps[groups];
        __m256i base[groups];

        for (int g = 0; g < groups; ++g)
        {
            const auto* u = delayUnits + 8 * g;
            ramp[g] = _mm256_setr_ps (u[0].lastDelay, u[1].lastDelay, u[2].lastDelay, u[3].lastDelay,
                                      u[4].lastDelay, u[5].lastDelay, u[6].lastDelay, u[7].lastDelay);
            const auto target = _mm256_loadu_ps (newDelays + 8 * g);
            steps[g] = _mm256_mul_ps (_mm256_sub_ps (target, ramp[g]), rampStep);
            base[g] = _mm256_setr_epi32 (u[0].writeIndex, u[1].writeIndex, u[2].writeIndex, u[3].writeIndex,
                                         u[4].writeIndex, u[5].writeIndex, u[6].writeIndex, u[7].writeIndex);
        }

        // First pass: the ramps depend on no audio, so all positions and coefficients are worked
        // out ahead. The second pass is then left with the loads and the recursion.
        for (int i = 0; i < blockLength; ++i)
        {
            const auto offset = _mm256_set1_epi32 (i);

            for (int g = 0; g < groups; ++g)
            {
                ramp[g] = _mm256_add_ps (ramp[g], steps[g]);
                const auto whole = _mm256_cvttps_epi32 (ramp[g]);
                const auto fraction = _mm256_sub_ps (ramp[g], _mm256_cvtepi32_ps (whole));
                const auto k = _mm256_cvttps_epi32 (_mm256_mul_ps (fraction, scale));
                const auto start = _mm256_and_si256 (_mm256_sub_epi32 (base[g], offset), maskVector);
                const auto p = _mm256_and_si256 (_mm256_add_epi32 (start, whole), maskVector);
                _mm256_store_si256 (reinterpret_cast<__m256i*> (positions[i] + 8 * g), p);
                // Fetches eight table entries at once; the 4 is the size of a float in bytes.
                _mm256_store_ps (etas[i] + 8 * g, _mm256_i32gather_ps (coefficients, k, 4));
            }
        }

        const float* buffers[numUnits];

        for (int u = 0; u < numUnits; ++u)
            buffers[u] = delayUnits[u].buffer;

        __m256 y[groups];

        for (int g = 0; g < groups; ++g)
        {
            const auto* u = delayUnits + 8 * g;
            y[g] = _mm256_setr_ps (u[0].allpassState, u[1].allpassState, u[2].allpassState, u[3].allpassState,
                                   u[4].allpassState, u[5].allpassState, u[6].allpassState, u[7].allpassState);
        }

        // The recursion runs along time, so each sample needs the one before it. The vector
        // therefore spans units, not samples, and the results come out interleaved by unit.
        for (int i = 0; i < blockLength; ++i)
        {
            for (int g = 0; g < groups; ++g)
            {
                const auto* p = positions[i] + 8 * g;
                const auto* b = buffers + 8 * g;
                const auto low0 = _mm_unpacklo_ps (loadPair (b[0] + p[0]), loadPair (b[1] + p[1]));   // p0 p1 q0 q1
                const auto high0 = _mm_unpacklo_ps (loadPair (b[2] + p[2]), loadPair (b[3] + p[3]));  // p2 p3 q2 q3
                const auto low1 = _mm_unpacklo_ps (loadPair (b[4] + p[4]), loadPair (b[5] + p[5]));
                const auto high1 = _mm_unpacklo_ps (loadPair (b[6] + p[6]), loadPair (b[7] + p[7]));
                const auto older = _mm256_set_m128 (_mm_movelh_ps (low1, high1), _mm_movelh_ps (low0, high0));
                // The high halves need the arguments the other way round from the line above,
                // because movehl puts the upper half of its second argument first.
                const auto oldest = _mm256_set_m128 (_mm_movehl_ps (high1, low1), _mm_movehl_ps (high0, low0));
                const auto eta = _mm256_load_ps (etas[i] + 8 * g);
                y[g] = _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (older, y[g]), eta), oldest);
                _mm256_store_ps (out[i] + 8 * g, y[g]);
            }
        }

        // Back to one block per unit, eight samples of eight units at a time.
        for (int i = 0; i < blockLength; i += 8)
        {
            for (int g = 0; g < groups; ++g)
            {
                __m256 r[8];

                for (int k = 0; k < 8; ++k)
                    r[k] = _mm256_load_ps (out[i + k] + 8 * g);

                __m256 rows[8];
                transposeEightByEight (r, rows);

                for (int k = 0; k < 8; ++k)
                    _mm256_storeu_ps (destinations[8 * g + k] + i, rows[k]);
            }
        }

        finishTapReads (delayUnits, newDelays, out);
    }
   #endif
} // namespace

bool MainReverbState::wideVectorsAvailable() noexcept
{
   #if HALVORN_MAIN_REVERB_AVX2
    return processorHasAvx2();
   #else
    return false;
   #endif
}

// A request for AVX2 on a processor without it leaves the four-unit path in use.
void MainReverbState::setWideVectors (bool shouldUseThem) noexcept
{
   #if HALVORN_MAIN_REVERB_AVX2
    wideReads.store (shouldUseThem && processorHasAvx2(), std::memory_order_relaxed);
   #else
    (void) shouldUseThem;
   #endif
}

// Reads one block from every line, ramping unit u from its last delay to newDelays[u]. It must run
// before writeDelayBlock and before the write indexes move, since positions are counted from the
// current writeIndex.
void MainReverbState::readAllTaps (const float* newDelays, Block* destinations) noexcept
{
   #if HALVORN_MAIN_REVERB_AVX2
    if (wideReads.load (std::memory_order_relaxed))
    {
        readAllTapsAvx2 (delayUnits, newDelays, destinations);
        return;
    }
   #endif

    // Four units per vector lane group, sample by sample: the ramps, splits and
    // interpolators of all sixteen reads run side by side. Each lane computes exactly
    // what readTap computes for its unit, in the same order of operations.
    constexpr int groups = numUnits / 4;

    alignas (16) int32_t positions[blockLength][numUnits];
    // SSE2 has no gather instruction, so the table indexes go to memory and the coefficients are
    // looked up one by one.
    alignas (16) int32_t tableIndexes[blockLength][numUnits];
    alignas (16) float etas[blockLength][numUnits];
    alignas (16) float out[blockLength][numUnits];

    const auto mask = delayUnits[0].mask;
    const auto* const coefficients = delayUnits[0].allpassCoefficients;
    const auto maskVector = _mm_set1_epi32 (mask);
    const auto scale = _mm_set1_ps (256.0f);
    const auto rampStep = _mm_set1_ps (0.03125f);

    __m128 ramp[groups], steps[groups];
    __m128i base[groups];

    for (int g = 0; g < groups; ++g)
    {
        const auto* u = delayUnits + 4 * g;
        ramp[g] = _mm_setr_ps (u[0].lastDelay, u[1].lastDelay, u[2].lastDelay, u[3].lastDelay);
        const auto target = _mm_loadu_ps (newDelays + 4 * g);
        steps[g] = _mm_mul_ps (_mm_sub_ps (target, ramp[g]), rampStep);
        base[g] = _mm_setr_epi32 (u[0].writeIndex, u[1].writeIndex, u[2].writeIndex, u[3].writeIndex);
    }

    for (int i = 0; i < blockLength; ++i)
    {
        const auto offset = _mm_set1_epi32 (i);

        for (int g = 0; g < groups; ++g)
        {
            ramp[g] = _mm_add_ps (ramp[g], steps[g]);
            const auto whole = _mm_cvttps_epi32 (ramp[g]);
            const auto fraction = _mm_sub_ps (ramp[g], _mm_cvtepi32_ps (whole));
            const auto k = _mm_cvttps_epi32 (_mm_mul_ps (fraction, scale));
            const auto start = _mm_and_si128 (_mm_sub_epi32 (base[g], offset), maskVector);
            const auto p = _mm_and_si128 (_mm_add_epi32 (start, whole), maskVector);
            _mm_store_si128 (reinterpret_cast<__m128i*> (positions[i] + 4 * g), p);
            _mm_store_si128 (reinterpret_cast<__m128i*> (tableIndexes[i] + 4 * g), k);
        }

        for (int u = 0; u < numUnits; ++u)
            etas[i][u] = coefficients[tableIndexes[i][u]];
    }

    const float* buffers[numUnits];

    for (int u = 0; u < numUnits; ++u)
        buffers[u] = delayUnits[u].buffer;

    __m128 y[groups];

    for (int g = 0; g < groups; ++g)
    {
        const auto* u = delayUnits + 4 * g;
        y[g] = _mm_setr_ps (u[0].allpassState, u[1].allpassState, u[2].allpassState, u[3].allpassState);
    }

    for (int i = 0; i < blockLength; ++i)
    {
        for (int g = 0; g < groups; ++g)
        {
            const auto* p = positions[i] + 4 * g;
            const auto* b = buffers + 4 * g;
            // Position p can be the last sample of the line; its older neighbour is then the copy
            // kept past the end, so no second masking is needed as in readTap.
            const auto pair0 = loadPair (b[0] + p[0]);
            const auto pair1 = loadPair (b[1] + p[1]);
            const auto pair2 = loadPair (b[2] + p[2]);
            const auto pair3 = loadPair (b[3] + p[3]);
            const auto low = _mm_unpacklo_ps (pair0, pair1);  // p0 p1 q0 q1
            const auto high = _mm_unpacklo_ps (pair2, pair3); // p2 p3 q2 q3
            const auto older = _mm_movelh_ps (low, high);
            const auto oldest = _mm_movehl_ps (high, low);
            const auto eta = _mm_load_ps (etas[i] + 4 * g);
            y[g] = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (older, y[g]), eta), oldest);
            _mm_store_ps (out[i] + 4 * g, y[g]);
        }
    }

    // Back to one block per unit.
    for (int i = 0; i < blockLength; i += 4)
    {
        for (int g = 0; g < groups; ++g)
        {
            auto r0 = _mm_load_ps (out[i] + 4 * g);
            auto r1 = _mm_load_ps (out[i + 1] + 4 * g);
            auto r2 = _mm_load_ps (out[i + 2] + 4 * g);
            auto r3 = _mm_load_ps (out[i + 3] + 4 * g);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (destinations[4 * g] + i, r0);
            _mm_storeu_ps (destinations[4 * g + 1] + i, r1);
            _mm_storeu_ps (destinations[4 * g + 2] + i, r2);
            _mm_storeu_ps (destinations[4 * g + 3] + i, r3);
        }
    }

    finishTapReads (delayUnits, newDelays, out);
}
#else
bool MainReverbState::wideVectorsAvailable() noexcept { return false; }
void MainReverbState::setWideVectors (bool) noexcept {}

// The plain form: one readTap per unit at unity gain, with 1/32 as the ramp step for a block of
// 32.
void MainReverbState::readAllTaps (const float* newDelays, Block* destinations) noexcept
{
    for (int u = 0; u < numUnits; ++u)
        readTap (delayUnits[u], destinations[u], newDelays[u], 1.0f, 0.03125f);
}
#endif

//==============================================================================
void MainReverbState::processType5 (const float* inLeft, const float* inRight,
                                    float* outLeft, float* outRight, int numSamples) noexcept
{
    int n = 0;

    while (n < numSamples)
    {
        // Mix out the previous step's wet samples and collect the inputs, up to the
        // end of the current block.
        const auto count = std::min (numSamples - n, blockLength - blockPosition);
        float* const wetL = wetBlock[0] + blockPosition;
        float* const wetR = wetBlock[1] + blockPosition;
        const auto wet = wetGain;
        const auto dry = dryGain;

        for (int i = 0; i < count; ++i)
        {
            // Both inputs are read before either output is written, so the outputs may be the
            // input buffers.
            const auto xL = inLeft[n + i];
            const auto xR = inRight[n + i];
            outLeft[n + i] = wetL[i] * wet + xL * dry;
            outRight[n + i] = wetR[i] * wet + xR * dry;
            // The wet sample has just been used, so its place can take the input for the coming
            // step.
            wetL[i] = xL;
            wetR[i] = xR;
        }

        n += count;
        blockPosition += count;

        if (blockPosition == blockLength)
        {
            blockPosition = 0;
            runBlockStep();
        }
    }
}

// Looks up sine and cosine with linear interpolation: the top 8 bits of the phase choose the table
// entry and the lower 24 are the fraction, scaled by 2^-24. Phase 0x40000000 gives entry 64, a
// sine of 1 and a cosine of 0.
void MainReverbState::lfoAt (uint32_t phase, float& sine, float& cosine) const noexcept
{
    const auto i0 = (int) (phase >> 24);
    const auto f = (float) (phase & 0xFFFFFFu) * 5.9604645e-8f;
    sine = f * lfoSineTable[i0 + 1] + (1.0f - f) * lfoSineTable[i0];
    // The cosine is the sine a quarter cycle, 64 entries, further on, wrapped to the table.
    const auto j0 = (i0 + 64) & 255;
    cosine = f * lfoSineTable[j0 + 1] + (1.0f - f) * lfoSineTable[j0];
}

// Puts the smoothed values at their targets without a glide. The LFO is looked up at the present
// phase and not advanced, so the next step starts from the same point. The units' lastDelay is
// untouched, and the next read still ramps from there.
void MainReverbState::settleSmoothing() noexcept
{
    delay = delayTarget;
    spacing = spacingTarget;
    depth = depthTarget;
    lfoAt (lfoPhase, lfoSine, lfoCosine);
}

// The block step's body, compiled twice (see runBlockStep): its instantiations are
// always inlined into their callers, which choose the instruction set.
template <int instructionSet>
[[gnu::always_inline]] inline void MainReverbState::runBlockStepBody() noexcept
{
    // LFO and smoothing.
    const auto p = lfoPhase;
    // The unsigned sum wraps at 2^32, which is exactly one cycle; this step still uses the phase
    // from before the advance.
    lfoPhase = p + (uint32_t) lfoIncrement;
    float sine, cosine;
    lfoAt (p, sine, cosine);

    lfoSine += (sine - lfoSine) * lfoSmoothing;
    lfoCosine += (cosine - lfoCosine) * lfoSmoothing;
    depth += (depthTarget - depth) * parameterSmoothing;

    float m[numStages];

    // The addition theorem for sin (phase + k * 45 degrees), scaled to samples. Stages four apart
    // swing in opposite directions.
    for (int k = 0; k < numStages; ++k)
        m[k] = (lfoSine * lfoPhaseCos[k] + lfoCosine * lfoPhaseSin[k]) * depth;

    spacing += (spacingTarget - spacing) * parameterSmoothing;
    delay += (delayTarget - delay) * parameterSmoothing;

    float lengths[numUnits];
    // No length may be shorter than the modulation depth, or the swing below could carry a read
    // past zero delay. The lengths form a chain across both channels: 14400 samples at 100 %
    // Spacing are followed by about 9309 and 6018.
    lengths[0] = std::max (delay, depth);

    for (int k = 0; k < numUnits - 1; ++k)
        lengths[k + 1] = std::max (lengths[k] * spacing, depth);

    float readDelays[numUnits];

    for (int k = 0; k < numStages; ++k)
    {
        const auto left = lengths[2 * k] + m[k];
        const auto right = lengths[2 * k + 1] - m[k];
        // The channels of a stage are modulated in opposite directions. The added 33 keeps the
        // read behind the block about to be written. The longest sum, Delay plus depth plus 33,
        // has to fit in the line, since the mask would wrap anything longer onto newer samples.
        readDelays[2 * k] = (float) (std::abs ((double) left) + 32.0 + 1.0);
        readDelays[2 * k + 1] = (float) (std::abs ((double) right) + 32.0 + 1.0);
    }

    // Every read lies at least 33 samples back, behind anything this step writes, so
    // all sixteen are taken first.
    alignas (16) Block taps[numUnits];
    readAllTaps (readDelays, taps);

    float* const xL = workBlocks[0];
    float* const xR = workBlocks[1];
    float* const wL = workBlocks[6];
    float* const wR = workBlocks[7];

    // Input with the alternating offset, then the feedback.
    const auto g = feedbackGain;
    const auto offsetL = denormalOffset[0];
    const auto offsetR = denormalOffset[1];
    // The sign flips from block to block, so the offsets cancel over two blocks instead of feeding
    // a constant level into the loop.
    denormalOffset[0] = -offsetL;
    denormalOffset[1] = -offsetR;

    for (int j = 0; j < blockLength; ++j)
    {
        // At this point wetBlock holds the input collected by processType5, and feedbackBlock the
        // last stage's output from the previous step.
        xL[j] = feedbackBlock[0][j] * g + (wetBlock[0][j] + offsetL);
        xR[j] = feedbackBlock[1][j] * g + (wetBlock[1][j] + offsetR);
    }

    writeDelayBlock (delayUnits[0], xL);
    writeDelayBlock (delayUnits[1], xR);

    {
        const auto& r = rotations[0];
        const float* const yL = taps[0];
        const float* const yR = taps[1];

        // The first pair of lines is a plain delay followed by the rotation. A rotation keeps the
        // combined energy of both channels, so Density changes the mixing and not the decay.
        for (int j = 0; j < blockLength; ++j)
        {
            const auto a = yL[j];
            const auto b = yR[j];
            xL[j] = r.cosTheta * a + r.negSinTheta * b;
            xR[j] = r.sinTheta * a + r.cosTheta * b;
        }
    }

    const auto negG = -g;

    // The other stages are allpasses with the rotation inside their loop. At g = 0.455 and no
    // rotation, an input of 1 gives -0.455 at once and writes 1 - 0.207 = 0.793 to the line; when
    // that returns, 0.793 comes out and 0.361 is written again.
    for (int k = 1; k < numStages; ++k)
    {
        const auto& r = rotations[k];
        const float* const yL = taps[2 * k];
        const float* const yR = taps[2 * k + 1];

        for (int j = 0; j < blockLength; ++j)
        {
            const auto a = yL[j];
            const auto b = yR[j];
            const auto rl = r.cosTheta * a + r.negSinTheta * b;
            const auto rr = r.sinTheta * a + r.cosTheta * b;
            const auto outL = xL[j] * negG + rl;
            const auto outR = xR[j] * negG + rr;
            wL[j] = outL * g + xL[j];
            wR[j] = outR * g + xR[j];
            // Overwritten last, because the line's input above still needs the stage's old input.
            // The output then feeds the next stage.
            xL[j] = outL;
            xR[j] = outR;
        }

        writeDelayBlock (delayUnits[2 * k], wL);
        writeDelayBlock (delayUnits[2 * k + 1], wR);
    }

    // Taken before the cut filters and Width, so those shape what is heard once and do not act
    // again on each pass through the loop.
    std::memcpy (feedbackBlock[0], xL, sizeof (Block));
    std::memcpy (feedbackBlock[1], xR, sizeof (Block));

    // Low Cut then High Cut on both channels: highPassBlock and lowPassBlock fused into
    // one pass, so the four recursions overlap; each value is formed as they form it.
    {
        auto& hpL = lowCutFilters[0];
        auto& hpR = lowCutFilters[1];
        auto hpStateL = hpL.state, hpStateR = hpR.state;
        auto lpStateL = highCutFilters[0].state, lpStateR = highCutFilters[1].state;
        const auto a = highCutCoefficient;
        const auto keep = 1.0f - a;

        for (int j = 0; j < blockLength; ++j)
        {
            const auto inL = xL[j];
            const auto inR = xR[j];
            const auto yL = inL * hpL.b + hpStateL;
            const auto yR = inR * hpR.b + hpStateR;
            hpStateL = inL * hpL.c - yL * hpL.a;
            hpStateR = inR * hpR.c - yR * hpR.a;
            lpStateL = lpStateL * keep + a * yL;
            lpStateR = lpStateR * keep + a * yR;
            xL[j] = lpStateL;
            xR[j] = lpStateR;
        }

        hpL.state = hpStateL;
        hpR.state = hpStateR;
        highCutFilters[0].state = lpStateL;
        highCutFilters[1].state = lpStateR;
    }

    // The input in wetBlock has been used up by now, so the finished wet block can replace it;
    // processType5 mixes it out over the next 32 samples.
    for (int j = 0; j < blockLength; ++j)
    {
        wetBlock[0][j] = xR[j] * widthCross + xL[j] * widthDirect;
        wetBlock[1][j] = xL[j] * widthCross + xR[j] * widthDirect;
    }

    // Moves down by one block after all reads and writes, which use the old index. The mask turns
    // a negative result into a wrap: with a mask of 1023, index 10 becomes 1002.
    for (auto& unit : delayUnits)
        unit.writeIndex = (unit.writeIndex - blockLength) & unit.mask;
}

//==============================================================================
namespace
{
   #if HALVORN_MAIN_REVERB_AVX2
    // The body is inlined here and so compiled for AVX2. The template argument is not read in the
    // body; it just gives this caller an instantiation of its own.
    __attribute__ ((target ("avx2"))) void runBlockStepAvx2 (MainReverbState& state) noexcept
    {
        state.runBlockStepBody<1>();
    }
   #endif
} // namespace

void MainReverbState::runBlockStep() noexcept
{
    // For SSE2 and, where the processor has it and the wide tap reads are chosen, for
    // AVX2. Its loops work element by element, so both give the same numbers.
   #if HALVORN_MAIN_REVERB_AVX2
    if (wideReads.load (std::memory_order_relaxed))
    {
        runBlockStepAvx2 (*this);
        return;
    }
   #endif

    runBlockStepBody<0>();
}

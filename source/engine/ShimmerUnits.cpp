/*
 * Runs the shimmer's sample arithmetic on 16-sample blocks: first-order sections, circular lines
 * filled at decreasing indexes, and allpass stages with fractional delays. Fractional reads go
 * through splitDelay, which turns a delay into a whole offset and a coefficient from one table;
 * the interpolator's last output stays in the line, so each block continues the one before. An
 * allpass stage works in two halves, so readAllpassTaps can gather the taps of many stages before
 * combineChain uses them. Within a block a stage's line is read, written, then stepped back,
 * whereas BlockDelay::read expects its block to be written already. A shared flag, wideReads,
 * picks the AVX2 or SSE2 tap reads.
 */
#include "ShimmerUnits.h"

#include <algorithm>
#include <cmath>

#include <atomic>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define HALVORN_SHIMMER_SSE 1
#else
 #define HALVORN_SHIMMER_SSE 0
#endif

// Eight lanes at a time where the processor has AVX2, chosen when the program runs;
// the build itself still targets plain SSE2.
#include "CpuFeatures.h"

#if HALVORN_SHIMMER_SSE && HALVORN_RUNTIME_AVX2
 #include "Avx2Transpose.h"
 #include <immintrin.h>
 #define HALVORN_SHIMMER_AVX2 1
#else
 #define HALVORN_SHIMMER_AVX2 0
#endif

namespace shimmer
{
namespace
{
    struct CoefficientTable
    {
        float values[256];
    };

    // Evaluated at compile time, so splitDelay only looks values up. For k = 128 the fraction is
    // 0.5 and the coefficient 0.5 / 1.5 = 0.333; for k = 255 it is 1 / 511, about 0.002.
    constexpr CoefficientTable makeCoefficientTable()
    {
        CoefficientTable table {};

        for (int k = 0; k < 256; ++k)
        {
            const float fraction = static_cast<float> (k) * 0.00390625f;
            const float coefficient = (1.0f - fraction) / (1.0f + fraction);
            // The interpolator feeds its last output back times minus this value, so a coefficient
            // of 1 would ring without ever dying out. Only k = 0 (1.0) and k = 1 (255 / 257 =
            // 0.992) meet the cap; k = 2 already gives 0.984.
            table.values[k] = coefficient >= 0.99f ? 0.99f : coefficient;
        }

        return table;
    }

    constexpr CoefficientTable coefficientTable = makeCoefficientTable();

    // Keeps every whole part well inside int range; far longer than any line.
    constexpr float longestDelay = 16777216.0f;
} // namespace

const float* allpassCoefficients() noexcept
{
    return coefficientTable.values;
}

void processFirstOrder (FirstOrderFilter& filter, const float* in, float* out) noexcept
{
    const float a = filter.a, b = filter.b, c = filter.c;
    float state = filter.state;

    for (int k = 0; k < blockLength; ++k)
    {
        const float x = in[k];
        const float y = b * x + state;
        state = c * x - a * y;
        out[k] = y;
    }

    filter.state = state;
}

// Both blocks are overwritten with their results. The two filters must be different objects: both
// states are loaded at the start and stored at the end, so with one shared filter the second store
// would discard the first.
void processFirstOrderPair (FirstOrderFilter& first, float* firstBlock, FirstOrderFilter& second, float* secondBlock) noexcept
{
    const float a0 = first.a, b0 = first.b, c0 = first.c;
    const float a1 = second.a, b1 = second.b, c1 = second.c;
    float s0 = first.state, s1 = second.state;

    for (int k = 0; k < blockLength; ++k)
    {
        const float x0 = firstBlock[k];
        const float x1 = secondBlock[k];
        const float y0 = b0 * x0 + s0;
        const float y1 = b1 * x1 + s1;
        s0 = c0 * x0 - a0 * y0;
        s1 = c1 * x1 - a1 * y1;
        firstBlock[k] = y0;
        secondBlock[k] = y1;
    }

    first.state = s0;
    second.state = s1;
}

int nextPowerOfTwo (int n) noexcept
{
    int result = 2;

    // The second test stops the doubling at 2^30, since one more shift would leave the range of
    // int; a larger n therefore gets 2^30. Otherwise 1000 gives 1024, 1024 stays 1024, and 0 or a
    // negative n gives 2.
    while (result < n && result < (1 << 30))
        result <<= 1;

    return result;
}

SplitDelay splitDelay (float delay) noexcept
{
    // Written as a negated comparison because NaN fails every ordering test; delay < 0 would let
    // it through to the integer cast below.
    if (! (delay >= 0.0f))
        delay = 0.0f;

    delay = std::min (delay, longestDelay);

    const int whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    // The fraction is cut down to a step of 1/256, not rounded. A delay of 100.3 gives whole 100
    // and index 76 (from 76.8), so the coefficient is 180 / 332 = 0.542.
    return { whole, coefficientTable.values[static_cast<int> (fraction * 256.0f) & 255] };
}

//==============================================================================
void BlockDelay::setLength (int n)
{
    const int newLength = nextPowerOfTwo (n);

    // Compares the rounded sizes, so going from 1000 to 1020 (both 1024) keeps the line's
    // contents, write index and interpolation state.
    if (newLength == length)
        return;

    buffer.assign (static_cast<size_t> (newLength), 0.0f);
    length = newLength;
    mask = newLength - 1;
    writeIndex = 0;
    state = 0.0f;
}

void BlockDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    // Without this the interpolator would go on ringing over a silent line: its old output returns
    // with alternating sign, shrinking by as little as 1 percent per sample.
    state = 0.0f;
}

// Needs a line sized by setLength, and leaves the write index alone so that read can still find
// the block; stepBack comes after both.
void BlockDelay::write (const float* block) noexcept
{
    float* data = buffer.data();

    // Here the block ends at writeIndex - 15 >= 0 and needs no mask. On a 1024-sample line the
    // index steps through 0, 1008, 992 ... 16, 0, so only the block at index 0 wraps, with sample
    // 1 landing at 1023.
    if (writeIndex >= blockLength - 1)
    {
        float* first = data + writeIndex;

        for (int k = 0; k < blockLength; ++k)
            first[-k] = block[k];
    }
    else
    {
        for (int k = 0; k < blockLength; ++k)
            data[(writeIndex - k) & mask] = block[k];
    }
}

void BlockDelay::read (float* out, float delay) noexcept
{
    const auto split = splitDelay (delay);
    const float* data = buffer.data();
    // Larger indexes are older, so adding the whole part goes back in time. Output k then starts
    // from index writeIndex - k + whole, exactly whole samples behind input k. The mask also folds
    // a delay longer than the line back into it, so the caller has to keep delays within the
    // length.
    int i = (writeIndex + split.whole) & mask;
    float y = state;

    for (int k = 0; k < blockLength; ++k)
    {
        // First-order allpass between data[i] and its older neighbour. With eta near 1 the output
        // stays close to data[i], and with eta near 0 it is nearly data[i + 1], one sample later.
        // Each output needs the one before it, so samples must be worked out in order.
        y = split.eta * (data[i] - y) + data[(i + 1) & mask];
        out[k] = y;
        i = (i - 1) & mask;
    }

    // The next block starts from this output even if its delay differs. Reading twice in one block
    // would advance the state twice.
    state = y;
}

void BlockDelay::readPair (BlockDelay& first, float* firstOut, float firstDelay,
                           BlockDelay& second, float* secondOut, float secondDelay) noexcept
{
    const auto split0 = splitDelay (firstDelay);
    const auto split1 = splitDelay (secondDelay);
    const float* data0 = first.buffer.data();
    const float* data1 = second.buffer.data();
    // Each line keeps its own mask, so the two may differ in length. They must be separate lines,
    // as each has its state stored back at the end.
    const int mask0 = first.mask, mask1 = second.mask;
    int i0 = (first.writeIndex + split0.whole) & mask0;
    int i1 = (second.writeIndex + split1.whole) & mask1;
    float y0 = first.state, y1 = second.state;

    for (int k = 0; k < blockLength; ++k)
    {
        y0 = split0.eta * (data0[i0] - y0) + data0[(i0 + 1) & mask0];
        y1 = split1.eta * (data1[i1] - y1) + data1[(i1 + 1) & mask1];
        firstOut[k] = y0;
        secondOut[k] = y1;
        i0 = (i0 - 1) & mask0;
        i1 = (i1 - 1) & mask1;
    }

    first.state = y0;
    second.state = y1;
}

//==============================================================================
void ModulatedAllpass::process (const float* in, float* out, float delay, float coefficient) noexcept
{
    float taps[blockLength];
    readBlock (delay, taps);
    combine (in, out, taps, coefficient);
}

void ModulatedAllpass::readBlock (float delay, float* taps) noexcept
{
    const auto split = splitDelay (delay);
    const float* data = line.buffer.data();
    const int mask = line.mask;
    // The coming block is not in the line yet, so the read starts 16 samples nearer than in
    // BlockDelay::read: for a delay of 100, tap 0 comes from writeIndex + 84. All 16 taps fall on
    // earlier blocks only when the delay is at least 32; below that, the last taps reach slots
    // this block has still to fill.
    int i = (line.writeIndex - blockLength + split.whole) & mask;
    float v = line.state;

    for (int k = 0; k < blockLength; ++k)
    {
        v = split.eta * (data[i] - v) + data[(i + 1) & mask];
        taps[k] = v;
        i = (i - 1) & mask;
    }

    line.state = v;
}

void ModulatedAllpass::combine (const float* in, float* out, const float* taps, float coefficient) noexcept
{
    float y[blockLength], w[blockLength];

    for (int k = 0; k < blockLength; ++k)
    {
        // With coefficient 0.5 and an impulse of 1, y is -0.5 and w is 0.75; when that 0.75 comes
        // back as a tap, y is 0.75 and w 0.375. The squares of the outputs add up to 1, which is
        // the allpass property.
        y[k] = taps[k] - coefficient * in[k];
        w[k] = in[k] + coefficient * y[k];
    }

    for (int k = 0; k < blockLength; ++k)
        out[k] = y[k];

    // Only writes: the caller must step the line back before the next block, whereas combineChain
    // does so itself.
    line.write (w);
}

void combineChain (ModulatedAllpass* stages, int count, const float* in, float* out, const float* taps,
                   float coefficient) noexcept
{
   #if HALVORN_SHIMMER_SSE
    static_assert (blockLength == 16, "four vectors per block");
    const auto g = _mm_set1_ps (coefficient);
    __m128 x[4];

    for (int q = 0; q < 4; ++q)
        x[q] = _mm_loadu_ps (in + 4 * q);

    // Stages run in series, yet their taps can all be read beforehand, because a tap depends only
    // on its own line's past and not on the current input.
    for (int j = 0; j < count; ++j)
    {
        auto& line = stages[j].line;
        const auto* t = taps + j * blockLength;
        float* const data = line.buffer.data();
        __m128 w[4];

        for (int q = 0; q < 4; ++q)
        {
            const auto y = _mm_sub_ps (_mm_loadu_ps (t + 4 * q), _mm_mul_ps (g, x[q]));
            w[q] = _mm_add_ps (x[q], _mm_mul_ps (g, y));
            x[q] = y;
        }

        // As BlockDelay::write: sample k of the block goes to writeIndex - k.
        if (line.writeIndex >= blockLength - 1)
        {
            // The line runs backwards in memory, so 0x1B reverses the four samples and the store
            // begins at the last one's index. With writeIndex 1008 and q = 0, samples 0 to 3 go to
            // 1008 down to 1005.
            for (int q = 0; q < 4; ++q)
                _mm_storeu_ps (data + line.writeIndex - 4 * q - 3, _mm_shuffle_ps (w[q], w[q], 0x1B));
        }
        else
        {
            alignas (16) float block[blockLength];

            for (int q = 0; q < 4; ++q)
                _mm_store_ps (block + 4 * q, w[q]);

            line.write (block);
        }
    }

    for (int q = 0; q < 4; ++q)
        _mm_storeu_ps (out + 4 * q, x[q]);
   #else
    for (int j = 0; j < count; ++j)
        stages[j].combine (j == 0 ? in : out, out, taps + j * blockLength, coefficient);
   #endif

    // Must follow the writes, and the taps for this block must have been read by now, since both
    // positions are counted from writeIndex.
    for (int j = 0; j < count; ++j)
        stages[j].line.stepBack();
}

namespace
{
   #if HALVORN_SHIMMER_AVX2
    std::atomic<bool> wideReads { processorHasAvx2() };

    /** The recurrences of readAllpassTaps, eight lanes at a time: the same operations
        in the same order as the four-lane path, so the same numbers. */
    __attribute__ ((target ("avx2")))
    void runTapRecurrencesAvx2 (const float* const* window, const float* eta, float* v, int count, float* taps) noexcept
    {
        // Whole groups are computed and stored, so taps needs room for count rounded up to a
        // multiple of 8: with 30 stages, 32 x 16 floats are written. The four-lane path rounds up
        // to a multiple of 4.
        const int usedGroups = (count + 7) / 8;

        for (int g = 0; g < usedGroups; ++g)
        {
            const float* const* p = window + 8 * g;
            const __m256 e = _mm256_load_ps (eta + 8 * g);
            __m256 y = _mm256_load_ps (v + 8 * g);
            __m256 previous = _mm256_setr_ps (p[0][0], p[1][0], p[2][0], p[3][0], p[4][0], p[5][0], p[6][0], p[7][0]);

            // Chunk c holds p[-8c - 8] .. p[-8c - 1], that is the samples of taps 8c + 7 .. 8c.
            for (int c = 0; c < blockLength / 8; ++c)
            {
                const int offset = -8 * c - 8;
                __m256 r[8];

                for (int l = 0; l < 8; ++l)
                    r[l] = _mm256_loadu_ps (p[l] + offset);

                // column[I] becomes sample p[offset + I] of the eight lanes.
                __m256 column[8];
                transposeEightByEight (r, column);

                __m256 out[8];

                for (int i = 0; i < 8; ++i)
                {
                    const auto current = column[7 - i];   // tap 8c + i
                    // Multiply and add stay separate instructions; a fused one would round once
                    // instead of twice and no longer match the SSE2 path. The recurrence is serial
                    // in time, so the lanes are stages, not samples.
                    y = _mm256_add_ps (_mm256_mul_ps (e, _mm256_sub_ps (current, y)), previous);
                    previous = current;
                    out[i] = y;
                }

                // Back: out[i] holds tap 8c + i of the eight lanes; each lane's row follows.
                __m256 rows[8];
                transposeEightByEight (out, rows);

                float* t = taps + (8 * g) * blockLength + 8 * c;

                for (int l = 0; l < 8; ++l)
                    _mm256_storeu_ps (t + l * blockLength, rows[l]);
            }

            _mm256_store_ps (v + 8 * g, y);
        }
    }
   #endif
} // namespace

bool wideVectorsAvailable() noexcept
{
   #if HALVORN_SHIMMER_AVX2
    return processorHasAvx2();
   #else
    return false;
   #endif
}

void setWideVectors (bool shouldUseThem) noexcept
{
   #if HALVORN_SHIMMER_AVX2
    // A request for AVX2 on a processor without it leaves the flag false. Relaxed order is enough
    // because the flag guards no other data, and a block that still sees the old choice gets the
    // same numbers.
    wideReads.store (shouldUseThem && processorHasAvx2(), std::memory_order_relaxed);
   #else
    (void) shouldUseThem;
   #endif
}

bool usingWideVectors() noexcept
{
   #if HALVORN_SHIMMER_AVX2
    return wideReads.load (std::memory_order_relaxed);
   #else
    return false;
   #endif
}

// Only reads the lines and updates their interpolation states; writing and stepping back are left
// to the caller. A stage may be listed only once, since every lane loads its state before any is
// stored back.
void readAllpassTaps (ModulatedAllpass* const* stages, const float* delays, int count, float* taps) noexcept
{
    // Each lane reads the 17 samples data[i0 + 1] (older) down to data[i0 - 15] through
    // a pointer p with p[-m] = data[i0 + 1 - m]; a window that wraps around its line is
    // copied first. Unused lanes read silence.
    static const float silence[blockLength + 1] {};
    alignas (16) float wrapped[tapLanes][blockLength + 1];
    const float* window[tapLanes];
    alignas (32) float eta[tapLanes];
    alignas (32) float v[tapLanes];

    // Stages past the 32nd are not read and keep their state.
    count = std::min (count, tapLanes);

    for (int l = 0; l < tapLanes; ++l)
    {
        if (l >= count)
        {
            window[l] = silence + blockLength;
            eta[l] = 0.0f;
            v[l] = 0.0f;
            continue;
        }

        auto& line = stages[l]->line;
        const auto split = splitDelay (delays[l]);
        const int i0 = (line.writeIndex - blockLength + split.whole) & line.mask;
        const float* data = line.buffer.data();

        // True when i0 + 1 and i0 - 15 both lie inside the line, so the window can be used where
        // it is. On a 1024-sample line with writeIndex 1008 and a delay of 40, i0 is 8; the window
        // runs from 9 down to 0 and on from 1023 to 1017, so it has to be copied.
        if (i0 >= blockLength - 1 && i0 < line.mask)
        {
            window[l] = data + i0 + 1;
        }
        else
        {
            for (int m = 0; m <= blockLength; ++m)
                wrapped[l][blockLength - m] = data[(i0 + 1 - m) & line.mask];

            window[l] = wrapped[l] + blockLength;
        }

        eta[l] = split.eta;
        v[l] = line.state;
    }

   #if HALVORN_SHIMMER_AVX2
    if (wideReads.load (std::memory_order_relaxed))
    {
        runTapRecurrencesAvx2 (window, eta, v, count, taps);

        for (int l = 0; l < count; ++l)
            stages[l]->line.state = v[l];

        return;
    }
   #endif

   #if HALVORN_SHIMMER_SSE
    // Four lanes at a time: each lane's window is loaded as rows and transposed into
    // columns (one sample of four lanes), the recurrence runs on the columns, and the
    // results are transposed back into each lane's 16 taps.
    const int usedGroups = (count + 3) / 4;

    for (int g = 0; g < usedGroups; ++g)
    {
        const float* p0 = window[4 * g];
        const float* p1 = window[4 * g + 1];
        const float* p2 = window[4 * g + 2];
        const float* p3 = window[4 * g + 3];
        const __m128 e = _mm_load_ps (eta + 4 * g);
        __m128 y = _mm_load_ps (v + 4 * g);
        __m128 previous = _mm_setr_ps (p0[0], p1[0], p2[0], p3[0]);

        // Chunk c holds p[-4c - 4] .. p[-4c - 1], that is the samples of taps 4c + 3 .. 4c.
        for (int c = 0; c < 4; ++c)
        {
            const int offset = -4 * c - 4;
            __m128 r0 = _mm_loadu_ps (p0 + offset);
            __m128 r1 = _mm_loadu_ps (p1 + offset);
            __m128 r2 = _mm_loadu_ps (p2 + offset);
            __m128 r3 = _mm_loadu_ps (p3 + offset);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);   // rI: sample p[offset + I] of the four lanes

            // The columns come in memory order, oldest sample last, so they are reversed into time
            // order. y and previous carry over from chunk to chunk, which joins the four chunks
            // into one run of 16 taps.
            const __m128 current[4] = { r3, r2, r1, r0 };   // taps 4c .. 4c + 3
            __m128 out[4];

            for (int i = 0; i < 4; ++i)
            {
                y = _mm_add_ps (_mm_mul_ps (e, _mm_sub_ps (current[i], y)), previous);
                previous = current[i];
                out[i] = y;
            }

            _MM_TRANSPOSE4_PS (out[0], out[1], out[2], out[3]);   // out[L]: taps 4c .. 4c + 3 of lane L
            float* t = taps + (4 * g) * blockLength + 4 * c;
            _mm_storeu_ps (t, out[0]);
            _mm_storeu_ps (t + blockLength, out[1]);
            _mm_storeu_ps (t + 2 * blockLength, out[2]);
            _mm_storeu_ps (t + 3 * blockLength, out[3]);
        }

        _mm_store_ps (v + 4 * g, y);
    }
   #else
    alignas (16) float previous[tapLanes];
    alignas (16) float columns[blockLength][tapLanes];

    for (int l = 0; l < tapLanes; ++l)
        previous[l] = window[l][0];

    // Time has to be the outer loop because each step uses the last; the lanes inside it are
    // independent. Unused lanes are computed too, but only count lanes are copied to taps.
    for (int k = 0; k < blockLength; ++k)
    {
        alignas (16) float current[tapLanes];

        for (int l = 0; l < tapLanes; ++l)
            current[l] = window[l][-(k + 1)];

        for (int l = 0; l < tapLanes; ++l)
        {
            v[l] = eta[l] * (current[l] - v[l]) + previous[l];
            previous[l] = current[l];
            columns[k][l] = v[l];
        }
    }

    for (int l = 0; l < count; ++l)
        for (int k = 0; k < blockLength; ++k)
            taps[l * blockLength + k] = columns[k][l];
   #endif

    // v now holds tap 15 of each lane, the value readBlock would have left as the state.
    for (int l = 0; l < count; ++l)
        stages[l]->line.state = v[l];
}
} // namespace shimmer

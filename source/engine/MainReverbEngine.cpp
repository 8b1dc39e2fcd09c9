/*
 * Builds, re-prepares and runs the reverb network, and mutes it when its output grows too loud.
 * The network state sits in one 64-byte-aligned block, while the sample memory of its delay units
 * belongs to a buffer table in the engine, so the units hold only borrowed pointers. create()
 * returns either a complete engine or null. Each process() call first brings the engine to the
 * caller's rate, then runs the network and checks the level of the result.
 */
#include "MainReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Positions in the state's parameter array. MainReverbHolder.cpp sends parameters by the same
// numbers, so both lists must change together.
constexpr int delayIndex = 3;
constexpr int delaySyncIndex = 1;
constexpr int delayNoteIndex = 2;
constexpr int lowCutIndex = 9;
constexpr int highCutIndex = 10;
constexpr int modRateIndex = 11;
constexpr int modDepthIndex = 12;

// One-pole coefficient for one update per 32 samples with a time constant of 300 ms. At 48000 Hz
// there are 1500 updates a second, the argument is -1000 / 450000, and the result is about 0.0022.
float parameterSmoothingFor (float rate) noexcept
{
    const auto argument = -1000.0f / (rate / 32.0f * 300.0f);
    return (float) (1.0 - std::exp ((double) argument));
}
} // namespace

//==============================================================================
void MainReverb::StateDeleter::operator() (MainReverbState* s) const noexcept
{
    // The state was built by placement new in over-aligned memory, so it is destroyed by hand and
    // released with the same alignment; a plain delete would not match.
    s->~MainReverbState();
    ::operator delete (s, std::align_val_t (64));
}

MainReverb::~MainReverb()
{
    // The state outlives this body, so its units drop their pointers before the table frees the
    // lines. The state is null when create() gave up early.
    if (state != nullptr)
        for (auto& unit : state->delayUnits)
            unit.buffer = nullptr;

    for (auto& b : buffers)
        std::free (b.raw);
}

std::unique_ptr<MainReverb> MainReverb::create()
{
    std::unique_ptr<MainReverb> engine (new (std::nothrow) MainReverb());

    if (engine == nullptr)
        return nullptr;

    void* memory = ::operator new (sizeof (MainReverbState), std::align_val_t (64), std::nothrow);

    if (memory == nullptr)
        return nullptr;

    std::memset (memory, 0, sizeof (MainReverbState));
    engine->state.reset (new (memory) MainReverbState());
    // About 3.98, or 12 dB above an RMS of 1.
    engine->guardThreshold = std::pow (10.0f, 0.6f);

    auto& s = *engine->state;

    for (auto& unit : s.delayUnits)
    {
        unit.length = 0;
        unit.mask = 0;
        unit.writeIndex = 0;
        unit.allpassState = 0.0f;
        unit.lastDelay = 100.0f;
        unit.buildCoefficients();
    }

    s.denormalOffset[0] = s.denormalOffset[1] = 1.0e-15f;
    s.lfoPhase = 0;
    s.blockPosition = 0;
    s.depth = s.lfoSine = s.lfoCosine = 0.0f;

    s.buildLfoTables();

    s.sampleRate = 48000.0f;
    s.blockSize = 32.0f;

    // The rate was set directly above, so prepareForSampleRate (48000) would return at once; the
    // first lines have to be allocated here.
    if (! engine->resizeDelayLines (48000))
        return nullptr;

    // Fills every record first, since the loop below reads the default values from them.
    for (int i = 0; i < MainReverbState::numParameters; ++i)
        s.initParameterInfo (i);

    s.parameterSmoothing = parameterSmoothingFor (48000.0f);
    s.lfoSmoothing = 0.001f;

    for (int i = 0; i < MainReverbState::numParameters; ++i)
    {
        const auto& info = s.parameters[i];
        s.setParameterNormalised (i, MainReverbState::valueToNormalised (info, info.defaultValue));
    }

    // Starts both values at their targets, so a new engine does not glide up from zero.
    s.delay = s.delayTarget;
    s.spacing = s.spacingTarget;
    return engine;
}

//==============================================================================
int MainReverb::lineLengthForRate (int rate) noexcept
{
    // The longest read: twice the rate (Delay at 2000 ms) plus the modulation swing
    // on either side, the 33-sample read offset and the block the read spans.
    const auto maxDepth = (int) std::ceil ((double) rate * 500.0 / 48000.0);
    // At 48000 Hz this is 96000 + 1000 + 128 = 97128, which gives a length of 131072. 44100 Hz
    // needs 89248 and gets the same length, so a change between the two keeps the lines.
    const auto longest = 2 * rate + 2 * maxDepth + 128;

    int length = 32768;

    while (length < longest)
        length *= 2;

    return length;
}

float* MainReverb::allocateLine (int numSamples) noexcept
{
    for (auto& b : buffers)
    {
        if (b.raw != nullptr)
            continue;

        // Lines are placed 4096-byte aligned plus a different multiple of 64 bytes
        // each, so the sixteen write positions do not share cache sets.
        const auto bytes = sizeof (float) * ((size_t) numSamples + 1);
        // The spare 8192 bytes cover up to 4095 for the alignment and up to 4032 for the offset.
        auto* raw = std::malloc (bytes + 8192);

        if (raw == nullptr)
            return nullptr;

        // 3008 is 47 * 64, so the offsets run 0, 3008, 1920, 832 and repeat only after 64
        // allocations.
        const auto offset = (size_t) ((numLargeAllocations * 3008) % 4096);
        ++numLargeAllocations;
        const auto aligned = ((reinterpret_cast<uintptr_t> (raw) + 4095) & ~(uintptr_t) 4095) + offset;

        b.raw = raw;
        b.data = reinterpret_cast<float*> (aligned);
        b.bytes = bytes;
        std::memset (b.data, 0, bytes);
        return b.data;
    }

    return nullptr;
}

void MainReverb::freeLine (float* data) noexcept
{
    if (data == nullptr)
        return;

    for (auto& b : buffers)
    {
        // The aligned pointer is not the one malloc returned, so the table is searched for its raw
        // partner. Resetting the entry makes the slot available again.
        if (b.data == data)
        {
            std::free (b.raw);
            b = {};
            return;
        }
    }
}

bool MainReverb::resizeDelayLines (int rate) noexcept
{
    const auto length = lineLengthForRate (rate);
    auto& s = *state;

    // The first unit speaks for all, as their lengths are equal. This return leaves the line
    // contents untouched.
    if (s.delayUnits[0].length == length && s.delayUnits[0].buffer != nullptr)
        return true;

    // Every unit gets its new line or none does: the network relies on equal lengths.
    // The old lines are freed first, so at most one set is held at a time; when the new
    // ones cannot be had the old length is allocated again.
    const auto oldLength = s.delayUnits[0].length;

    for (auto& unit : s.delayUnits)
    {
        freeLine (unit.buffer);
        unit.buffer = nullptr;
    }

    auto allocateAll = [&] (int samples)
    {
        for (auto& unit : s.delayUnits)
        {
            unit.buffer = allocateLine (samples);

            if (unit.buffer == nullptr)
            {
                for (auto& other : s.delayUnits)
                {
                    freeLine (other.buffer);
                    other.buffer = nullptr;
                }

                return false;
            }
        }

        return true;
    };

    auto newLength = length;

    if (! allocateAll (length))
    {
        // During create() there is no old length to go back to. The units then keep null buffers,
        // which process() answers with silence.
        if (oldLength <= 0 || ! allocateAll (oldLength))
        {
            for (auto& unit : s.delayUnits)
                unit.length = unit.mask = unit.writeIndex = 0;

            return false;
        }

        newLength = oldLength;
    }

    for (auto& unit : s.delayUnits)
    {
        unit.length = newLength;
        // The length is a power of two, so the mask has all lower bits set (131072 gives 131071)
        // and wraps an index with a single AND.
        unit.mask = newLength - 1;
        unit.writeIndex = 0;
        unit.allpassState = 0.0f;
    }

    // False also when the old length was restored: the lines are usable, but not of the length
    // asked for.
    return newLength == length;
}

//==============================================================================
void MainReverb::setSampleRate (double rate) noexcept
{
    // Clamping would let NaN through, and converting that to int is undefined. Infinity becomes
    // 48000 too, not the nearest bound.
    if (! std::isfinite (rate))
        rate = 48000.0;

    prepareForSampleRate ((int) std::clamp (rate, (double) minimumRate, (double) maximumRate));
}

void MainReverb::prepareForSampleRate (int rate) noexcept
{
    auto& s = *state;
    const auto r = (float) rate;

    if (r == s.sampleRate)
        return;

    s.sampleRate = r;
    // Cleared here because resizeDelayLines() keeps the old contents when the length stays the
    // same.
    s.clearUnits();
    resizeDelayLines (rate);

    for (auto index : { delayIndex, delaySyncIndex, delayNoteIndex, lowCutIndex,
                        highCutIndex, modRateIndex, modDepthIndex })
        s.applyParameter (index);

    s.parameterSmoothing = parameterSmoothingFor (r);
    s.lfoSmoothing = (float) (1.0 - std::exp ((double) (-1.5707964f / (r * 0.03125f))));
}

void MainReverb::setParameter (int index, float normalised) noexcept
{
    if (index >= 0 && index < MainReverbState::numParameters)
        state->setParameterNormalised (index, normalised);
}

void MainReverb::process (const float* const* inputs, float* const* outputs, int numSamples,
                          double sampleRate, double bpm) noexcept
{
    if (! std::isfinite (sampleRate))
        sampleRate = 48000.0;

    // Costs one comparison while the rate is unchanged. A rate that needs another line length
    // frees and allocates memory inside this call, so setSampleRate() should come beforehand.
    prepareForSampleRate ((int) std::clamp (sampleRate, (double) minimumRate, (double) maximumRate));

    auto& s = *state;

    // Only the sign of the tempo matters: a negative or NaN value leaves the target alone. 2000 ms
    // at 48000 Hz gives 96000 samples.
    if (bpm >= 0.0)
        s.delayTarget = s.delayMs * s.sampleRate / 1000.0f;

    if (numSamples <= 0)
        return;

    if (s.delayUnits[0].buffer == nullptr)
    {
        // No lines (their memory could not be had): the engine stays silent.
        std::fill (outputs[0], outputs[0] + numSamples, 0.0f);
        std::fill (outputs[1], outputs[1] + numSamples, 0.0f);
        return;
    }

    s.processType5 (inputs[0], inputs[1], outputs[0], outputs[1], numSamples);
    applyOutputGuard (outputs, numSamples);
}

void MainReverb::applyOutputGuard (float* const* outputs, int numSamples) noexcept
{
    float sums[2] { 0.0f, 0.0f };

    for (int i = 0; i < numSamples; ++i)
    {
        sums[0] += outputs[0][i] * outputs[0][i];
        sums[1] += outputs[1][i] * outputs[1][i];
    }

    // The mean depends on the call length: a lone sample of 100 among 256 gives 6.25 and trips the
    // guard, one of 50 gives 3.125 and passes.
    const auto rmsLeft = std::sqrt (sums[0] / (float) numSamples);
    const auto rmsRight = std::sqrt (sums[1] / (float) numSamples);

    // A level that is not a number counts as out of range too; the lines and filters
    // are cleared with it, so one bad sample cannot keep the loop poisoned.
    if (rmsLeft <= guardThreshold && rmsRight <= guardThreshold)
        return;

    // Both channels are muted even when only one is over the threshold, since they share the
    // network being cleared.
    std::fill (outputs[0], outputs[0] + numSamples, 0.0f);
    std::fill (outputs[1], outputs[1] + numSamples, 0.0f);
    state->clearUnits();
    ++guardTrips;
}

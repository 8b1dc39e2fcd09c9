// The main reverb's parameter conversions, derived constants and block primitives.
#include "engine/MainReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using State = MainReverbState;

// Indexes into the engine's parameter array, passed both to setParameter and to state.parameters.
// The numbers must match the engine's own order. Being unscoped, the names convert to int where
// they are used.
enum
{
    mixIndex = 0, delayNoteIndex = 2, delayIndex = 3, spacingIndex = 4, feedbackIndex = 6,
    densityIndex = 7, widthIndex = 8, lowCutIndex = 9, highCutIndex = 10, modRateIndex = 11,
    modDepthIndex = 12, typeIndex = 13, reservedIndex = 14
};

/** Sets a parameter by its value, as the engine's own conversion gives it. */
void setValue (MainReverb& engine, int index, float value)
{
    // The entry is passed on because the conversion depends on the parameter's own range and
    // curve. setParameter itself takes the normalised figure, so a test can say 60 and still go
    // through the same path as a normalised setting.
    const auto& info = engine.getState().parameters[index];
    engine.setParameter (index, State::valueToNormalised (info, value));
}

// One row of the constants table: a reading taken from a newly created engine and the figure it
// must give. The reading may first set a parameter or the sample rate, so a row can cover a
// default or a derived value in the same form.
struct ConstantCase
{
    const char* what;
    // Returns double so that integer state, such as line lengths and the LFO step, and float state
    // go through one comparison.
    std::function<double (MainReverb&)> measure;
    double expected;
    // A relative tolerance shrinks to almost nothing for a figure near zero. The expected -4.4e-8
    // would allow only 4.4e-14 by itself, so those rows add 1e-9.
    double absoluteTolerance; // added to the relative 1e-6
};

const std::vector<ConstantCase>& constantCases()
{
    // Built once, on the first call. Allpass entry k is (256 - k) / (256 + k), held to at most
    // 0.99: entry 1 would be 255 / 257 = 0.992 and becomes 0.99, while entry 2 keeps 254 / 258.
    // The LFO step is a share of a 32-bit phase for 32 samples: 5.1237974 × 32 / 48000 × 2^32 is
    // about 14671028. After a change to 44.1 kHz the delay target moves at once but the current
    // delay stays at 14400, since it glides there.
    static const std::vector<ConstantCase> cases {
        { "guard threshold", [] (MainReverb& e) { return e.getGuardThreshold(); }, 3.9810717, 0 },
        { "fresh sample rate", [] (MainReverb& e) { return e.getState().sampleRate; }, 48000, 0 },
        { "fresh line length", [] (MainReverb& e) { return e.getState().delayUnits[7].length; }, 131072, 0 },
        { "fresh delay target", [] (MainReverb& e) { return e.getState().delayTarget; }, 14400, 0 },
        { "fresh delay", [] (MainReverb& e) { return e.getState().delay; }, 14400, 0 },
        { "fresh spacing", [] (MainReverb& e) { return e.getState().spacing; }, 1, 0 },
        { "fresh lfo smoothing", [] (MainReverb& e) { return e.getState().lfoSmoothing; }, 0.001, 0 },
        { "fresh parameter smoothing", [] (MainReverb& e) { return e.getState().parameterSmoothing; }, 0.0022197549, 0 },
        { "fresh type", [] (MainReverb& e) { return e.getState().type; }, 0, 0 },
        { "default ModRate normalised", [] (MainReverb& e) { return e.getState().parameters[modRateIndex].normalised; }, 0.27383411, 0 },
        { "default ModRate", [] (MainReverb& e) { return e.getState().parameters[modRateIndex].value; }, 0.5, 0 },
        { "ModRate skew", [] (MainReverb& e) { return e.getState().parameters[modRateIndex].skew; }, 0.42960563, 0 },
        { "default DelayNote normalised", [] (MainReverb& e) { return e.getState().parameters[delayNoteIndex].normalised; }, 2.0 / 7.0, 0 },
        { "default Type normalised", [] (MainReverb& e) { return e.getState().parameters[typeIndex].normalised; }, 1.0 / 24.0, 0 },
        { "Type 0.27083334", [] (MainReverb& e) { e.setParameter (typeIndex, 0.27083334f); return e.getState().parameters[typeIndex].value; }, 6.5, 0 },
        { "Type variant", [] (MainReverb& e) { e.setParameter (typeIndex, 0.27083334f); return e.getState().type; }, 5, 0 },
        { "ModRate at 0.75", [] (MainReverb& e) { e.setParameter (modRateIndex, 0.75f); return e.getState().parameters[modRateIndex].value; }, 5.1237974, 0 },
        { "LFO step at 5.12 Hz", [] (MainReverb& e) { e.setParameter (modRateIndex, 0.75f); return e.getState().lfoIncrement; }, 14671028, 4 },
        { "Delay at 0.25", [] (MainReverb& e) { e.setParameter (delayIndex, 0.25f); return e.getState().delayMs; }, 150, 0 },
        { "Delay at 0.5", [] (MainReverb& e) { e.setParameter (delayIndex, 0.5f); return e.getState().delayMs; }, 300, 0 },
        { "Delay at 0.76", [] (MainReverb& e) { e.setParameter (delayIndex, 0.76f); return e.getState().delayMs; }, 600, 0 },
        { "Delay at 0.94", [] (MainReverb& e) { e.setParameter (delayIndex, 0.94f); return e.getState().delayMs; }, 1500, 0 },
        { "Delay at 1", [] (MainReverb& e) { e.setParameter (delayIndex, 1.0f); return e.getState().delayMs; }, 2000, 0 },
        { "Delay target at 2000 ms", [] (MainReverb& e) { e.setParameter (delayIndex, 1.0f); return e.getState().delayTarget; }, 96000, 0 },
        { "Spacing 60", [] (MainReverb& e) { setValue (e, spacingIndex, 60); return e.getState().spacingTarget; }, 0.92363465, 0 },
        { "Spacing 0", [] (MainReverb& e) { setValue (e, spacingIndex, 0); return e.getState().spacingTarget; }, 1, 0 },
        { "Density 50 sine", [] (MainReverb& e) { setValue (e, densityIndex, 50); return e.getState().rotations[3].sinTheta; }, 0.38268343, 0 },
        { "Density 50 cosine", [] (MainReverb& e) { setValue (e, densityIndex, 50); return e.getState().rotations[7].cosTheta; }, 0.92387953, 0 },
        { "Density 50 minus sine", [] (MainReverb& e) { setValue (e, densityIndex, 50); return e.getState().rotations[0].negSinTheta; }, -0.38268343, 0 },
        { "Density 0 sine", [] (MainReverb& e) { return e.getState().rotations[1].sinTheta; }, 0, 0 },
        { "Feedback 100", [] (MainReverb& e) { setValue (e, feedbackIndex, 100); return e.getState().feedbackGain; }, 0.9100001, 0 },
        { "Feedback 99.9", [] (MainReverb& e) { setValue (e, feedbackIndex, 99.9f); return e.getState().feedbackGain; }, 0.9090901, 0 },
        { "Feedback 40", [] (MainReverb& e) { setValue (e, feedbackIndex, 40); return e.getState().feedbackGain; }, 0.3640001, 0 },
        { "Width +100 direct", [] (MainReverb& e) { setValue (e, widthIndex, 100); return e.getState().widthDirect; }, 1, 0 },
        { "Width +100 cross", [] (MainReverb& e) { setValue (e, widthIndex, 100); return e.getState().widthCross; }, -4.4e-8, 1e-9 },
        { "Mix 100 wet", [] (MainReverb& e) { setValue (e, mixIndex, 100); return e.getState().wetGain; }, 1, 0 },
        { "Mix 100 dry", [] (MainReverb& e) { setValue (e, mixIndex, 100); return e.getState().dryGain; }, -4.4e-8, 1e-9 },
        { "Mix 50 dry", [] (MainReverb& e) { return e.getState().dryGain; }, 0.70710677, 0 },
        { "Low Cut 10 Hz", [] (MainReverb& e) { return e.getState().lowCutFilters[1].a; }, -0.99869186, 0 },
        { "Low Cut feeds through", [] (MainReverb& e) { return e.getState().lowCutFilters[0].c; }, -1, 0 },
        { "High Cut 20000 Hz", [] (MainReverb& e) { return e.getState().highCutCoefficient; }, 0.92705095, 0 },
        { "ModDepth 50 at 48 kHz", [] (MainReverb& e) { return e.getState().depthTarget; }, 125, 0 },
        { "ModDepth 50 at 96 kHz", [] (MainReverb& e) { e.setSampleRate (96000.0); return e.getState().depthTarget; }, 250, 0 },
        { "44.1 kHz delay target", [] (MainReverb& e) { e.setSampleRate (44100.0); return e.getState().delayTarget; }, 13230, 0 },
        { "44.1 kHz parameter smoothing", [] (MainReverb& e) { e.setSampleRate (44100.0); return e.getState().parameterSmoothing; }, 0.0024158, 2e-7 },
        { "44.1 kHz lfo smoothing", [] (MainReverb& e) { e.setSampleRate (44100.0); return e.getState().lfoSmoothing; }, 0.0011392, 1e-7 },
        { "44.1 kHz delay glides", [] (MainReverb& e) { e.setSampleRate (44100.0); return e.getState().delay; }, 14400, 0 },
        { "44.1 kHz keeps the line length", [] (MainReverb& e) { e.setSampleRate (44100.7); return e.getState().delayUnits[0].length; }, 131072, 0 },
        { "44100.7 Hz truncates", [] (MainReverb& e) { e.setSampleRate (44100.7); return e.getState().sampleRate; }, 44100, 0 },
        { "96 kHz line length", [] (MainReverb& e) { e.setSampleRate (96000.0); return e.getState().delayUnits[15].length; }, 262144, 0 },
        { "96 kHz restarts the write", [] (MainReverb& e) { e.setSampleRate (96000.0); return e.getState().delayUnits[3].writeIndex; }, 0, 0 },
        { "allpass coefficient 0", [] (MainReverb& e) { return e.getState().delayUnits[0].allpassCoefficients[0]; }, 0.99, 0 },
        { "allpass coefficient 1", [] (MainReverb& e) { return e.getState().delayUnits[0].allpassCoefficients[1]; }, 0.99, 0 },
        { "allpass coefficient 2", [] (MainReverb& e) { return e.getState().delayUnits[0].allpassCoefficients[2]; }, 254.0 / 258.0, 1e-7 },
        { "allpass coefficient 128", [] (MainReverb& e) { return e.getState().delayUnits[0].allpassCoefficients[128]; }, 1.0 / 3.0, 1e-7 },
        { "allpass coefficient 255", [] (MainReverb& e) { return e.getState().delayUnits[0].allpassCoefficients[255]; }, 1.0 / 511.0, 1e-9 },
        { "LFO table quarter", [] (MainReverb& e) { return e.getState().lfoSineTable[64]; }, 1, 0 },
        { "LFO phase offset 3", [] (MainReverb& e) { return e.getState().lfoPhaseSin[3]; }, 0.70710677, 0 },
    };
    return cases;
}

TEST (MainReverbState, DerivedConstantsMatchTheirFigures)
{
    for (const auto& c : constantCases())
    {
        // Each row gets its own engine, because a measurement may leave parameters or the sample
        // rate changed. Sharing one would make the default rows depend on the order of the table.
        auto engine = MainReverb::create();
        ASSERT_NE (engine, nullptr);
        const auto measured = c.measure (*engine);
        // For the 14400-sample delay this allows 0.0144 either way; for an expected 0 with no
        // absolute part it demands an exact match.
        EXPECT_NEAR (measured, c.expected, std::abs (c.expected) * 1e-6 + c.absoluteTolerance) << c.what;
    }
}

TEST (MainReverbState, ConversionsRoundTripAndUseTheirKinds)
{
    auto engine = MainReverb::create();
    ASSERT_NE (engine, nullptr);
    // A copy, so the conversions below write to this record and the engine keeps its settings.
    auto info = engine->getState().parameters[delayIndex];

    // Delay is not one straight line. The lower half covers 0 to 300 ms, so 0.25 gives 150, while
    // near the top 0.06 of travel, from 0.82 to 0.88, adds another 300 ms. The pairs sample
    // several of these stretches.
    for (auto [normalised, ms] : std::vector<std::pair<float, float>> { { 0.0f, 0.0f }, { 0.25f, 150.0f }, { 0.5f, 300.0f },
                                                                        { 0.82f, 900.0f }, { 0.88f, 1200.0f }, { 0.97f, 1750.0f } })
    {
        info.normalised = normalised;
        State::normalisedToValue (info);
        EXPECT_NEAR (info.value, ms, 1e-3f) << normalised;
        // The inverse is given the listed milliseconds and not the value just computed, so an
        // error in one direction cannot cancel an error in the other.
        EXPECT_NEAR (State::valueToNormalised (info, ms), normalised, 1e-6f) << ms;
    }

    // A stepped value is not rounded; a skewed one inverts through the power.
    auto type = engine->getState().parameters[typeIndex];
    // 0.3 × 24 = 7.2, which falls between two steps and would show any rounding.
    type.normalised = 0.3f;
    State::normalisedToValue (type);
    EXPECT_FLOAT_EQ (type.value, 7.2f);

    auto highCut = engine->getState().parameters[highCutIndex];
    highCut.normalised = 0.4f;
    State::normalisedToValue (highCut);
    EXPECT_NEAR (highCut.value, 8120.0f, 0.01f);
    EXPECT_NEAR (State::valueToNormalised (highCut, highCut.value), 0.4f, 1e-6f);
}

TEST (MainReverbState, SameValueTwiceAppliesOnceAndReservedChangesNothing)
{
    auto engine = MainReverb::create();
    ASSERT_NE (engine, nullptr);
    // A reference to the live state, so the test can plant a sample in a line and later see what a
    // parameter change did to it.
    auto& state = engine->getStateForTesting();

    // This first change clears the lines, so the marker must be planted after it.
    engine->setParameter (typeIndex, 0.27083334f);
    state.delayUnits[4].buffer[100] = 0.5f;

    // Type clears the lines when applied: a repeat of the same value must not.
    engine->setParameter (typeIndex, 0.27083334f);
    EXPECT_EQ (state.delayUnits[4].buffer[100], 0.5f);

    // 0.3 converts to 7.2, which differs from the stored 6.5, so Type is applied again and the
    // marker goes.
    engine->setParameter (typeIndex, 0.3f);
    EXPECT_EQ (state.delayUnits[4].buffer[100], 0.0f);

    // Reserved values are only stored.
    const auto before = state.feedbackGain;
    // The feedback gain stands in here for the derived values: it must be the same before and
    // after.
    engine->setParameter (reservedIndex, 0.7f);
    EXPECT_FLOAT_EQ (state.parameters[reservedIndex].value, 0.7f);
    EXPECT_EQ (state.feedbackGain, before);
}

//==============================================================================
/** A unit with its own line, for the primitives. */
struct TestUnit
{
    // The length must be a power of two, because the mask is length - 1: 256 gives 255, and index
    // & 255 then wraps negative indexes too. The line has one more element than the length, for
    // the copy of element 0 kept after the end.
    explicit TestUnit (int length)
        : line ((size_t) length + 1, 0.0f)
    {
        // The unit only points into the vector. Copying a TestUnit or resizing its line would
        // leave the pointer aimed at the old storage, so the tests build one in place and keep its
        // size.
        unit.buffer = line.data();
        unit.length = length;
        unit.mask = length - 1;
        // Fills the coefficient table that the fractional reads and the expected values both draw
        // on.
        unit.buildCoefficients();
    }

    std::vector<float> line;
    State::DelayUnit unit;
};

/** The read as the allpass recursion over explicit delays, sample by sample. */
std::vector<float> referenceRead (const State::DelayUnit& unit, const std::vector<int>& whole,
                                  const std::vector<float>& eta, float y)
{
    std::vector<float> out;

    for (int i = 0; i < 32; ++i)
    {
        // Writing runs towards lower indexes, so older samples lie higher and a delay is added.
        // With the write index at 512 and a delay of 40, sample 0 reads 552 and sample 1 reads
        // 551.
        const auto p = (((unit.writeIndex - i) & unit.mask) + whole[(size_t) i]) & unit.mask;
        // The older neighbour is found by masking, so the reference does not depend on the copy
        // after the end.
        const auto q = (p + 1) & unit.mask;
        // Each output feeds the next one, starting from the state the caller hands in. The tests
        // compare floats for equality, so the order of these operations matters: an algebraically
        // equal form could round differently.
        y = (unit.buffer[p] - y) * eta[(size_t) i] + unit.buffer[q];
        out.push_back (y);
    }

    return out;
}

TEST (MainReverbPrimitives, WriteStoresAtDecreasingIndexesAcrossTheWrap)
{
    TestUnit t (256);
    float block[32];

    // Values 1 to 32 are distinct and never zero, so a misplaced sample is seen and untouched
    // elements can be counted.
    for (int i = 0; i < 32; ++i)
        block[i] = (float) (i + 1);

    // Starting at 0 wraps after one sample, and 10 wraps after eleven. 31 ends exactly on element
    // 0, 32 stops at element 1, and 255 begins on the last element.
    for (auto start : { 0, 10, 31, 32, 255 })
    {
        std::fill (t.line.begin(), t.line.end(), 0.0f);
        t.unit.writeIndex = start;
        State::writeDelayBlock (t.unit, block);

        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (t.line[(size_t) ((start - i) & 255)], (float) (i + 1)) << start << " " << i;

        // Exactly 32 elements may have changed. The range stops at 256 so that the copy after the
        // end is not counted.
        EXPECT_EQ (std::count (t.line.begin(), t.line.begin() + 256, 0.0f), 256 - 32);
        // A read that starts on element 255 needs element 0 as its neighbour, and finds the same
        // value at 256.
        EXPECT_EQ (t.line[256], t.line[0]) << "the copy after the end";
    }
}

TEST (MainReverbPrimitives, TapReadsFollowTheAllpassAndTheRamp)
{
    TestUnit t (1024);
    // A fixed seed repeats the same noise on every run, so a failure can be reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (auto& x : t.line)
        x = noise (random);

    // Mid-line, so the reads below stay between elements 521 and 614 and never reach the wrap,
    // which matters because the noise fill gave the extra element its own value.
    t.unit.writeIndex = 512;
    const auto& c = t.unit.allpassCoefficients;

    // A whole-numbered delay reads through the 0.99 coefficient, not as a copy.
    {
        // Starting from the delay that is then requested makes the ramp flat, so all 32 samples
        // use the same delay.
        t.unit.lastDelay = 40.0f;
        t.unit.allpassState = 0.0f;
        const auto expected = referenceRead (t.unit, std::vector<int> (32, 40), std::vector<float> (32, 0.99f), 0.0f);
        float out[32];
        // The last argument, 0.03125, is 1 / 32: the share of the delay change made at each
        // sample.
        State::readTap (t.unit, out, 40.0f, 1.0f, 0.03125f);

        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (out[i], expected[(size_t) i]) << i;

        // The first output worked by hand: with a state of zero the recursion leaves only the two
        // line samples.
        EXPECT_EQ (out[0], 0.99f * t.line[512 + 40] + t.line[512 + 41]);
        EXPECT_EQ (t.unit.allpassState, out[31]);
    }

    // Half a sample: the coefficient of entry 128; and the gain scales the output only.
    {
        t.unit.lastDelay = 40.5f;
        // Saved before the read, which overwrites the state. It is the last output of the previous
        // read, so this also checks that the recursion carries on between blocks.
        const auto y0 = t.unit.allpassState;
        const auto expected = referenceRead (t.unit, std::vector<int> (32, 40), std::vector<float> (32, c[128]), y0);
        float out[32];
        State::readTap (t.unit, out, 40.5f, 0.5f, 0.03125f);

        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (out[i], expected[(size_t) i] * 0.5f) << i;

        // The state keeps the unscaled output. If the gain entered it, a gain change would alter
        // the recursion of later blocks.
        EXPECT_EQ (t.unit.allpassState, expected[31]);
    }

    // From 100 to 132: delays 101, 102, ..., 132, and the read ends on 132.
    {
        // (132 - 100) / 32 is a step of 1, added before each sample is read, so the first delay is
        // 101. The delay grows as fast as the index falls, so every sample reads elements 613 and
        // 614.
        t.unit.lastDelay = 100.0f;
        const auto y0 = t.unit.allpassState;
        std::vector<int> whole;

        for (int i = 0; i < 32; ++i)
            whole.push_back (101 + i);

        const auto expected = referenceRead (t.unit, whole, std::vector<float> (32, 0.99f), y0);
        float out[32];
        State::readTap (t.unit, out, 132.0f, 1.0f, 0.03125f);

        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (out[i], expected[(size_t) i]) << i;

        // The target becomes the start of the next ramp, so consecutive blocks join without a
        // jump.
        EXPECT_EQ (t.unit.lastDelay, 132.0f);
    }
}

// Both paths of the batched reads (eight units per vector where the processor has
// AVX2, four otherwise) give exactly what the single reads give, in order.
TEST (MainReverbPrimitives, BatchedReadsEqualSingleReadsInOrder)
{
    for (const bool wide : { true, false })
    {
        if (wide && ! State::wideVectorsAvailable())
            continue;

        // The switch is static and so applies to both engines, not just to one. It is set before
        // either is created.
        State::setWideVectors (wide);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // A delay of at least 32 samples reaches behind the block at the write index, and 4000
        // stays far inside the line.
        std::uniform_real_distribution<float> delays (32.0f, 4000.0f);

        auto engine = MainReverb::create();
        ASSERT_NE (engine, nullptr);
        // Two engines hold identical lines and states. One is read only through the batch and the
        // other only unit by unit, so a difference comes from the read path.
        auto& batched = engine->getStateForTesting();
        auto twin = MainReverb::create();
        auto& single = twin->getStateForTesting();

        for (int u = 0; u < State::numUnits; ++u)
        {
            // Noise on every seventh sample, with the same draw stored in both engines.
            for (int i = 0; i < batched.delayUnits[u].length; i += 7)
                batched.delayUnits[u].buffer[i] = single.delayUnits[u].buffer[i] = noise (random);

            auto& line = batched.delayUnits[u];
            // The samples above were stored directly, not through writeDelayBlock, so the copy of
            // element 0 has to be made by hand.
            line.buffer[line.length] = single.delayUnits[u].buffer[line.length] = line.buffer[0];
            batched.delayUnits[u].allpassState = single.delayUnits[u].allpassState = noise (random);
            batched.delayUnits[u].lastDelay = single.delayUnits[u].lastDelay = delays (random);
        }

        for (int round = 0; round < 50; ++round)
        {
            float newDelays[State::numUnits];

            // In rounds 4, 9, 14 and so on every unit goes to the same short delay; in the others
            // each has its own. The ramps therefore run both up and down, with steps that differ
            // between units.
            for (auto& d : newDelays)
                d = round % 5 == 4 ? 33.0f : delays (random);

            alignas (16) State::Block viaBatch[State::numUnits];
            batched.readAllTaps (newDelays, viaBatch);

            for (int u = 0; u < State::numUnits; ++u)
            {
                float viaSingle[32];
                State::readTap (single.delayUnits[u], viaSingle, newDelays[u], 1.0f, 0.03125f);

                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ (viaBatch[u][i], viaSingle[i])
                        << (wide ? "eight" : "four") << " lanes, round " << round << " unit " << u << " sample " << i;

                // State and delay are compared as well as output, since both feed the next round.
                ASSERT_EQ (batched.delayUnits[u].allpassState, single.delayUnits[u].allpassState);
                ASSERT_EQ (batched.delayUnits[u].lastDelay, single.delayUnits[u].lastDelay);
            }

            for (int u = 0; u < State::numUnits; ++u)
            {
                auto& a = batched.delayUnits[u];
                auto& b = single.delayUnits[u];
                // Steps back one block as a write would, but keeps the old contents. From 0 this
                // gives 131040 on a line of 131072, so later reads run across the end.
                a.writeIndex = b.writeIndex = (a.writeIndex - 32) & a.mask;
            }
        }
    }

    // Put back because the setting outlives this test and would otherwise leave later ones on four
    // lanes.
    State::setWideVectors (true);
}

TEST (MainReverbPrimitives, FiltersSettleCopyHoldAndRunInPlace)
{
    float constant[32], alternating[32], out[32];

    for (int i = 0; i < 32; ++i)
    {
        constant[i] = 1.0f;
        alternating[i] = (i % 2) == 0 ? 1.0f : -1.0f;
    }

    // The low cut: a constant input dies away; the highest frequency passes at unity.
    FirstOrderFilter highPass { -0.99869f, 1.0f, -1.0f, 0.0f };

    // 400 blocks are 12800 samples. What remains shrinks by about 0.99869 per sample, so it is far
    // below the tolerance by then.
    for (int b = 0; b < 400; ++b)
        State::highPassBlock (highPass, constant, out);

    EXPECT_NEAR (out[31], 0.0f, 1e-3f);

    // Drops what the constant input left behind, so the second measurement starts from rest.
    highPass.state = 0.0f;

    for (int b = 0; b < 10; ++b)
        State::highPassBlock (highPass, alternating, out);

    // The magnitude is taken because the input is -1 at sample 31.
    EXPECT_NEAR (std::abs (out[31]), 1.0f, 2e-3f);

    State::OnePoleLowPass lowPass { 0.25f };
    // A coefficient of 1 must return the input exactly, whatever the state held.
    State::lowPassBlock (lowPass, 1.0f, alternating, out);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (out[i], alternating[i]);

    // The previous call moved the state, so it is set again. A coefficient of 0 then ignores the
    // input and repeats the state.
    lowPass.state = 0.25f;
    State::lowPassBlock (lowPass, 0.0f, alternating, out);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (out[i], 0.25f);

    // In place gives what separate blocks give.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float input[32], separate[32], inPlace[32];

    for (auto& x : input)
        x = noise (random);

    // Non-zero starting states bring the filter memory into the comparison, and copying them gives
    // both paths the same start.
    FirstOrderFilter h1 { -0.9f, 1.0f, -1.0f, 0.1f }, h2 = h1;
    State::OnePoleLowPass l1 { 0.3f }, l2 = l1;
    std::copy (input, input + 32, inPlace);

    State::highPassBlock (h1, input, separate);
    State::lowPassBlock (l1, 0.4f, separate, separate);
    State::highPassBlock (h2, inPlace, inPlace);
    State::lowPassBlock (l2, 0.4f, inPlace, inPlace);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (separate[i], inPlace[i]);

    // Equal outputs are not enough: the states must match too, or the next block would differ.
    EXPECT_EQ (h1.state, h2.state);
    EXPECT_EQ (l1.state, l2.state);
}
} // namespace

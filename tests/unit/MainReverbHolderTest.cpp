// The main reverb holder: its first batch, what the user's controls become in the
// engine, sending only changes, and preparing again.
#include "engine/MainReverbHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
enum
{
    mixIndex = 0, delayIndex = 3, spacingIndex = 4, feedbackIndex = 6, densityIndex = 7,
    widthIndex = 8, lowCutIndex = 9, highCutIndex = 10, modRateIndex = 11, modDepthIndex = 12,
    typeIndex = 13
};

float valueOf (const MainReverbHolder& holder, int index)
{
    return holder.getEngine()->getState().parameters[index].value;
}

CoreParams params (float size, float drift, float tone, float feedback, bool infinite)
{
    CoreParams p;
    p.size = size;
    p.drift = drift;
    p.tone = tone;
    p.feedback = feedback;
    p.infinite = infinite;
    return p;
}

TEST (MainReverbHolder, FirstPrepareConfiguresTheEngineAndRunsOneSilentBlock)
{
    MainReverbHolder holder;
    EXPECT_EQ (holder.getEngine(), nullptr);

    holder.prepare (44100.0, 100);
    ASSERT_NE (holder.getEngine(), nullptr);
    const auto& s = holder.getEngine()->getState();

    EXPECT_EQ (s.type, 5);
    EXPECT_EQ (s.sampleRate, 44100.0f);

    struct Expected { int index; float value; };

    for (auto e : { Expected { mixIndex, 100.0f }, Expected { spacingIndex, 60.0f }, Expected { densityIndex, 50.0f },
                    Expected { widthIndex, 100.0f }, Expected { lowCutIndex, 10.0f }, Expected { modRateIndex, 5.1237974f },
                    Expected { delayIndex, 300.0f }, Expected { feedbackIndex, 40.0f }, Expected { modDepthIndex, 50.0f },
                    Expected { highCutIndex, 8120.0f } })
        EXPECT_NEAR (valueOf (holder, e.index), e.value, std::abs (e.value) * 1e-6f + 1e-4f) << e.index;

    // One silent block of the prepared size: 100 samples = three steps and four over.
    EXPECT_EQ (s.blockPosition, 4);
    EXPECT_EQ (s.delayUnits[0].writeIndex, s.delayUnits[0].length - 3 * 32);

    // Already at 48 kHz, the engine is not re-prepared, but the block still runs; a
    // block size of 0 runs one sample.
    MainReverbHolder at48;
    at48.prepare (48000.0, 0);
    EXPECT_EQ (at48.getEngine()->getState().blockPosition, 1);
}

TEST (MainReverbHolder, ControlsBecomeEngineValues)
{
    struct Case
    {
        CoreParams p;
        float delayMs, feedback, modDepth, highCut;
    };

    const Case cases[] {
        { params (0.0f, 0.5f, 0.0f, 0.5f, false), 150.0f, 50.0f, 50.0f, 1190.0f },
        { params (0.5f, 0.0f, 0.5f, 0.995f, false), 300.0f, 99.5f, 0.0f, 8120.0f },
        { params (0.76f, 1.0f, 1.0f, 0.2f, false), 600.0f, 20.0f, 100.0f, 20000.0f },
        { params (1.0f, 0.5f, 0.5f, 0.4f, true), 2000.0f, 100.0f, 0.0f, 20000.0f },
        { params (-0.2f, -1.0f, 1.7f, 1.5f, false), 150.0f, 99.9f, 0.0f, 20000.0f },
        { params (0.5f, 2.0f, -3.0f, -1.0f, false), 300.0f, 0.0f, 100.0f, 1190.0f },
    };

    for (const auto& c : cases)
    {
        MainReverbHolder holder;
        holder.prepare (48000.0, 512);
        holder.setParams (c.p);
        EXPECT_NEAR (valueOf (holder, delayIndex), c.delayMs, 1e-3f) << c.p.size;
        EXPECT_NEAR (valueOf (holder, feedbackIndex), c.feedback, 1e-3f) << c.p.feedback;
        EXPECT_NEAR (valueOf (holder, modDepthIndex), c.modDepth, 1e-4f) << c.p.drift;
        EXPECT_NEAR (valueOf (holder, highCutIndex), c.highCut, 0.05f) << c.p.tone;
    }

    // Freeze gives the engine's largest loop gain.
    MainReverbHolder frozen;
    frozen.prepare (48000.0, 512);
    frozen.setParams (params (0.5f, 0.5f, 0.5f, 0.9f, true));
    EXPECT_FLOAT_EQ (frozen.getEngine()->getState().feedbackGain, 0.9100001f);
    EXPECT_EQ (frozen.getEngine()->getState().depthTarget, 0.0f);
}

TEST (MainReverbHolder, SendsOnlyChangesAndKeepsLastValuesForBadInput)
{
    MainReverbHolder holder;
    holder.prepare (48000.0, 512);
    auto p = params (0.3f, 0.5f, 0.5f, 0.6f, false);
    holder.setParams (p);

    // A value in a line survives repeated identical blocks and re-prepares at the same
    // rate; sending Type again would have cleared it.
    auto& s = holder.getEngineForTesting()->getStateForTesting();
    s.delayUnits[5].buffer[1000] = 0.25f;
    holder.setParams (p);
    holder.prepare (48000.0, 512);
    EXPECT_EQ (s.delayUnits[5].buffer[1000], 0.25f);

    // Switching freeze on and off again restores the user's values.
    holder.setParams (params (0.3f, 0.5f, 0.5f, 0.6f, true));
    EXPECT_EQ (valueOf (holder, feedbackIndex), 100.0f);
    holder.setParams (p);
    EXPECT_NEAR (valueOf (holder, feedbackIndex), 60.0f, 1e-4f);
    EXPECT_NEAR (valueOf (holder, modDepthIndex), 50.0f, 1e-4f);
    EXPECT_NEAR (valueOf (holder, highCutIndex), 8120.0f, 0.05f);

    // NaN in the record is never sent: the engine keeps what it had.
    holder.setParams (params (0.3f, std::nanf (""), 0.5f, std::nanf (""), false));
    EXPECT_NEAR (valueOf (holder, feedbackIndex), 60.0f, 1e-4f);
    EXPECT_NEAR (valueOf (holder, modDepthIndex), 50.0f, 1e-4f);

    // A new rate clears the lines.
    holder.prepare (96000.0, 512);
    EXPECT_EQ (s.delayUnits[5].length, 262144);
    EXPECT_EQ (s.delayUnits[5].buffer[1000], 0.0f);
}

TEST (MainReverbHolder, ProcessesInPlaceAndIsSilentWithoutAnEngine)
{
    MainReverbHolder unprepared;
    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    unprepared.process (l.data(), r.data(), 64);
    EXPECT_EQ (l, std::vector<float> (64, 0.0f));

    // Prepared: wet only, so the first samples after an input step are silent (the
    // block delay), never the dry input.
    MainReverbHolder holder;
    holder.prepare (48000.0, 64);
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    holder.process (l.data(), r.data(), 64);
    EXPECT_LT (std::abs (l[0]), 1e-6f);
    EXPECT_LT (std::abs (r[63]), 1e-6f);
}
} // namespace

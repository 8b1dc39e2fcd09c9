// Decay time, pre-delay, tail length and the engines' settings derived from a
// parameter record.
#include "engine/EngineTiming.h"
#include "engine/MainReverbHolder.h"
#include "parameters/ParameterMappings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Only these five fields are set. Shimmer, drift, tone and the rest keep the defaults of
// EngineParameters, so a test that needs another value assigns it afterwards.
EngineParameters record (float size, float decay, bool freeze, bool sync, double bpm)
{
    EngineParameters p;
    p.size = size;
    p.decay = decay;
    p.freeze = freeze;
    p.sync = sync;
    p.bpm = bpm;
    return p;
}
} // namespace

TEST (ReverbEngineTiming, PreDelayIsASixteenthNoteOfTheClampedTempo)
{
    // A sixteenth lasts 60000 / bpm / 4 ms, so 120 bpm gives 125 ms. Tempos of 10 and 1.5 both
    // give 750 ms, the value for 20 bpm, and 2000 is held at 999. Tempos of 1 or below and NaN
    // give the 120 bpm result instead of the lower limit.
    struct Case { bool sync; double bpm; double ms; };
    for (const auto& c : { Case { false, 120.0, 0.0 }, Case { true, 120.0, 125.0 }, Case { true, 300.0, 50.0 },
                           Case { true, 10.0, 750.0 }, Case { true, 1.5, 750.0 }, Case { true, 1.0, 125.0 },
                           Case { true, 0.0, 125.0 }, Case { true, -60.0, 125.0 }, Case { true, 2000.0, 60000.0 / 999.0 / 4.0 },
                           Case { true, std::numeric_limits<double>::quiet_NaN(), 125.0 } })
        EXPECT_NEAR (preDelayMs (record (0.5f, 0.4f, false, c.sync, c.bpm)), c.ms, 1.0e-9) << c.bpm;
}

TEST (ReverbEngineTiming, TailIsSixtySecondsWhileInfiniteElsePreDelayPlusRingOut)
{
    // Freeze, full decay and a decay of 0.9995 each count as infinite. The third case also has
    // sync on, and its 125 ms pre-delay must not push the result past 60.
    EXPECT_DOUBLE_EQ (tailSeconds (record (0.5f, 0.4f, true, false, 120.0)), 60.0);
    EXPECT_DOUBLE_EQ (tailSeconds (record (0.5f, 1.0f, false, false, 120.0)), 60.0);
    EXPECT_DOUBLE_EQ (tailSeconds (record (0.5f, 0.9995f, false, true, 120.0)), 60.0);
    EXPECT_LT (tailSeconds (record (0.5f, 0.3f, false, false, 120.0)), 60.0);

    // Without shimmer: the pre-delay plus the main reverb's transit and decay.
    for (const auto size : { 0.0f, 0.5f, 0.75f, 1.0f })
        for (const auto decay : { 0.0f, 0.4f, 0.9f })
        {
            const auto plain = record (size, decay, false, false, 120.0);
            const auto feedback = mfrv::feedbackForDecayTime (size, mfrv::decayToSeconds (decay));
            const auto tail = tailSeconds (plain);
            // Sync is off in this record, so no pre-delay enters and the tail must equal the
            // ring-out itself, held between 1 and 60 s.
            EXPECT_NEAR (tail, std::clamp (MainReverbHolder::ringOutSeconds (size, feedback), 1.0, 60.0), 1.0e-9)
                << size << " " << decay;
            EXPECT_GE (tail, std::min (60.0, effectiveDecaySeconds (plain) + MainReverbHolder::transitSeconds (size)));
            // The 60 s cap applies after the pre-delay is added: a tail of 59.95 s becomes 60, not
            // 60.075.
            EXPECT_NEAR (tailSeconds (record (size, decay, false, true, 120.0)), std::min (60.0, tail + 0.125), 1.0e-9);
        }

    // Larger rooms take longer to ring out.
    auto previous = 0.0;
    for (const auto size : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // The comparison is strict, so two sizes that both landed on the 1 s floor or the 60 s cap
        // would fail.
        const auto tail = tailSeconds (record (size, 0.0f, false, false, 120.0));
        EXPECT_GT (tail, previous) << size;
        previous = tail;
    }

    // The shimmer layer can only lengthen the tail, and only once it is audible.
    for (const auto size : { 0.0f, 0.5f, 1.0f })
        for (const auto decay : { 0.0f, 0.5f, 0.95f })
        {
            auto p = record (size, decay, false, false, 120.0);
            const auto without = tailSeconds (p);
            p.shimmer = 1.0f;
            EXPECT_GE (tailSeconds (p), without);
            EXPECT_LE (tailSeconds (p), 60.0);
            // An amount of 0.0001 counts as inaudible and NaN as off: both must give exactly the
            // tail without shimmer, not merely a close one.
            p.shimmer = 1.0e-4f;
            EXPECT_EQ (tailSeconds (p), without);
            p.shimmer = std::numeric_limits<float>::quiet_NaN();
            EXPECT_EQ (tailSeconds (p), without);
        }

    // The decay text still shows the decay the engine produces: about 2 s at the
    // bottom whatever the size, 0 while infinite.
    for (const auto size : { 0.0f, 0.5f, 1.0f })
        EXPECT_NEAR (effectiveDecaySeconds (record (size, 0.0f, false, false, 120.0)), 2.0, 0.1) << size;

    EXPECT_EQ (effectiveDecaySeconds (record (0.5f, 0.4f, true, false, 120.0)), 0.0);
    EXPECT_EQ (effectiveDecaySeconds (record (0.5f, 1.0f, false, false, 120.0)), 0.0);
    EXPECT_GT (effectiveDecaySeconds (record (0.5f, 0.9f, false, false, 120.0)), 30.0);

    for (const auto decay : { 0.0f, 0.3f, 0.7f, 0.99f })
    {
        const auto t = tailSeconds (record (0.3f, decay, false, true, 60.0));
        EXPECT_GE (t, 1.0);
        EXPECT_LE (t, 60.0);
    }
}

TEST (ReverbEngineTiming, CoreParamsClampTheControlsAndCarryFeedbackAndInfinite)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Values outside 0 to 1 move to the nearer end (1.5 to 1, -0.2 to 0), NaN becomes 0, and 0.25
    // passes through unchanged.
    EngineParameters p;
    p.size = 1.5f;
    p.decay = -0.2f;
    p.drift = nan;
    p.tone = 0.25f;
    auto core = makeCoreParams (p);
    EXPECT_EQ (core.size, 1.0f);
    EXPECT_EQ (core.decay, 0.0f);
    EXPECT_EQ (core.drift, 0.0f);
    EXPECT_EQ (core.tone, 0.25f);
    EXPECT_FALSE (core.infinite);

    for (const auto size : { 0.0f, 0.4f, 1.0f })
        for (const auto decay : { 0.0f, 0.5f, 0.99f, 1.0f })
        {
            p = record (size, decay, false, true, 120.0);
            core = makeCoreParams (p);
            // Feedback stays at or below 0.995 even at decay 1; endless sustain is signalled by
            // the separate infinite flag.
            EXPECT_EQ (core.feedback, mfrv::feedbackForDecayTime (size, mfrv::decayToSeconds (decay)));
            EXPECT_GE (core.feedback, 0.0f);
            EXPECT_LE (core.feedback, 0.995f);
            EXPECT_EQ (core.infinite, decay >= 0.9995f);
        }

    // Freeze is enough on its own at a short decay. Without it the switch happens between 0.9994
    // and 0.9995, and a NaN decay must not turn the reverb infinite.
    struct Case { bool freeze; float decay; bool infinite; };
    for (const auto& c : { Case { true, 0.2f, true }, Case { false, 0.9995f, true }, Case { false, 0.9994f, false },
                           Case { false, nan, false } })
        EXPECT_EQ (makeCoreParams (record (0.5f, c.decay, c.freeze, false, 120.0)).infinite, c.infinite) << c.decay;
}

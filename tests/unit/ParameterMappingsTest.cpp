/*
 * Pins the parameter mappings to fixed figures by calling them directly and comparing each result
 * within a tolerance. Two tables drive the one-argument and two-argument functions, and each
 * failing row is named by its label. A property test then checks that decay time and feedback undo
 * each other on curves built for several sizes, where a table of figures could miss a break
 * between points. The last test feeds NaN and infinities through the same functions. No state is
 * shared, so the tests can run in any order.
 */
#include "parameters/ParameterMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mfrv;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();

    // One row of the first table. A tolerance of 0 asks for the exact value, which suits results
    // that come from a limit rather than from arithmetic.
    struct MappingCase
    {
        const char* what;
        float (*function) (float);
        float input;
        float expected;
        float tolerance;
    };

    // The first argument is the size in each row. The second is seconds for feedbackForDecayTime
    // and feedback for decayTimeForFeedback, so the two must not be mixed up when adding rows.
    struct TwoArgumentCase
    {
        const char* what;
        float (*function) (float, float);
        float first;
        float second;
        float expected;
        float tolerance;
    };
} // namespace

TEST (ParameterMappings, OneArgumentFunctionsGiveTheDocumentedFigures)
{
    // Rows outside the input range show the clamping: decay -1 gives the 2 seconds of decay 0, and
    // 100 seconds gives the same 0.995 as 60 seconds. The tone rows catch a change of slope at
    // 0.5: from 0 to 0.5 the result rises by 0.35, from 0.5 to 1 by 0.6.
    const MappingCase cases[] = {
        { "decay 0",          decayToSeconds, 0.0f,   2.0f,    1e-6f },
        { "decay 0.4",        decayToSeconds, 0.4f,   7.8496f, 1e-3f },
        { "decay 0.5",        decayToSeconds, 0.5f,   11.05f,  0.01f },
        { "decay 0.995",      decayToSeconds, 0.995f, 60.0f,   1e-4f },
        { "decay 1",          decayToSeconds, 1.0f,   60.0f,   1e-4f },
        { "decay -1",         decayToSeconds, -1.0f,  2.0f,    1e-6f },
        { "seconds 2",        secondsToDecay, 2.0f,   0.0f,    0.0f },
        { "seconds 1",        secondsToDecay, 1.0f,   0.0f,    0.0f },
        { "seconds 0",        secondsToDecay, 0.0f,   0.0f,    0.0f },
        { "seconds -5",       secondsToDecay, -5.0f,  0.0f,    0.0f },
        { "seconds 60",       secondsToDecay, 60.0f,  0.995f,  1e-6f },
        { "seconds 100",      secondsToDecay, 100.0f, 0.995f,  0.0f },
        { "seconds 11.05",    secondsToDecay, 11.05f, 0.5f,    1e-3f },
        { "size ms 0",        sizeToMilliseconds, 0.0f,  150.0f, 1e-3f },
        { "size ms 0.25",     sizeToMilliseconds, 0.25f, 225.0f, 1e-3f },
        { "size ms 0.5",      sizeToMilliseconds, 0.5f,  300.0f, 1e-3f },
        { "size ms 0.76",     sizeToMilliseconds, 0.76f, 600.0f, 1e-2f },
        { "size ms 0.82",     sizeToMilliseconds, 0.82f, 900.0f, 1e-2f },
        { "size ms 0.88",     sizeToMilliseconds, 0.88f, 1200.0f, 1e-2f },
        { "size ms 0.94",     sizeToMilliseconds, 0.94f, 1500.0f, 1e-2f },
        { "size ms 1",        sizeToMilliseconds, 1.0f,  2000.0f, 1e-3f },
        { "size curve -1",    sizeCurve, -1.0f, 0.25f, 0.0f },
        { "size curve 0.25",  sizeCurve, 0.25f, 0.375f, 1e-6f },
        { "size curve 2",     sizeCurve, 2.0f, 1.0f, 0.0f },
        { "tone 0",           toneCurve, 0.0f,  0.05f,  1e-6f },
        { "tone 0.25",        toneCurve, 0.25f, 0.225f, 1e-6f },
        { "tone 0.5",         toneCurve, 0.5f,  0.4f,   1e-6f },
        { "tone 0.75",        toneCurve, 0.75f, 0.7f,   1e-6f },
        { "tone 1",           toneCurve, 1.0f,  1.0f,   1e-6f },
        { "tone 2",           toneCurve, 2.0f,  1.0f,   1e-6f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.function (c.input), c.expected, c.tolerance) << c.what;
}

TEST (ParameterMappings, FeedbackAndDecayTimeGiveTheDocumentedFigures)
{
    const TwoArgumentCase cases[] = {
        { "below the first point",      feedbackForDecayTime, 0.0f, 0.05f,  0.0f,   0.0f },
        { "the last point",             feedbackForDecayTime, 0.0f, 61.05f, 0.995f, 1e-5f },
        { "above the last point",       feedbackForDecayTime, 0.0f, 100.0f, 0.995f, 0.0f },
        { "middle size",                feedbackForDecayTime, 0.5f, 12.55f, 0.5f,   1e-4f },
        { "flat segment takes its start", feedbackForDecayTime, 0.0f, 0.3f, 0.04f,  1e-5f },
        { "largest size",               decayTimeForFeedback, 1.0f, 0.5f,   77.67f, 0.01f },
        { "no feedback",                decayTimeForFeedback, 0.125f, 0.0f, 0.1f,   1e-5f },
        { "feedback clamped",           decayTimeForFeedback, 0.5f, 2.0f,   101.97f, 0.01f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.function (c.first, c.second), c.expected, c.tolerance) << c.what;
}

TEST (ParameterMappings, FeedbackAndDecayTimeAreInversesInsideEachCurve)
{
    for (const auto size : { 0.0f, 0.2f, 0.5f, 0.63f, 0.9f, 1.0f })
    {
        const auto curve = buildDecayCurve (size);

        // Equal neighbours are allowed, because a curve may have flat segments, but a falling
        // point would make the lookup from time to feedback ambiguous.
        for (size_t j = 1; j < curve.size(); ++j)
            EXPECT_GE (curve[j], curve[j - 1]) << "size " << size << " point " << j;

        for (const auto seconds : { 2.0f, 5.0f, 11.05f, 30.0f, 60.0f })
        {
            // The curve holds natural logarithms of seconds, hence the log before comparing. A
            // time at or beyond either end is clamped to that end's feedback, so it cannot come
            // back as itself and is skipped.
            if (std::log (seconds) <= curve.front() || std::log (seconds) >= curve.back())
                continue;

            const auto feedback = feedbackForDecayTime (size, seconds);
            // The tolerance is relative, one part in a thousand: 0.002 at 2 seconds and 0.06 at 60
            // seconds.
            EXPECT_NEAR (decayTimeForFeedback (size, feedback), seconds, seconds * 1e-3f)
                << "size " << size << " seconds " << seconds;
        }
    }
}

TEST (ParameterMappings, NonFiniteInputsGiveTheLowerBound)
{
    // Positive infinity is expected at the lower bound too, so it is not treated as a very large
    // number: decayToSeconds gives 60 for 1 but 2 for infinity.
    for (const auto bad : { kNaN, kInf, -kInf })
    {
        EXPECT_EQ (decayToSeconds (bad), 2.0f);
        EXPECT_EQ (secondsToDecay (bad), 0.0f);
        EXPECT_EQ (sizeCurve (bad), 0.25f);
        EXPECT_EQ (toneCurve (bad), 0.05f);
        EXPECT_TRUE (std::isfinite (sizeToMilliseconds (bad)));

        // Size goes through the table rows: a NaN must not become a row index.
        const auto curve = buildDecayCurve (bad);
        // Compares every point, so a size that is not finite has to select exactly the curve of
        // size 0.
        EXPECT_EQ (curve, buildDecayCurve (0.0f));
        EXPECT_TRUE (std::isfinite (feedbackForDecayTime (bad, 10.0f)));
        EXPECT_TRUE (std::isfinite (decayTimeForFeedback (0.5f, bad)));
        // A feedback that is not finite counts as no feedback, not as the clamped maximum.
        EXPECT_EQ (decayTimeForFeedback (0.5f, bad), decayTimeForFeedback (0.5f, 0.0f));
        EXPECT_EQ (feedbackForDecayTime (0.5f, bad), 0.0f);
    }
}

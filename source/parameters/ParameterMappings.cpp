/*
 * Converts between control positions and physical values, partly by closed formulas and partly by
 * interpolating the tables below. Decay times go through buildDecayCurve, which blends two size
 * rows into one curve of logarithms; feedbackForDecayTime and decayTimeForFeedback then search
 * that curve in opposite directions. The functions keep no state and only read the constant
 * tables, so they can run on several threads at once.
 */
#include "parameters/ParameterMappings.h"

#include <cmath>

namespace mfrv
{
const std::array<float, kNumFeedbackPoints> kFeedbackPoints {
    0.0f, 0.02f, 0.04f, 0.06f, 0.08f, 0.09f, 0.1f, 0.11f, 0.12f, 0.13f, 0.15f, 0.175f, 0.2f,
    0.25f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.85f, 0.9f, 0.95f, 0.98f, 0.99f, 0.995f
};

// Each row belongs to one size, in steps of 0.25 from 0 to 1, and each column to the feedback at
// the same index of kFeedbackPoints. Times must not fall along a row, since feedbackForDecayTime
// takes the first segment that reaches its time.
const std::array<std::array<float, kNumFeedbackPoints>, kNumDecaySizes> kDecaySecondsBySize { {
    { 0.1f, 0.25f, 0.3f, 0.3f, 0.35f, 0.4f, 1.05f, 1.05f, 1.1f, 1.1f, 1.75f, 1.85f, 2.45f,
      3.1f, 3.45f, 4.7f, 6.35f, 8.55f, 11.85f, 17.65f, 22.8f, 31.15f, 44.83f, 54.18f, 59.06f, 61.05f },
    { 0.1f, 0.35f, 0.45f, 0.45f, 0.55f, 0.6f, 1.55f, 1.6f, 1.6f, 1.65f, 2.6f, 2.75f, 3.65f,
      4.6f, 5.15f, 7.1f, 9.4f, 12.7f, 17.65f, 26.3f, 33.5f, 44.34f, 56.06f, 67.56f, 72.65f, 75.55f },
    { 0.15f, 0.5f, 0.65f, 0.65f, 0.8f, 0.8f, 2.1f, 2.15f, 2.2f, 2.25f, 3.55f, 3.7f, 4.9f,
      6.15f, 6.8f, 9.4f, 12.55f, 16.95f, 23.45f, 34.8f, 44.15f, 56.93f, 74.16f, 89.89f, 97.43f, 101.97f },
    { 0.1f, 0.7f, 1.05f, 1.05f, 1.25f, 1.35f, 1.45f, 3.95f, 4.05f, 4.15f, 6.65f, 6.9f, 9.3f,
      11.65f, 12.8f, 18.1f, 24.3f, 32.9f, 45.8f, 66.68f, 82.48f, 82.56f, 82.64f, 82.72f, 82.81f, 82.89f },
    { 0.05f, 1.75f, 3.0f, 3.45f, 3.6f, 4.1f, 4.45f, 4.7f, 13.25f, 13.55f, 14.3f, 22.8f, 24.0f,
      39.94f, 45.67f, 58.22f, 77.67f, 108.39f, 152.44f, 152.6f, 152.75f, 152.9f, 153.05f, 153.21f, 153.36f, 153.51f },
} };

const std::array<float, kNumSizePoints> kSizePoints { 0.0f, 0.5f, 0.76f, 0.82f, 0.88f, 0.94f, 1.0f };
const std::array<float, kNumSizePoints> kSizeMilliseconds { 0.0f, 300.0f, 600.0f, 900.0f, 1200.0f, 1500.0f, 2000.0f };

float clampFinite (float value, float lowest, float highest) noexcept
{
    if (! std::isfinite (value))
        return lowest;

    return value < lowest ? lowest : (value > highest ? highest : value);
}

float decayToSeconds (float normalisedDecay) noexcept
{
    // The scale is exponential: 0 gives 2 s, 0.4 about 7.85 s and 0.995 gives 60 s. Anything above
    // 0.995 stays at 60 s.
    const auto x = clampFinite (normalisedDecay, 0.0f, 0.995f);
    return 2.0f * std::pow (30.0f, x / 0.995f);
}

float secondsToDecay (float seconds) noexcept
{
    if (! (seconds > 2.0f))   // also catches NaN
        return 0.0f;

    // Solves decayToSeconds for its input: 4.5 s gives about 0.237. Times above 60 s are held at
    // 0.995.
    return clampFinite (0.995f * std::log (seconds * 0.5f) / std::log (30.0f), 0.0f, 0.995f);
}

DecayCurve buildDecayCurve (float size) noexcept
{
    const auto a = clampFinite (size, 0.0f, 1.0f) * 4.0f;
    // Size 1 gives a = 4, which would make row + 1 run past the last row; it uses row 3 with
    // fraction 1 instead. Size 0.79 gives a = 3.16, so row 3 with fraction 0.16.
    const auto row = a >= 4.0f ? 3 : static_cast<int> (a);
    const auto fraction = a - static_cast<float> (row);

    DecayCurve curve {};
    const auto& lower = kDecaySecondsBySize[(size_t) row];
    const auto& upper = kDecaySecondsBySize[(size_t) row + 1];

    for (size_t j = 0; j < curve.size(); ++j)
    {
        // Blending logarithms moves the time by equal ratios, not equal seconds, between two
        // sizes.
        const auto low = std::log (lower[j]);
        curve[j] = low + (std::log (upper[j]) - low) * fraction;
    }

    return curve;
}

float feedbackForDecayTime (float size, float seconds) noexcept
{
    const auto curve = buildDecayCurve (size);
    // 0.01 s lies below the shortest time in the table, 0.05 s, so bad or tiny input ends as
    // feedback 0 and the logarithm stays finite.
    const auto t = ! std::isfinite (seconds) || seconds < 0.01f ? 0.01f : seconds;
    const auto logTime = std::log (t);

    if (logTime <= curve[0])
        return 0.0f;

    for (size_t j = 0; j + 1 < curve.size(); ++j)
    {
        if (logTime <= curve[j + 1])
        {
            const auto d = curve[j + 1] - curve[j];
            // Neighbouring times can be equal, such as 0.3 s twice at size 0, so a segment with
            // almost no height must not be divided by.
            const auto u = d > 1.0e-6f ? (logTime - curve[j]) / d : 0.0f;
            return kFeedbackPoints[j] + (kFeedbackPoints[j + 1] - kFeedbackPoints[j]) * u;
        }
    }

    return 0.995f;
}

float decayTimeForFeedback (float size, float feedback) noexcept
{
    const auto curve = buildDecayCurve (size);
    const auto c = clampFinite (feedback, 0.0f, 0.995f);

    // Finds the segment that holds c. Stopping at j + 2 keeps j + 1 on the last point at most. At
    // size 0.5, feedback 0.5 ends on its upper point and gives 12.55 s.
    size_t j = 0;
    if (c > kFeedbackPoints[1])
        while (j + 2 < kFeedbackPoints.size() && ! (c <= kFeedbackPoints[j + 1]))
            ++j;

    const auto u = (c - kFeedbackPoints[j]) / (kFeedbackPoints[j + 1] - kFeedbackPoints[j]);
    return std::exp (curve[j] + u * (curve[j + 1] - curve[j]));
}

float sizeCurve (float normalisedSize) noexcept
{
    if (! std::isfinite (normalisedSize) || normalisedSize < 0.0f)
        return 0.25f;

    const auto x = normalisedSize > 1.0f ? 1.0f : normalisedSize;
    // The lower half climbs from 0.25 to 0.5 and the upper half from 0.5 to 1, meeting at 0.5.
    return x < 0.5f ? 0.25f + 0.5f * x
                    : (x - 0.5f) * 2.0f * 0.5f + 0.5f;
}

float sizeToMilliseconds (float normalisedSize) noexcept
{
    const auto a = sizeCurve (normalisedSize);

    // Linear between the two points around a. Size 0 gives a = 0.25 and so 150 ms; size 0.79 lies
    // halfway between 0.76 and 0.82 and gives 750 ms.
    for (size_t i = 1; i < kSizePoints.size(); ++i)
        if (kSizePoints[i] >= a)
            return kSizeMilliseconds[i - 1]
                 + (kSizeMilliseconds[i] - kSizeMilliseconds[i - 1]) * (a - kSizePoints[i - 1])
                       / (kSizePoints[i] - kSizePoints[i - 1]);

    return 2000.0f;
}

float toneCurve (float normalisedTone) noexcept
{
    if (! std::isfinite (normalisedTone) || normalisedTone < 0.0f)
        return 0.05f;

    const auto x = normalisedTone > 1.0f ? 1.0f : normalisedTone;
    // Both halves meet at 0.4 when x is 0.5. toneForCurve undoes these slopes, 0.7 and 1.2, so the
    // two functions must change together.
    return x < 0.5f ? x * 2.0f * 0.35f + 0.05f
                    : (x - 0.5f) * 2.0f * 0.6f + 0.4f;
}

float toneForCurve (float curve) noexcept
{
    const auto c = clampFinite (curve, 0.05f, 1.0f);
    // A curve of 0.225 gives 0.25 and 0.7 gives 0.75. The outer clamp removes rounding that would
    // leave the control's range.
    return clampFinite (c < 0.4f ? (c - 0.05f) / 0.7f
                                 : (c - 0.4f) / 1.2f + 0.5f, 0.0f, 1.0f);
}
} // namespace mfrv

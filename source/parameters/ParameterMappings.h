// Pure functions between the normalised decay, size and tone controls and the
// seconds, feedback, milliseconds and curves that the engine and texts use.
#pragma once

#include <array>

namespace mfrv
{
constexpr int kNumFeedbackPoints = 26;
constexpr int kNumDecaySizes = 5;
constexpr int kNumSizePoints = 7;

/** Decay time per feedback value of the main engine's loop, per size. */
extern const std::array<float, kNumFeedbackPoints> kFeedbackPoints;
extern const std::array<std::array<float, kNumFeedbackPoints>, kNumDecaySizes> kDecaySecondsBySize;
extern const std::array<float, kNumSizePoints> kSizePoints;
extern const std::array<float, kNumSizePoints> kSizeMilliseconds;

using DecayCurve = std::array<float, kNumFeedbackPoints>;

/** Every clamp here maps a non-finite input to the range's lower bound, so a
    NaN can never become a table index. */
float clampFinite (float value, float lowest, float highest) noexcept;

float decayToSeconds (float normalisedDecay) noexcept;       // 2..60 s
float secondsToDecay (float seconds) noexcept;               // 0..0.995
DecayCurve buildDecayCurve (float size) noexcept;            // ln(seconds) per feedback point
float feedbackForDecayTime (float size, float seconds) noexcept;  // 0..0.995
float decayTimeForFeedback (float size, float feedback) noexcept; // seconds
float sizeCurve (float normalisedSize) noexcept;             // 0.25..1
float sizeToMilliseconds (float normalisedSize) noexcept;    // 150..2000 ms
float toneCurve (float normalisedTone) noexcept;             // 0.05..1
float toneForCurve (float curve) noexcept;                   // 0..1, the inverse of toneCurve
} // namespace mfrv

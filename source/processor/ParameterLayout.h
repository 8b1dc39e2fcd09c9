// The twelve parameters the host sees: IDs, ranges, defaults and the rules that
// turn values into texts and typed texts back into values.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace mfrv
{
namespace ParameterIds
{
    inline constexpr const char* size    = "size";
    inline constexpr const char* decay   = "decay";
    inline constexpr const char* drift   = "drift";
    inline constexpr const char* shimmer = "shimmer";
    inline constexpr const char* tone    = "tone";
    inline constexpr const char* mix     = "mix";
    inline constexpr const char* duck    = "duck";
    inline constexpr const char* freeze  = "freeze";
    inline constexpr const char* sync    = "sync";
    inline constexpr const char* input   = "input";
    inline constexpr const char* output  = "output";
    inline constexpr const char* bypass  = "bypass";
} // namespace ParameterIds

constexpr int kNumParameters = 12;

/** The IDs in creation order, which is also the processor's parameter index order. */
inline constexpr std::array<const char*, kNumParameters> kParameterIdsInOrder {
    ParameterIds::size, ParameterIds::decay, ParameterIds::drift, ParameterIds::shimmer,
    ParameterIds::tone, ParameterIds::mix, ParameterIds::duck, ParameterIds::freeze,
    ParameterIds::sync, ParameterIds::input, ParameterIds::output, ParameterIds::bypass
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

juce::String formatPercentText (float value);
juce::String formatDecayText (float value);
juce::String formatToneText (float value);
juce::String formatDecibelText (float decibels);

/** The readings return a quiet NaN for a text whose number is not finite
    ("nan", "inf"): the parameter then keeps its value (see ParameterWithReading). */
float parsePercentText (const juce::String& text);
float parseDecayText (const juce::String& text);
float parseDecibelText (const juce::String& text);

/** Tone reads "open" (any case) as the top of the range, a number followed by
    "kHz" or "Hz" (any case, space optional) as that cut-off through the inverse
    of the tone curve, and a bare number as a percentage of the travel. A typed
    frequency stops short of the open range, so every text shown reads back to
    the same text; only the word reaches it. */
float parseToneText (const juce::String& text);

/** Whether a typed text holds something the parameter's reading understands: a
    number at its start, or the reading's own word ("infinite" for decay, "open"
    for tone). The window's value field keeps the value for any other text; the
    readings themselves refuse nothing, as hosts expect. */
bool isReadableText (const juce::String& parameterId, const juce::String& text);

juce::AudioParameterFloatAttributes percentAttributes();
juce::AudioParameterFloatAttributes decibelAttributes();
juce::AudioParameterFloatAttributes decayAttributes();
juce::AudioParameterFloatAttributes toneAttributes();

/** A float parameter that refuses a typed text whose number is not finite: the
    reading gives NaN and the parameter answers with its current value. JUCE's
    own range limits let NaN through. */
class ParameterWithReading final : public juce::AudioParameterFloat
{
public:
    using Reading = std::function<float (const juce::String&)>;

    ParameterWithReading (const juce::String& parameterId, const juce::String& parameterName,
                          float minimum, float maximum, float defaultValue,
                          juce::AudioParameterFloatAttributes attributes, Reading readingToUse);

private:
    float getValueForText (const juce::String& text) const override;

    Reading reading;
};
} // namespace mfrv

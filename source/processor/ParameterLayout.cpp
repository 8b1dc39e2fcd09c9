/*
 * Builds the plug-in's parameter list and translates values into display text and typed text back
 * into values. createParameterLayout pairs each float parameter with a format function, carried by
 * its JUCE attributes, and a parse function held by ParameterWithReading. Typed text passes
 * through the parse function to a plain value, which getValueForText turns into the 0 to 1 value
 * JUCE expects. A number that is not finite travels through the parsers as NaN, and
 * getValueForText answers it with the current value.
 */
#include "ParameterLayout.h"

#include "guards/NumberText.h"
#include "parameters/ParameterMappings.h"

#include <cmath>
#include <limits>

namespace mfrv
{
namespace
{
    constexpr int kVersionHint = 1;

    // Shared by both directions: formatToneText shows "Open" from here up, and parseToneText keeps
    // typed frequencies just below it.
    constexpr float kToneOpenFrom = 0.999f;
    // Curve 0 stands for 200 Hz and curve 1 for 200 + 19800 = 20000 Hz.
    constexpr float kToneLowestHz = 200.0f;
    constexpr float kToneSpanHz = 19800.0f;

    float rejected() noexcept { return std::numeric_limits<float>::quiet_NaN(); }

    bool isWord (const juce::String& text, const char* word)
    {
        return text.trim().equalsIgnoreCase (word);
    }

    float leadingNumber (const juce::String& text)
    {
        // Typed or host text: read without JUCE's conversion, which overflows on
        // long exponents.
        const auto number = guards::numberFromText (text);

        // The magnitude is checked before the cast because a value such as 1e39 does not fit in a
        // float; it becomes NaN like "inf" does.
        if (! std::isfinite (number) || std::abs (number) > std::numeric_limits<float>::max())
            return rejected();

        return static_cast<float> (number);
    }

    std::unique_ptr<ParameterWithReading> makeFloat (const char* id, const char* parameterName,
                                                     float minimum, float maximum, float defaultValue,
                                                     juce::AudioParameterFloatAttributes attributes,
                                                     ParameterWithReading::Reading reading)
    {
        return std::make_unique<ParameterWithReading> (id, parameterName, minimum, maximum, defaultValue,
                                                       std::move (attributes), std::move (reading));
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* parameterName, bool defaultValue)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kVersionHint }, parameterName, defaultValue);
    }
} // namespace

juce::String formatPercentText (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String formatDecayText (float value)
{
    // Tested before the conversion, so the top of the travel never reaches decayToSeconds.
    if (value >= 0.9995f)
        return "Infinite";

    const auto seconds = decayToSeconds (value);

    // The switch sits at 9.95 because one decimal would round up to "10.0 s" from there: 9.94
    // shows as "9.9 s", 9.96 as "10 s".
    if (seconds < 9.95f)
        return juce::String (seconds, 1) + " s";

    return juce::String (juce::roundToInt (seconds)) + " s";
}

juce::String formatToneText (float value)
{
    if (value >= kToneOpenFrom)
        return "Open";

    // A curve value of 0.5 gives 0.5 * 19800 + 200 = 10100 Hz, shown as "10.1 kHz".
    const float kiloHertz = (toneCurve (value) * kToneSpanHz + kToneLowestHz) / 1000.0f;
    return juce::String (kiloHertz, 1) + " kHz";
}

juce::String formatDecibelText (float decibels)
{
    // Adding +0 turns a rounded -0.0 into 0.0, so the centre never reads "-0.0 dB".
    const float rounded = std::round (decibels * 10.0f) / 10.0f + 0.0f;
    // The sign is chosen from the rounded number, so 0.04 reads "0.0 dB" without a plus, while
    // 3.14 reads "+3.1 dB".
    return juce::String (rounded > 0.0f ? "+" : "") + juce::String (rounded, 1) + " dB";
}

float parsePercentText (const juce::String& text)
{
    // NaN divided by 100 stays NaN, so a refused number needs no test here.
    return leadingNumber (text) / 100.0f;
}

float parseDecayText (const juce::String& text)
{
    if (isWord (text, "infinite"))
        return 1.0f;

    const auto number = leadingNumber (text);

    // Leaves before secondsToDecay, so the refusal reaches getValueForText unchanged.
    if (std::isnan (number))
        return number;

    // A percent sign anywhere selects the travel itself, so "40 %" gives 0.4; without one the
    // number counts as seconds, matching what formatDecayText shows.
    if (text.containsChar ('%'))
        return number / 100.0f;

    return secondsToDecay (number);
}

float parseDecibelText (const juce::String& text)
{
    return leadingNumber (text);
}

float parseToneText (const juce::String& text)
{
    if (isWord (text, "open"))
        return 1.0f;

    const auto trimmed = text.trimEnd();
    // "kHz" also ends in "hz", so this result must decide both the scale and how many characters
    // are dropped below.
    const bool kiloHertz = trimmed.endsWithIgnoreCase ("khz");

    if (! kiloHertz && ! trimmed.endsWithIgnoreCase ("hz"))
        return parsePercentText (text);

    const auto number = leadingNumber (trimmed.dropLastCharacters (kiloHertz ? 3 : 2));

    if (std::isnan (number))
        return number;

    // In double: a number of kHz near the top of the float range overflows a float
    // when made Hz, and a frequency that large is the top of the travel.
    const double hertz = kiloHertz ? (double) number * 1000.0 : (double) number;
    // 1 kHz gives (1000 - 200) / 19800, about 0.04. The limits keep huge numbers within float
    // range before the cast; they are wider than 0 to 1, so 100 Hz reaches toneForCurve as about
    // -0.005.
    const auto curve = juce::jlimit (-1.0, 2.0, (hertz - kToneLowestHz) / kToneSpanHz);
    const auto tone = toneForCurve ((float) curve);

    // The largest value still shown as a frequency: "20.0 kHz" must not read back as "Open".
    return juce::jmin (tone, std::nextafter (kToneOpenFrom, 0.0f));
}

bool isReadableText (const juce::String& parameterId, const juce::String& text)
{
    // Accepted for every ID; the words below count only for their own parameter, so "open" is
    // readable for tone but not for decay.
    if (guards::startsWithNumber (text))
        return true;

    if (parameterId == ParameterIds::decay)
        return isWord (text, "infinite");

    if (parameterId == ParameterIds::tone)
        return isWord (text, "open");

    return false;
}

juce::AudioParameterFloatAttributes percentAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float v, int) { return formatPercentText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parsePercentText (t); });
}

juce::AudioParameterFloatAttributes decibelAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("dB")
        .withStringFromValueFunction ([] (float v, int) { return formatDecibelText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseDecibelText (t); });
}

juce::AudioParameterFloatAttributes decayAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float v, int) { return formatDecayText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseDecayText (t); });
}

juce::AudioParameterFloatAttributes toneAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("%")
        .withStringFromValueFunction ([] (float v, int) { return formatToneText (v); })
        .withValueFromStringFunction ([] (const juce::String& t) { return parseToneText (t); });
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ids = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Keep this order in step with kParameterIdsInOrder. Each float row names its parser twice,
    // inside the attributes and as the reading; both must agree, since getValueForText uses only
    // the reading.
    layout.add (makeFloat (ids::size,    "Size",    0.0f, 1.0f, 0.5f,  percentAttributes(), parsePercentText),
                makeFloat (ids::decay,   "Decay",   0.0f, 1.0f, 0.4f,  decayAttributes(),   parseDecayText),
                makeFloat (ids::drift,   "Drift",   0.0f, 1.0f, 0.5f,  percentAttributes(), parsePercentText),
                makeFloat (ids::shimmer, "Shimmer", 0.0f, 1.0f, 0.0f,  percentAttributes(), parsePercentText),
                makeFloat (ids::tone,    "Tone",    0.0f, 1.0f, 0.5f,  toneAttributes(),    parseToneText),
                makeFloat (ids::mix,     "Mix",     0.0f, 1.0f, 0.35f, percentAttributes(), parsePercentText),
                makeFloat (ids::duck,    "Duck",    0.0f, 1.0f, 0.75f, percentAttributes(), parsePercentText),
                makeBool  (ids::freeze,  "Freeze",  false),
                makeBool  (ids::sync,    "Sync",    true),
                makeFloat (ids::input,   "Input",  -24.0f, 24.0f, 0.0f, decibelAttributes(), parseDecibelText),
                makeFloat (ids::output,  "Output", -24.0f, 24.0f, 0.0f, decibelAttributes(), parseDecibelText),
                makeBool  (ids::bypass,  "Bypass",  false));

    return layout;
}

// Interval 0 and skew 1 make the range continuous and linear, so 0 dB in a -24 to 24 range sits at
// exactly 0.5.
ParameterWithReading::ParameterWithReading (const juce::String& parameterId, const juce::String& parameterName,
                                            float minimum, float maximum, float defaultValue,
                                            juce::AudioParameterFloatAttributes attributes, Reading readingToUse)
    : juce::AudioParameterFloat (juce::ParameterID { parameterId, kVersionHint }, parameterName,
                                 juce::NormalisableRange<float> (minimum, maximum, 0.0f, 1.0f, false),
                                 defaultValue, std::move (attributes)),
      reading (std::move (readingToUse))
{
}

// Replaces JUCE's own conversion, so the parser in the attributes is bypassed here. The result is
// normalised: "6 dB" on Input gives (6 + 24) / 48 = 0.625.
float ParameterWithReading::getValueForText (const juce::String& text) const
{
    const auto typed = reading (text);

    if (! std::isfinite (typed))
        return convertTo0to1 (get());

    return convertTo0to1 (typed);
}
} // namespace mfrv

// Numbers read from outside text (session state, preset and settings files).
// JUCE's own conversions (String::getIntValue, getFloatValue, var to int or
// float) gather digits in an int and overflow on long digit runs or exponents,
// which is undefined behaviour; these read the same texts safely.
#pragma once

#include <juce_core/juce_core.h>

namespace guards
{
/** The number at the start of the text, as String::getDoubleValue reads it: white
    space and one '+' are skipped, "nan" and "inf" give those values, text that is
    not a number gives 0. A number too small for double gives 0, one too large NaN. */
double numberFromText (const juce::String& text);

/** Whether the text starts with a number that numberFromText reads (after white
    space and one '+'), rather than giving 0 for a text that holds none. */
bool startsWithNumber (const juce::String& text);

/** A property read as a number: a string through numberFromText, a number as it is. */
double numberFrom (const juce::var& value);

/** A property read as a whole number (the fraction dropped, as JUCE does), or
    fallback when it is missing, not finite or outside the range of int. */
int integerFrom (const juce::var& value, int fallback);
} // namespace guards

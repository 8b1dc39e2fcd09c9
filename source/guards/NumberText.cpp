/*
 * Turns text and juce::var properties into numbers through std::from_chars, which reports a range
 * error instead of overflowing. The text functions share one reader; numberFrom adds the other var
 * types, and integerFrom truncates and range-checks its result.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace guards
{
namespace
{
    struct LeadingNumber
    {
        // Tells a text that reads as 0 from one without a number, as both leave value at 0.
        bool found = false;
        double value = 0.0;
    };

    LeadingNumber readLeadingNumber (const juce::String& text)
    {
        const auto utf8 = text.trimStart().toStdString();
        const auto* first = utf8.data();
        const auto* last = first + utf8.size();

        // from_chars accepts a minus sign but no plus.
        if (first != last && *first == '+')
            ++first;

        double value = 0.0;
        const auto [end, error] = std::from_chars (first, last, value);

        // Out of range: too small reads as 0, as in JUCE; too large as not a number.
        if (error == std::errc::result_out_of_range)
        {
            const std::string number (first, end);
            const auto exponent = number.find_first_of ("eE");
            // from_chars gives one error for both ends of the range, so the exponent's sign
            // decides: 1e-999 reads as 0, 1e999 as NaN.
            const auto tiny = exponent != std::string::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
            return { true, tiny ? 0.0 : std::numeric_limits<double>::quiet_NaN() };
        }

        if (error == std::errc() && end != first)
            return { true, value };

        return {};
    }
} // namespace

double numberFromText (const juce::String& text)
{
    return readLeadingNumber (text).value;
}

bool startsWithNumber (const juce::String& text)
{
    return readLeadingNumber (text).found;
}

double numberFrom (const juce::var& value)
{
    if (value.isString())
        return numberFromText (value.toString());

    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
        return static_cast<double> (value);

    return 0.0;
}

int integerFrom (const juce::var& value, int fallback)
{
    if (value.isVoid() || value.isUndefined())
        return fallback;

    const auto number = std::trunc (numberFrom (value));

    // Tested after truncation, so 2147483647.9 still fits; casting a NaN or an out-of-range double
    // to int would be undefined. Text without a number arrives here as 0 and does not give
    // fallback.
    if (! std::isfinite (number)
        || number < static_cast<double> (std::numeric_limits<int>::min())
        || number > static_cast<double> (std::numeric_limits<int>::max()))
        return fallback;

    return static_cast<int> (number);
}
} // namespace guards

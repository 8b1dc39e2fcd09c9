// The check every JSON text from outside passes before JUCE's parser sees it
// (the update service's replies): juce::JSON::parse recurses once per nested
// array or object, and accepts more than standard JSON, so a hostile reply
// could overflow the stack of the host.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace guards
{
/** True when the UTF-8 bytes are exactly one standard JSON value (RFC 8259: no
    comments, no single quotes, no trailing commas, no NaN, valid UTF-8, nothing
    after the value but white space) whose arrays and objects nest at most
    maxDepth deep, and whose numbers have an integer part within int64 (JUCE's
    parser overflows on larger ones). The check runs a parser that does not recurse (RapidJSON's
    iterative mode), so any input is safe to pass here; only text that passes may
    go to juce::JSON::parse. */
bool isSafeJson (const char* utf8, size_t numBytes, int maxDepth);

/** The same for text already held in a string (its UTF-8 form is checked). */
bool isSafeJson (const juce::String& text, int maxDepth);
} // namespace guards

// The check every XML text from outside passes before JUCE's parser sees it
// (session state, preset files, the settings file): JUCE's parser recurses once
// per nested element, so deep nesting would overflow the stack of the host.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace guards
{
/** Deeper than any document of ours: a session state nests four elements deep. */
inline constexpr int maxXmlDepth = 32;

/** True when the UTF-8 bytes are one well-formed XML document, without a DOCTYPE
    (so without entity declarations), whose elements nest at most maxDepth deep.
    The check runs a streaming parser (expat) that does not recurse, so any input
    is safe to pass here; only text that passes may go to juce::parseXML. */
bool isSafeXml (const char* utf8, size_t numBytes, int maxDepth = maxXmlDepth);

/** The same for text already loaded into a string (its UTF-8 form is checked). */
bool isSafeXml (const juce::String& text, int maxDepth = maxXmlDepth);
} // namespace guards

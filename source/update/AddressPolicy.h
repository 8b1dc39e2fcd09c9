// Which addresses the update checker may fetch, and which pages it may hand to
// the browser.
#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::update
{
/** True when url is an https address, with no port or port 443, whose host is
    exactly one of allowedHosts (lower-case names). No user name, percent-encoding,
    back-slash or white space is accepted. */
bool isAllowedUrl (const juce::String& url, const juce::StringArray& allowedHosts);

/** The host of an address as isAllowedUrl reads it (lower case, without port);
    empty when the address has no authority. */
juce::String hostOfUrl (const juce::String& url);

/** True when a page address may be opened in the browser: it begins with
    "https://", has a host, and holds no quote, back-quote, dollar, back-slash,
    white space or control character (the system opener may pass it through a
    command shell). */
bool isSafePageAddress (const juce::String& url);
} // namespace tessaly::update

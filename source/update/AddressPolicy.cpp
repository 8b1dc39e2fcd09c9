/*
 * Judges addresses by plain text tests and keeps no state. The allow check and the host reader cut
 * the authority with the same helper, so both agree on where a host ends.
 */
#include "update/AddressPolicy.h"

namespace tessaly::update
{
namespace
{
    const juce::String httpsPrefix ("https://");

    juce::String authorityOf (const juce::String& url)
    {
        auto authority = url.fromFirstOccurrenceOf ("://", false, false);
        authority = authority.upToFirstOccurrenceOf ("/", false, false);
        authority = authority.upToFirstOccurrenceOf ("?", false, false);
        return authority.upToFirstOccurrenceOf ("#", false, false);
    }
} // namespace

bool isAllowedUrl (const juce::String& url, const juce::StringArray& allowedHosts)
{
    if (! url.startsWith (httpsPrefix))
        return false;

    auto authority = authorityOf (url);

    if (authority.isEmpty() || authority.containsAnyOf ("@\\ %"))
        return false;

    if (url.containsAnyOf ("\r\n\t "))
        return false;

    authority = authority.toLowerCase();
    auto host = authority;

    if (authority.containsChar (':'))
    {
        const auto port = authority.fromLastOccurrenceOf (":", false, false);
        host = authority.upToLastOccurrenceOf (":", false, false);

        // The port has to be the literal text 443, so "host:" and "host:0443" both fail.
        if (port.isEmpty() || ! port.containsOnly ("0123456789") || port != "443")
            return false;
    }

    // The comparison is case-sensitive and host is lower case by now, so a listed name with a
    // capital would never match.
    return host.isNotEmpty() && allowedHosts.contains (host, false);
}

juce::String hostOfUrl (const juce::String& url)
{
    if (! url.contains ("://"))
        return {};

    auto authority = authorityOf (url).toLowerCase();

    // The port is dropped unchecked here: "h:8080" gives "h".
    if (authority.containsChar (':'))
        authority = authority.upToLastOccurrenceOf (":", false, false);

    return authority;
}

bool isSafePageAddress (const juce::String& url)
{
    if (! url.startsWith (httpsPrefix) || authorityOf (url).isEmpty())
        return false;

    for (auto c : url)
    {
        if (c < 0x21 || c == 0x7f || c == '"' || c == '`' || c == '$' || c == '\\' || c == '\'')
            return false;

        // Catches white space beyond ASCII, which the range test above lets through.
        if (juce::CharacterFunctions::isWhitespace (c))
            return false;
    }

    return true;
}
} // namespace tessaly::update

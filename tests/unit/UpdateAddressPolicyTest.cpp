// The address policy: which installer and list addresses may be fetched, and
// which pages may be handed to the browser.
#include "update/AddressPolicy.h"

#include <gtest/gtest.h>

using namespace tessaly::update;

// The scheme has to be lower-case https, while the host matches in either case. A port is either
// absent or written exactly 443, so 0443 and an empty port are refused although a number parser
// might accept the first. Subdomains, the parent domain and a trailing dot count as other hosts.
// User information before the host, and blanks or control characters after it, refuse the whole
// address.
TEST (UpdateAddressPolicy, AllowsOnlyHttpsToTheListedHostOnPort443)
{
    const juce::StringArray hosts { "dl.tessaly.example" };

    struct Case
    {
        const char* url;
        bool allowed;
    };

    const Case cases[] = {
        { "https://dl.tessaly.example/halvorn/setup.exe", true },
        { "https://DL.Tessaly.EXAMPLE/halvorn/setup.exe", true },
        { "https://dl.tessaly.example:443/setup.exe", true },
        { "https://dl.tessaly.example", true },
        { "https://dl.tessaly.example?x=1", true },
        { "https://dl.tessaly.example#top", true },
        { "https://dl.tessaly.example:8443/setup.exe", false },
        { "https://dl.tessaly.example:0443/setup.exe", false },
        { "https://dl.tessaly.example:/setup.exe", false },
        { "https://dl.tessaly.example:44a/setup.exe", false },
        { "http://dl.tessaly.example/setup.exe", false },
        { "HTTPS://dl.tessaly.example/setup.exe", false },
        { "ftp://dl.tessaly.example/setup.exe", false },
        { "dl.tessaly.example/setup.exe", false },
        { "https://user@dl.tessaly.example/setup.exe", false },
        { "https://user:pw@dl.tessaly.example/setup.exe", false },
        { "https://evil.example@dl.tessaly.example/", false },
        { "https://dl.tessaly.example%2e/setup.exe", false },
        { "https://dl.tessaly.example\\@evil.example/setup.exe", false },
        { "https://dl.tessaly.example/set up.exe", false },
        { "https://dl.tessaly.example/setup.exe\t", false },
        { "https://dl.tessaly.example/setup.exe\r\nX: y", false },
        { "https://dl.tessaly.example/setup.exe\n", false },
        { "https://cdn.dl.tessaly.example/setup.exe", false },
        { "https://tessaly.example/setup.exe", false },
        { "https://dl.tessaly.example./setup.exe", false },
        { "https:///setup.exe", false },
        { "https://", false },
        { "https://:443/setup.exe", false },
        { "", false },
    };

    // The quotes in the failure text make an empty address or a trailing blank visible.
    for (const auto& c : cases)
        EXPECT_EQ (isAllowedUrl (c.url, hosts), c.allowed) << "url: '" << c.url << "'";
}

TEST (UpdateAddressPolicy, NoHostIsAllowedByAnEmptyList)
{
    EXPECT_FALSE (isAllowedUrl ("https://dl.tessaly.example/setup.exe", {}));
    // A match with a later entry is enough, not just with the first.
    EXPECT_TRUE (isAllowedUrl ("https://b.example/x", { "a.example", "b.example" }));
}

TEST (UpdateAddressPolicy, HostOfUrlDropsPortAndCase)
{
    // The result is lower-case with the port and path cut off, so it can be compared directly with
    // a host name.
    EXPECT_EQ (hostOfUrl ("https://Updates.Tessaly.Example:443/updates/manifest.json"), "updates.tessaly.example");
    EXPECT_EQ (hostOfUrl ("https://updates.tessaly.example?x"), "updates.tessaly.example");
    // Text without a scheme gives an empty string.
    EXPECT_EQ (hostOfUrl ("no address"), "");
}

// Unlike the installer addresses, pages are not tied to a host list here. The rule looks at the
// scheme, the presence of a host and the characters.
TEST (UpdateAddressPolicy, PagesWithShellCharactersAreNotOpened)
{
    struct Case
    {
        const char* url;
        bool safe;
    };

    // The marks of an ordinary query and fragment (? = & #) pass. Quotes, backslash, backtick,
    // dollar with parentheses, blanks and control characters refuse the address wherever they
    // stand in the path.
    const Case cases[] = {
        { "https://tessaly.example", true },
        { "https://tessaly.example/halvorn?from=plugin&v=1.0.2#notes", true },
        { "http://tessaly.example", false },
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https://tessaly.example/$(touch x)", false },
        { "https://tessaly.example/`id`", false },
        { "https://tessaly.example/\"; rm x", false },
        { "https://tessaly.example/a'b", false },
        { "https://tessaly.example/a\\b", false },
        { "https://tessaly.example/a b", false },
        { "https://tessaly.example/a\nb", false },
        { "https://tessaly.example/a\x01", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafePageAddress (c.url), c.safe) << "url: '" << c.url << "'";
}

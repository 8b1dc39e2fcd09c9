// Version numbers of the update checker: reading, comparing, printing, and the
// operating system's version.
#include "update/VersionNumbers.h"

#include <gtest/gtest.h>

using namespace tessaly::update;

namespace
{
    using Parts = std::vector<int>;

    // One row pairs a text with its expected result; std::nullopt stands for a text that must be
    // refused.
    struct ParseCase
    {
        const char* text;
        VersionNumber expected;
    };

    // The rows pin the limits from both sides: four parts pass and five fail, six digits pass and
    // seven fail. One leading v of either case and outer blanks are accepted, but a blank inside,
    // a sign, an empty part or trailing letters refuse the whole text.
    const ParseCase parseCases[] = {
        { "1.0.1", Parts { 1, 0, 1 } },
        { "  V2.5 ", Parts { 2, 5 } },
        { "  v2.5 ", Parts { 2, 5 } },
        { "7", Parts { 7 } },
        { "1.2.3.4", Parts { 1, 2, 3, 4 } },
        { "1.2.3.4.5", std::nullopt },
        { "123456.0", Parts { 123456, 0 } },
        { "1234567", std::nullopt },
        { "01.002", Parts { 1, 2 } },
        { "1..2", std::nullopt },
        { ".1", std::nullopt },
        { "1.", std::nullopt },
        { "", std::nullopt },
        { "v", std::nullopt },
        { "vv1", std::nullopt },
        { "v 1", std::nullopt },
        { "1.2a", std::nullopt },
        { "+1", std::nullopt },
        { "-1", std::nullopt },
        { "1 .2", std::nullopt },
        { "999999.999999.999999.999999", Parts { 999999, 999999, 999999, 999999 } },
    };
} // namespace

TEST (UpdateVersionNumbers, ParsesTheTableOfTexts)
{
    // The failing text is printed in quotes so that blanks and the empty text can be seen in the
    // message.
    for (const auto& c : parseCases)
        EXPECT_EQ (parseVersion (c.text), c.expected) << "text: '" << c.text << "'";
}

TEST (UpdateVersionNumbers, ComparesWithMissingPartsAsZero)
{
    struct Case
    {
        Parts a, b;
        int expected;
    };

    // The row 2 against 10 expects -1, which holds only when parts compare as numbers; as text,
    // "2" would sort after "10".
    const Case cases[] = {
        { { 1, 0 }, { 1, 0, 0 }, 0 },
        { { 1, 0, 1 }, { 1, 0 }, 1 },
        { { 2 }, { 10 }, -1 },
        { { 1, 10 }, { 1, 9 }, 1 },
        { {}, {}, 0 },
        { { 1, 0, 1 }, { 1, 0, 1, 0 }, 0 },
        { { 1, 0, 0, 1 }, { 1 }, 1 },
        { {}, { 0, 0, 1 }, -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << versionToString (c.a) << " vs " << versionToString (c.b);
        // The swapped call must give the negated result, so each row also proves the other
        // direction, and a 0 row must stay 0 both ways.
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << versionToString (c.b) << " vs " << versionToString (c.a);
    }
}

TEST (UpdateVersionNumbers, PrintsPlainDecimalParts)
{
    EXPECT_EQ (versionToString ({ 1, 0, 1 }), "1.0.1");
    EXPECT_EQ (versionToString ({ 2 }), "2");
    EXPECT_EQ (versionToString ({}), "");
    // Leading zeros vanish and 010 is read as decimal ten, not as octal eight, so "v007.010"
    // prints as 7.10.
    EXPECT_EQ (versionToString (*parseVersion ("v007.010")), "7.10");
}

TEST (UpdateVersionNumbers, ReadsTheVersionFromTheSystemName)
{
    struct Case
    {
        const char* name;
        VersionNumber expected;
    };

    const Case cases[] = {
        { "Windows 11", Parts { 11 } },
        { "Windows 10", Parts { 10 } },
        { "Windows 8.1", Parts { 8, 1 } },
        { "Windows Vista", std::nullopt },
        { "Unknown OS", std::nullopt },
        { "Linux", std::nullopt },
        { "Mac OSX 10.15.7", Parts { 10, 15, 7 } },
        // The last digit-led word decides, even when an earlier one would parse.
        { "System 10 2x", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (osVersionFromName (c.name), c.expected) << "name: '" << c.name << "'";

    // The expected value is worked out from the running machine's own name, so this check holds on
    // whichever system the tests run.
    EXPECT_EQ (hostOsVersion(), osVersionFromName (juce::SystemStats::getOperatingSystemName()));
}

TEST (UpdateVersionNumbers, MinimumOsComparesOnThePartsTheHostKnows)
{
    struct Case
    {
        Parts host, minimum;
        bool meets;
    };

    // Only the parts the host has are compared: 10 meets 10.0.19041 because the comparison ends
    // after the first part, while 10.0.19000 has a third part and fails on it. A host of 11 passes
    // on its first part alone.
    const Case cases[] = {
        { { 10 }, { 10, 0, 19041 }, true },   // build numbers are not known from the name
        { { 10 }, { 11 }, false },
        { { 11 }, { 10, 0, 19041 }, true },
        { { 8, 1 }, { 10, 0, 19041 }, false },
        { { 8, 1 }, { 8, 1 }, true },
        { { 8, 0 }, { 8, 1 }, false },
        { { 10, 0, 19045 }, { 10, 0, 19041 }, true },
        { { 10, 0, 19000 }, { 10, 0, 19041 }, false },
        { { 10 }, { 10 }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (meetsMinimumOs (c.host, c.minimum), c.meets)
            << versionToString (c.host) << " against " << versionToString (c.minimum);
}

/*
 * Turns version texts into lists of ints and compares them as numbers, so 1.10 is newer than 1.9.
 * parseVersion() does all the checking of text; osVersionFromName() picks the word to give it, and
 * hostOsVersion() supplies the running system's name.
 */
#include "update/VersionNumbers.h"

namespace tessaly::update
{
VersionNumber parseVersion (const juce::String& text)
{
    auto remaining = text.trim();

    if (remaining.startsWithChar ('v') || remaining.startsWithChar ('V'))
        remaining = remaining.substring (1);

    // Ruling out dots at the ends and in pairs leaves no empty part for the split below.
    if (remaining.isEmpty()
        || ! remaining.containsOnly ("0123456789.")
        || remaining.startsWithChar ('.')
        || remaining.endsWithChar ('.')
        || remaining.contains (".."))
        return std::nullopt;

    const auto parts = juce::StringArray::fromTokens (remaining, ".", "");

    if (parts.size() > 4)
        return std::nullopt;

    std::vector<int> result;

    for (const auto& part : parts)
    {
        // Six digits fit an int with room to spare; the length counts, so "0000007" is refused
        // too.
        if (part.length() > 6)
            return std::nullopt;

        result.push_back (part.getIntValue());
    }

    return result;
}

int compareVersions (const std::vector<int>& a, const std::vector<int>& b)
{
    const auto length = std::max (a.size(), b.size());

    for (size_t i = 0; i < length; ++i)
    {
        const auto partA = i < a.size() ? a[i] : 0;
        const auto partB = i < b.size() ? b[i] : 0;

        if (partA != partB)
            return partA < partB ? -1 : 1;
    }

    return 0;
}

juce::String versionToString (const std::vector<int>& version)
{
    juce::StringArray parts;

    for (auto part : version)
        parts.add (juce::String (part));

    return parts.joinIntoString (".");
}

VersionNumber osVersionFromName (const juce::String& osName)
{
    const auto words = juce::StringArray::fromTokens (osName, " ", "");

    // Searches from the end, and the first hit decides even if it does not parse.
    for (int i = words.size(); --i >= 0;)
        if (juce::CharacterFunctions::isDigit (words[i][0]))
            return parseVersion (words[i]);

    return std::nullopt;
}

VersionNumber hostOsVersion()
{
    return osVersionFromName (juce::SystemStats::getOperatingSystemName());
}

bool meetsMinimumOs (const std::vector<int>& hostVersion, const std::vector<int>& minimum)
{
    // Host 8.1 against 10.0.19041 compares with 10.0 and fails, as 8 < 10.
    const auto known = std::min (hostVersion.size(), minimum.size());
    const std::vector<int> comparable (minimum.begin(), minimum.begin() + (std::ptrdiff_t) known);
    return compareVersions (hostVersion, comparable) >= 0;
}
} // namespace tessaly::update

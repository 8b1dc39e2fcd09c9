// Version numbers of the update checker: reading, comparing and printing them,
// and the running operating system's version.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace tessaly::update
{
/** 1 to 4 parts, most significant first, each 0..999999; no value when the text
    was not a version number. */
using VersionNumber = std::optional<std::vector<int>>;

/** Reads "1.0.1", "v2.5" or "7"; no value for anything else. */
VersionNumber parseVersion (const juce::String& text);

/** -1 when a is older than b, 0 when equal, 1 when newer; missing parts count as 0. */
int compareVersions (const std::vector<int>& a, const std::vector<int>& b);

/** The parts in decimal joined with "."; empty for an empty list. */
juce::String versionToString (const std::vector<int>& version);

/** The version in an operating system's name ("Windows 8.1" gives 8.1): the last
    word that begins with a digit, parsed; no value when there is none or it does
    not parse. */
VersionNumber osVersionFromName (const juce::String& osName);

/** The running operating system's version (see osVersionFromName). */
VersionNumber hostOsVersion();

/** True when the host's version meets a minimum. The host's version carries only
    the parts the system name tells ("10", "8.1"), so the minimum is compared on
    that many parts: a minimum of 10.0.19041 is met by a host of 10. */
bool meetsMinimumOs (const std::vector<int>& hostVersion, const std::vector<int>& minimum);
} // namespace tessaly::update

// The platform this plug-in is built for, as the update list names it ("win-x64",
// "linux-x64", ...), and the word for its operating system in messages.
#pragma once

#include <juce_core/juce_core.h>

namespace tessaly::update
{
/** The update list's id of the platform this build runs on. */
juce::String buildPlatformId();

/** The operating system's name for messages ("Windows", "Linux", "macOS"). */
juce::String buildOsName();
} // namespace tessaly::update

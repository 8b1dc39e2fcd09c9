/*
 * Preprocessor branches pick both texts, so they describe the build and not the machine: an x64
 * build running under emulation on an ARM computer still says x64.
 */
#include "update/BuildPlatform.h"

namespace tessaly::update
{
namespace
{
    // The 64-bit tests come first because JUCE_ARM and JUCE_INTEL are set for both widths.
    juce::String architectureSuffix()
    {
       #if JUCE_ARM && JUCE_64BIT
        return "arm64";
       #elif JUCE_ARM
        return "arm";
       #elif JUCE_INTEL && JUCE_64BIT
        return "x64";
       #elif JUCE_INTEL
        return "x86";
       #else
        return "unknown";
       #endif
    }
} // namespace

juce::String buildPlatformId()
{
   #if JUCE_WINDOWS
    return "win-" + architectureSuffix();
   #elif JUCE_MAC
    return "mac-" + architectureSuffix();
   #elif JUCE_LINUX || JUCE_BSD
    return "linux-" + architectureSuffix();
   #else
    return "unknown-" + architectureSuffix();
   #endif
}

juce::String buildOsName()
{
   #if JUCE_WINDOWS
    return "Windows";
   #elif JUCE_MAC
    return "macOS";
   #elif JUCE_LINUX || JUCE_BSD
    return "Linux";
   #else
    return "this operating system";
   #endif
}
} // namespace tessaly::update

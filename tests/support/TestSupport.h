// Small helpers shared by the test files.
#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** The temporary HOME that the test main points every test at. */
juce::File temporaryHome();
} // namespace testsupport

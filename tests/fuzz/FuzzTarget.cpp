// A libFuzzer target: HALVORN_FUZZ_ENTRY names the entry point it feeds.
#include "FuzzEntryPoints.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Preset folders and settings go to a throw-away home, as in the tests.
    static char home[] = "/tmp/halvorn-fuzz-home-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);

    // Started for the whole run and never shut down: libFuzzer leaves through exit(),
    // after JUCE's own static lists are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::HALVORN_FUZZ_ENTRY (data, size);
    return 0;
}

// A libFuzzer target: HALVORN_FUZZ_ENTRY names the entry point it feeds.
#include "FuzzEntryPoints.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Preset folders and settings go to a throw-away home, as in the tests: in
    // memory where the system has such a folder, as JUCE flushes every file it
    // writes through to the disk, which would slow the file targets to a crawl.
    static char inMemory[] = "/dev/shm/halvorn-fuzz-home-XXXXXX";
    static char onDisk[] = "/tmp/halvorn-fuzz-home-XXXXXX";

    static const char* home = nullptr;

    for (auto* folder : { inMemory, onDisk })
    {
        if (mkdtemp (folder) != nullptr)
        {
            home = folder;
            setenv ("HOME", home, 1);
            break;
        }
    }

    // Removed when the run ends (not after a crash: the failing input may need it).
    std::atexit ([]
    {
        if (home != nullptr)
        {
            std::error_code ignored;
            std::filesystem::remove_all (home, ignored);
        }
    });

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

#include "fuzz/FuzzEntryPoints.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
    /** Every file of one target's folder below tests/fuzz (corpus/ or regressions/). */
    juce::Array<juce::File> inputsOf (const char* kind, const char* target)
    {
        const auto folder = juce::File (HALVORN_FUZZ_INPUTS_DIR).getChildFile (kind).getChildFile (target);
        auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*");
        files.sort();
        return files;
    }

    void replay (const char* kind, bool mustExist)
    {
        for (const auto& entry : fuzzing::entries)
        {
            const auto files = inputsOf (kind, entry.name);

            if (mustExist)
            {
                EXPECT_FALSE (files.isEmpty()) << entry.name;
            }

            for (const auto& file : files)
            {
                SCOPED_TRACE (juce::String (entry.name) + "/" + file.getFileName());
                juce::MemoryBlock bytes;
                ASSERT_TRUE (file.loadFileAsData (bytes));
                entry.feed (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            }
        }
    }
} // namespace

// Each input once crashed or tripped a sanitizer; it must now pass quietly
// (the sanitizer builds run this test too).
TEST (FuzzRegressions, EveryKeptFailingInputPasses)
{
    replay ("regressions", false);
}

TEST (FuzzRegressions, EverySeedPasses)
{
    replay ("corpus", true);
}

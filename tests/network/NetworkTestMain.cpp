// Entry point of the network tests: HOME and the temporary folder point at a
// fresh folder, JUCE is started (its message loop delivers the jobs' results),
// then GoogleTest runs.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    std::string pattern = "/tmp/halvorn-network-test-XXXXXX";
    const char* made = mkdtemp (pattern.data());

    if (made != nullptr)
    {
        setenv ("HOME", made, 1);
        setenv ("TMPDIR", made, 1);
    }

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    if (made != nullptr)
        juce::File (made).deleteRecursively();

    return result;
}

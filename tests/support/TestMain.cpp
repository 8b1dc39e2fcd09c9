// Test entry point: points HOME at a fresh temporary folder (settings and presets
// live under it), starts JUCE without a display, then runs GoogleTest.
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
    std::string& homePath()
    {
        static std::string path;
        return path;
    }

    void makeTemporaryHome()
    {
        std::string pattern = "/tmp/halvorn-test-home-XXXXXX";
        if (auto* made = mkdtemp (pattern.data()))
        {
            homePath() = made;
            setenv ("HOME", made, 1);
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DATA_HOME");
        }
    }
} // namespace

juce::File testsupport::temporaryHome()
{
    return juce::File (homePath());
}

int main (int argc, char** argv)
{
    makeTemporaryHome();
    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    if (! homePath().empty())
        juce::File (homePath()).deleteRecursively();

    return result;
}

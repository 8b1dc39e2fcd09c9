// Entry point of the hosting tests: points HOME at a fresh temporary folder (the
// plug-in's settings and presets live under it), starts JUCE without a display,
// then runs GoogleTest.
#include "PluginWindow.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    // Before anything opens a display: the window tests open the plug-in's window.
    halvornhost::initialiseX11ForWindows();

    std::string home = "/tmp/halvorn-hosting-home-XXXXXX";
    const bool madeHome = mkdtemp (home.data()) != nullptr;

    if (madeHome)
    {
        setenv ("HOME", home.c_str(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("XDG_DATA_HOME");
    }

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    if (madeHome)
        juce::File (home).deleteRecursively();

    return result;
}

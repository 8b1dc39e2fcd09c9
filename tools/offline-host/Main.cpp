// halvorn-host: the offline host's console program.
#include "HostCommandLine.h"
#include "PluginWindow.h"

#include <iostream>

// The exit status is 0 for success or help, 1 for a failed run and 2 for bad arguments.
int main (int argc, char* argv[])
{
    // Before anything opens a display: the plug-in's window may be opened.
    halvornhost::initialiseX11ForWindows();

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    const auto parsed = halvornhost::parseHostCommandLine (arguments);

    if (parsed.showHelp)
    {
        std::cout << halvornhost::getHostUsage();
        return 0;
    }

    if (! parsed.ok)
    {
        std::cerr << "halvorn-host: " << parsed.error << std::endl;
        return 2;
    }

    int exitCode = 0;
    {
        // JUCE starts only after parsing, so help and argument errors never need it.
        juce::ScopedJuceInitialiser_GUI juce;
        const auto run = halvornhost::runHost (parsed.options);

        // Printed even for a failed run, to show which steps finished before the error.
        for (auto& line : run.output)
            std::cout << line << "\n";

        std::cout << std::flush;

        if (run.exitCode != 0)
            std::cerr << "halvorn-host: " << run.error << std::endl;

        exitCode = run.exitCode;
        // Runs while the initialiser is alive, before JUCE shuts down.
        juce::DeletedAtShutdown::deleteAll();
    }

    return exitCode;
}

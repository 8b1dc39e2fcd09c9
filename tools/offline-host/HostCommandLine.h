// The halvorn-host command line: its options, their parsing with clear messages,
// and one complete run (load, edit, render, save) whose output the program prints.
#pragma once

#include "OfflineHost.h"
#include "TestSignals.h"

#include <optional>
#include <vector>

namespace halvornhost
{
struct ParameterEdit
{
    juce::String parameter;  ///< name or index
    juce::String value;      ///< a normalised number, or a text when byText is set
    bool byText = false;
};

struct HostOptions
{
    juce::File plugin;
    bool list = false;
    std::optional<int> program;
    std::vector<ParameterEdit> edits;  ///< applied in command-line order
    juce::File input;
    std::optional<TestSignal> signal;
    double seconds = 2.0;
    double tailSeconds = 0.0;
    std::optional<double> sampleRate;
    BlockPlan blocks = BlockPlan::fixed (512);
    std::optional<int> channels;
    double bpm = 120.0;
    int bitsPerSample = 32;
    juce::File output;
    juce::File saveState;
    juce::File loadState;
    juce::File snapshot;             ///< a PNG picture of the plug-in's window
    std::optional<double> scale;     ///< resize the window to this many times its opening size first
};

struct ParsedCommandLine
{
    bool ok = false;
    bool showHelp = false;
    HostOptions options;
    juce::String error;
};

struct HostRunResult
{
    int exitCode = 0;
    juce::StringArray output;  ///< lines for standard output
    juce::String error;        ///< one message for standard error when the run failed
};

juce::String getHostUsage();

/** Parses the arguments after the program name. */
ParsedCommandLine parseHostCommandLine (const juce::StringArray& arguments);

/** Runs the options on the message thread: 0 on success, 1 when a step fails. */
HostRunResult runHost (const HostOptions& options);
} // namespace halvornhost

/*
 * Turns the argument list into a HostOptions and carries out one run from it, leaving the printing
 * to the caller. The parser stops at the first bad argument with a message; once it reports ok,
 * the ranges and combinations have been checked and runHost relies on them. A run drives one local
 * OfflineHost in a fixed order: read the input, load, set the channels, restore, select, edit,
 * list, render, snapshot, save. The first step that fails ends the run with exit code 1 and keeps
 * the lines gathered so far.
 */
#include "HostCommandLine.h"

#include "AudioFiles.h"
#include "PluginWindow.h"

#include <cmath>
#include <cstdlib>

namespace halvornhost
{
namespace
{
    /** A whole argument read as a finite number ("0.5", "-3", "1e3"); nothing else. */
    bool readNumber (const juce::String& text, double& result)
    {
        // The std::string copy must outlive the parse, because strtod returns a pointer into its
        // characters.
        const auto trimmed = text.trim().toStdString();

        if (trimmed.empty())
            return false;

        char* end = nullptr;
        const auto value = std::strtod (trimmed.c_str(), &end);

        // The end pointer must reach the last character, so "0.5x" is refused although strtod
        // reads 0.5 from it. The finite check turns away "inf", "nan" and overflows such as
        // "1e999".
        if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
            return false;

        // The result is written only on success, so a caller's value survives a refused text.
        result = value;
        return true;
    }

    // Goes through readNumber, so "1e3" counts as 1000 and "2.0" as 2, while "2.5" fails the floor
    // test. The limit of one million keeps the cast to int within range.
    bool readWholeNumber (const juce::String& text, int& result)
    {
        double value = 0.0;

        if (! readNumber (text, value) || value != std::floor (value) || std::abs (value) > 1.0e6)
            return false;

        result = (int) value;
        return true;
    }

    // Starts from a fresh object whose ok is false, so options read before the error do not reach
    // the caller.
    ParsedCommandLine failure (const juce::String& message)
    {
        ParsedCommandLine parsed;
        parsed.error = message;
        return parsed;
    }

    /** Mono to stereo copies the channel; stereo to mono takes the mean. */
    juce::AudioBuffer<float> withChannels (const juce::AudioBuffer<float>& source, int numChannels)
    {
        // Equal counts return a plain copy, which the caller may lengthen without touching the
        // source.
        if (source.getNumChannels() == numChannels)
            return source;

        juce::AudioBuffer<float> result (numChannels, source.getNumSamples());
        const auto n = source.getNumSamples();

        if (numChannels == 2)
        {
            result.copyFrom (0, 0, source, 0, 0, n);
            result.copyFrom (1, 0, source, 0, 0, n);
        }
        else
        {
            // Each side enters at half gain, so samples of 0.8 and 0.4 become 0.6 and two
            // full-scale channels cannot exceed full scale. The copy has to come first, since
            // addFrom adds to what the channel already holds.
            result.copyFrom (0, 0, source.getReadPointer (0), n, 0.5f);
            result.addFrom (0, 0, source, 1, 0, n, 0.5f);
        }

        return result;
    }

    // Both markers are three characters wide, so the names line up: program 3, when current,
    // starts with "  3 * " and program 4 with "  4   ".
    juce::StringArray describePrograms (const OfflineHost& host)
    {
        juce::StringArray lines;
        const auto names = host.getProgramNames();
        const auto current = host.getInstance()->getCurrentProgram();

        for (int i = 0; i < names.size(); ++i)
            lines.add (juce::String (i).paddedLeft (' ', 3) + (i == current ? " * " : "   ") + names[i]);

        return lines;
    }
} // namespace

// The signal names come from getTestSignalNames, as in the parser's error message, so the two
// lists agree. The defaults quoted here are plain text and must be kept in step with those in
// HostOptions.
juce::String getHostUsage()
{
    return "Usage: halvorn-host --plugin PATH [options]\n"
           "\n"
           "Loads a VST3 plug-in as a host does and renders audio through it offline.\n"
           "\n"
           "  --plugin PATH          the .vst3 bundle to load (required)\n"
           "  --list                 print the parameters with their current texts, and the programs\n"
           "  --program N            select program N (0 is the first)\n"
           "  --set NAME=VALUE       set a parameter (name or index) to a normalised value 0..1\n"
           "  --set-text NAME=TEXT   set a parameter from a text, as typed into a host (\"7.8 s\", \"-3 dB\")\n"
           "  --input FILE.wav       render this mono or stereo WAV file\n"
           "  --signal NAME          or render a generated signal: " + getTestSignalNames() + "\n"
           "  --seconds S            length of the generated signal (default 2)\n"
           "  --tail S               render S seconds of silence after the input, for the reverb tail\n"
           "  --rate R               sample rate in Hz (default: the input file's, else 48000)\n"
           "  --block B              block size, or a cycle of sizes such as 1,7,64,513 (default 512)\n"
           "  --channels 1|2         mono or stereo buses (default: the input file's, else 2)\n"
           "  --bpm T                tempo the host reports (default 120)\n"
           "  --bits 16|24|32        output WAV format (default 32-bit float)\n"
           "  --output FILE.wav      where the rendered audio goes\n"
           "  --load-state FILE      restore a state saved with --save-state before anything else\n"
           "  --save-state FILE      save the plug-in's state after the run\n"
           "  --snapshot FILE.png    open the plug-in's window as a host does and save a picture of it\n"
           "                         (needs an X display, e.g. under xvfb-run)\n"
           "  --scale S              first resize the window to S times the size it opens at (0.5 to 4)\n"
           "  --help                 show this text\n"
           "\n"
           "Edits are applied in this order: --load-state, --program, then --set and --set-text\n"
           "in the order given; a render and the snapshot follow them. Exit status: 0 on success, 1 when a step fails, 2 for bad arguments.\n";
}

// Reads the arguments from left to right and then checks how they combine. When a single-valued
// option is repeated the last one wins, while --set and --set-text add up in order.
ParsedCommandLine parseHostCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine parsed;
    auto& options = parsed.options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help ends the parsing at once and counts as ok, so it works without --plugin. Arguments
        // before it have already been checked, so a bad one there is reported instead.
        if (argument == "--help" || argument == "-h")
        {
            parsed.showHelp = true;
            parsed.ok = true;
            return parsed;
        }

        if (argument == "--list")
        {
            options.list = true;
            continue;
        }

        // An option that takes a value needs both an entry here and a branch below. Without the
        // entry it is reported as unknown; without the branch its value would be read and dropped.
        static const juce::StringArray withValue { "--plugin", "--program", "--set", "--set-text", "--input",
                                                   "--signal", "--seconds", "--tail", "--rate", "--block",
                                                   "--channels", "--bpm", "--bits", "--output",
                                                   "--save-state", "--load-state", "--snapshot", "--scale" };

        if (! withValue.contains (argument))
            return failure ("Unknown option \"" + argument + "\". Run with --help to see the options.");

        if (i + 1 >= arguments.size())
            return failure ("The option " + argument + " needs a value.");

        // Advancing i here makes the loop skip the value. The next argument is taken whatever it
        // looks like, so a value may start with a dash.
        const auto value = arguments[++i];
        double number = 0.0;
        int whole = 0;

        // Relative paths are resolved against the working directory, and getChildFile returns an
        // absolute path as it is.
        if (argument == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--output")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--save-state")
            options.saveState = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--load-state")
            options.loadState = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--snapshot")
            options.snapshot = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--scale")
        {
            if (! readNumber (value, number) || number < 0.5 || number > 4.0)
                return failure ("--scale needs a factor from 0.5 to 4; \"" + value + "\" is not one.");

            options.scale = number;
        }
        else if (argument == "--program")
        {
            if (! readWholeNumber (value, whole) || whole < 0)
                return failure ("--program needs a program number from 0 up; \"" + value + "\" is not one.");

            options.program = whole;
        }
        else if (argument == "--set" || argument == "--set-text")
        {
            // The split is at the first '=', so the text after it may contain more of them. The
            // name is trimmed but the setting is not: "Decay = 7.8 s" gives "Decay" and " 7.8 s".
            const auto name = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto setting = value.fromFirstOccurrenceOf ("=", false, false);

            if (! value.contains ("=") || name.isEmpty())
                return failure (argument + " needs NAME=VALUE, for example " + argument
                                + (argument == "--set" ? " Mix=0.5" : " \"Decay=7.8 s\"") + "; \"" + value + "\" has no name or no '='.");

            ParameterEdit edit { name, setting, argument == "--set-text" };

            if (! edit.byText)
            {
                // A number is checked here but stored as text in the edit, and runHost converts
                // it. A text for --set-text cannot be checked yet, because only the loaded plug-in
                // can read it.
                if (! readNumber (setting, number) || number < 0.0 || number > 1.0)
                    return failure ("--set " + value + ": the value must be a normalised number from 0 to 1. "
                                    "Use --set-text for texts such as \"7.8 s\" or \"-3 dB\".");
            }

            options.edits.push_back (edit);
        }
        else if (argument == "--signal")
        {
            TestSignal signal {};

            if (! parseTestSignal (value, signal))
                return failure ("Unknown signal \"" + value + "\"; choose one of " + getTestSignalNames() + ".");

            options.signal = signal;
        }
        else if (argument == "--seconds")
        {
            if (! readNumber (value, number) || number <= 0.0 || number > 3600.0)
                return failure ("--seconds needs a length above 0 and up to 3600 seconds; \"" + value + "\" is not one.");

            options.seconds = number;
        }
        else if (argument == "--tail")
        {
            if (! readNumber (value, number) || number < 0.0 || number > 600.0)
                return failure ("--tail needs a length from 0 to 600 seconds; \"" + value + "\" is not one.");

            options.tailSeconds = number;
        }
        else if (argument == "--rate")
        {
            if (! readNumber (value, number) || number < 8000.0 || number > 768000.0)
                return failure ("--rate needs a sample rate from 8000 to 768000 Hz; \"" + value + "\" is not one.");

            options.sampleRate = number;
        }
        else if (argument == "--block")
        {
            // BlockPlan::parse sets no upper limit of its own beyond six digits, so the largest
            // size is checked here against the 65536 that OfflineHost::prepare accepts. With
            // "64,70000" the parse succeeds and this second test refuses it.
            if (! BlockPlan::parse (value, options.blocks) || options.blocks.largest() > 65536)
                return failure ("--block needs a block size from 1 to 65536, or a list such as 1,7,64,513; \""
                                + value + "\" is not one.");
        }
        else if (argument == "--channels")
        {
            if (! readWholeNumber (value, whole) || (whole != 1 && whole != 2))
                return failure ("--channels must be 1 (mono) or 2 (stereo); \"" + value + "\" was given.");

            options.channels = whole;
        }
        else if (argument == "--bpm")
        {
            if (! readNumber (value, number) || number < 1.0 || number > 999.0)
                return failure ("--bpm needs a tempo from 1 to 999; \"" + value + "\" is not one.");

            options.bpm = number;
        }
        else if (argument == "--bits")
        {
            if (! readWholeNumber (value, whole) || (whole != 16 && whole != 24 && whole != 32))
                return failure ("--bits must be 16, 24 or 32; \"" + value + "\" was given.");

            options.bitsPerSample = whole;
        }
    }

    // The checks from here on wait until the loop is done, so the order in which options were
    // typed does not matter. A default-made File means that the option was not given.
    if (options.plugin == juce::File())
        return failure ("Which plug-in? Give its bundle with --plugin PATH (run with --help for the options).");

    const auto hasInput = options.input != juce::File();

    if (hasInput && options.signal.has_value())
        return failure ("Give either --input or --signal, not both.");

    // Together with the next check this makes an output path and a source come as a pair, so
    // runHost can take a set output as the sign to render.
    if ((hasInput || options.signal.has_value()) && options.output == juce::File())
        return failure ("Rendering needs an output file: add --output FILE.wav.");

    if (options.output != juce::File() && ! hasInput && ! options.signal.has_value())
        return failure ("--output needs something to render: add --input FILE.wav or --signal NAME.");

    if (options.scale.has_value() && options.snapshot == juce::File())
        return failure ("--scale sizes the window for a snapshot: add --snapshot FILE.png.");

    if (options.snapshot != juce::File() && ! options.snapshot.hasFileExtension ("png"))
        return failure ("--snapshot writes a PNG picture; give a file name ending in .png.");

    // Apart from the help case, this is the one place where ok becomes true.
    parsed.ok = true;
    return parsed;
}

// Expects options that passed parseHostCommandLine; combinations such as an output without a
// source are not checked again here. Work done before a failing step stays done, so a rendered
// file remains when the snapshot after it fails.
HostRunResult runHost (const HostOptions& options)
{
    HostRunResult run;

    // Returns a copy of run with the error filled in, so the lines from finished steps still reach
    // the caller.
    const auto fail = [&run] (const juce::String& message)
    {
        run.exitCode = 1;
        run.error = message;
        return run;
    };

    // Without an input file this keeps a rate of 0 and no channels, and the choices below read
    // those values as "no file given".
    AudioFileContents source;

    if (options.input != juce::File())
        if (auto read = readWavFile (options.input, source); read.failed())
            return fail (read.getErrorMessage());

    // The rate is taken from --rate, else from the file, else 48000. The plug-in is created with
    // it even when nothing is rendered.
    const auto sampleRate = options.sampleRate.value_or (source.sampleRate > 0.0 ? source.sampleRate : 48000.0);

    // The comparison is exact, so --rate may be repeated beside an input file only with the file's
    // own rate.
    if (source.sampleRate > 0.0 && options.sampleRate.has_value() && *options.sampleRate != source.sampleRate)
        return fail ("The input file runs at " + juce::String (source.sampleRate) + " Hz but --rate asks for "
                     + juce::String (*options.sampleRate) + " Hz; this host does not resample. Leave out --rate.");

    // A stereo file with --channels 1 gives a mono set-up, and withChannels mixes the audio down
    // to match before rendering.
    const auto numChannels = options.channels.value_or (source.samples.getNumChannels() > 0 ? source.samples.getNumChannels() : 2);

    OfflineHost host;

    // The largest size of the cycle is passed, since no later block may exceed it: 1,7,64,513
    // loads with 513.
    if (auto loaded = host.load (options.plugin, sampleRate, options.blocks.largest()); loaded.failed())
        return fail (loaded.getErrorMessage());

    // The channels are set before the plug-in is first prepared, so setLayout has nothing to
    // release and bring back.
    if (auto layout = host.setChannels (numChannels); layout.failed())
        return fail (layout.getErrorMessage());

    host.getPlayHead().setTempo (options.bpm);

    // The state comes first because it may replace the program and the parameters; restored later,
    // it would undo the edits that follow.
    if (options.loadState != juce::File())
    {
        if (auto restored = host.loadStateFromFile (options.loadState); restored.failed())
            return fail (restored.getErrorMessage());

        run.output.add ("Restored the state from " + options.loadState.getFullPathName());
    }

    if (options.program.has_value())
    {
        if (auto selected = host.selectProgram (*options.program); selected.failed())
            return fail (selected.getErrorMessage());

        // Indexing the names needs no check here, as selectProgram has already refused numbers
        // outside the list.
        run.output.add ("Program " + juce::String (*options.program) + ": " + host.getProgramNames()[*options.program]);
    }

    // Edits run in the order given, so of two edits to one parameter the later one stands.
    for (const auto& edit : options.edits)
    {
        const auto result = edit.byText ? host.setParameterText (edit.parameter, edit.value)
                                        : host.setParameterValue (edit.parameter, (float) edit.value.getDoubleValue());

        if (result.failed())
            return fail (result.getErrorMessage());

        // The pointer cannot be null: the edit above succeeded, and it looked the parameter up by
        // the same key. The text is read back from the plug-in, so the line shows the value it
        // settled on and not the one typed.
        auto* parameter = host.findParameter (edit.parameter);
        run.output.add (parameter->getName (1024) + " = " + host.getParameterText (edit.parameter));
    }

    // Listing comes after the edits, so the values and the current program shown include them.
    if (options.list)
    {
        run.output.add ("Plug-in: " + host.getDescription().name + " " + host.getDescription().version
                        + " by " + host.getDescription().manufacturerName);
        run.output.add ("Parameters:");
        run.output.addArray (host.describeParameters());

        if (host.getNumPrograms() > 0)
        {
            run.output.add ("Programs:");
            run.output.addArray (describePrograms (host));
        }
    }

    if (options.output != juce::File())
    {
        auto audio = options.signal.has_value()
                         ? makeTestSignal (*options.signal, sampleRate, numChannels, options.seconds)
                         : withChannels (source.samples, numChannels);

        const auto inputLength = audio.getNumSamples();
        const auto tailLength = (int) std::round (options.tailSeconds * sampleRate);
        // The flags keep the existing samples and clear the added ones, so the tail is silence.
        // For example, 2 s of signal and a tail of 1.5 s at 48000 Hz give 96000 + 72000 = 168000
        // samples.
        audio.setSize (numChannels, inputLength + tailLength, true, true, false);

        // The state, program and edits are in place by now, and preparing also puts the play head
        // back to sample 0.
        if (auto prepared = host.prepare (sampleRate, options.blocks.largest()); prepared.failed())
            return fail (prepared.getErrorMessage());

        // Renders in place: audio goes in as the source and comes out holding the plug-in's
        // output.
        if (auto rendered = host.render (audio, options.blocks); rendered.failed())
            return fail (rendered.getErrorMessage());

        host.release();

        // The whole result is scanned before a file is touched, so one NaN or infinite sample
        // leaves an existing output file unchanged. Channels are counted from 1 in the message and
        // samples from 0.
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto* samples = audio.getReadPointer (channel);

            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    return fail ("The plug-in produced a sample that is not a finite number (channel "
                                 + juce::String (channel + 1) + ", sample " + juce::String (i) + "); nothing was written.");
        }

        if (auto written = writeWavFile (options.output, audio, sampleRate, options.bitsPerSample); written.failed())
            return fail (written.getErrorMessage());

        // The peak is the largest absolute sample over all channels. A peak of 0.5 prints as -6.0
        // dBFS, and silence prints as -100.0, the floor of gainToDecibels.
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());
        run.output.add ("Rendered " + juce::String ((double) audio.getNumSamples() / sampleRate, 2) + " s, "
                        + juce::String (numChannels) + " channel(s) at " + juce::String (sampleRate) + " Hz in blocks of "
                        + options.blocks.describe() + " (peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1)
                        + " dBFS) to " + options.output.getFullPathName());

        // A sample value of 1.0 is 0 dBFS. The 32-bit file holds floats and keeps larger values,
        // so the note is for the integer formats alone.
        if (peak > 1.0f && options.bitsPerSample < 32)
            run.output.add ("Note: the audio goes above 0 dBFS and is clipped in a " + juce::String (options.bitsPerSample)
                            + "-bit file; lower the output or use --bits 32.");
    }

    if (options.snapshot != juce::File())
    {
        // The window refers to the host's instance, so it lives in this block and is gone before
        // the host is destroyed.
        PluginWindow window (*host.getInstance());

        if (auto opened = window.open(); opened.failed())
            return fail (opened.getErrorMessage());

        if (options.scale.has_value())
        {
            // The opening size is read once before resizing, so both sides scale from the same
            // bounds: 750 x 401 at 0.6 becomes 450 x 241.
            const auto opening = window.getBounds();
            window.resize (juce::roundToInt (opening.getWidth() * *options.scale),
                           juce::roundToInt (opening.getHeight() * *options.scale));
        }

        juce::Image picture;

        if (auto captured = window.capture (picture); captured.failed())
            return fail (captured.getErrorMessage());

        // FileOutputStream opens an existing file at its end, so without this the new picture
        // would be appended to the old one.
        options.snapshot.deleteFile();
        juce::FileOutputStream out (options.snapshot);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (picture, out))
            return fail ("The snapshot could not be written to " + options.snapshot.getFullPathName()
                         + ". Check that the folder exists and can be written to.");

        run.output.add ("Snapshot of the window (" + juce::String (picture.getWidth()) + " x "
                        + juce::String (picture.getHeight()) + ") to " + options.snapshot.getFullPathName());
    }

    // Saved last, so the file also holds whatever the render or the open window changed in the
    // plug-in.
    if (options.saveState != juce::File())
    {
        if (auto saved = host.saveStateToFile (options.saveState); saved.failed())
            return fail (saved.getErrorMessage());

        run.output.add ("Saved the state to " + options.saveState.getFullPathName());
    }

    return run;
}
} // namespace halvornhost

// The halvorn-host command line: bad arguments are refused with a message, and
// whole runs render WAV files, apply programs and edits, and carry state files.
#include "AudioFiles.h"
#include "HostCommandLine.h"
#include "HostFixture.h"

using halvornhost::parseHostCommandLine;
using halvornhost::runHost;

namespace
{
// Copies the items into JUCE strings before returning, so a pointer from toRawUTF8() on a
// temporary, such as path ("o.wav").toRawUTF8(), only has to live until the end of the expression
// that calls this.
juce::StringArray args (std::initializer_list<const char*> items)
{
    juce::StringArray result;

    for (auto* item : items)
        result.add (item);

    return result;
}

class HostCommandLine : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so files rendered before the failure are removed as well.
    void TearDown() override { folder.deleteRecursively(); }

    // Returns the string by value. Where the characters are needed beyond one expression, the
    // tests keep the result in a local first, as with `rendered` and `state`.
    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

    juce::String plugin = hostingtest::pluginBundle().getFullPathName();
    // createTempFile only picks an unused name and creates nothing, so the folder does not exist
    // until a run writes into it. GoogleTest builds a new fixture object for each test, which
    // gives each its own folder.
    juce::File folder = juce::File::createTempFile ("halvorn-host-cli");
};
} // namespace

// Covers the parser alone: runHost is not called, so "x.vst3" does not have to exist. What is
// refused here is found from the arguments themselves, before any plug-in is loaded.
TEST_F (HostCommandLine, RefusesBadArgumentsWithAMessage)
{
    // Apart from the first two rows, a plug-in is named so that the complaint is about the option
    // under test. "nan" has its own row because it parses as a number, yet compares false with any
    // limit and could slip past a plain range check. "Mix=half" must point to --set-text, since
    // --set takes a normalised number.
    const struct { juce::StringArray arguments; const char* messagePart; } cases[] {
        { args ({}), "--plugin" },
        { args ({ "--plugin" }), "needs a value" },
        { args ({ "--plugin", "x.vst3", "--frobnicate" }), "Unknown option" },
        { args ({ "--plugin", "x.vst3", "--set", "Mix" }), "NAME=VALUE" },
        { args ({ "--plugin", "x.vst3", "--set", "Mix=1.5" }), "from 0 to 1" },
        { args ({ "--plugin", "x.vst3", "--set", "Mix=half" }), "--set-text" },
        { args ({ "--plugin", "x.vst3", "--program", "-1" }), "program number" },
        { args ({ "--plugin", "x.vst3", "--signal", "chirp", "--output", "o.wav" }), "Unknown signal" },
        { args ({ "--plugin", "x.vst3", "--signal", "sine" }), "--output" },
        { args ({ "--plugin", "x.vst3", "--output", "o.wav" }), "something to render" },
        { args ({ "--plugin", "x.vst3", "--input", "a.wav", "--signal", "sine", "--output", "o.wav" }), "not both" },
        { args ({ "--plugin", "x.vst3", "--rate", "0" }), "sample rate" },
        { args ({ "--plugin", "x.vst3", "--block", "0" }), "block size" },
        { args ({ "--plugin", "x.vst3", "--block", "64,,x" }), "block size" },
        { args ({ "--plugin", "x.vst3", "--channels", "6" }), "1 (mono) or 2 (stereo)" },
        { args ({ "--plugin", "x.vst3", "--seconds", "nan" }), "--seconds" },
        { args ({ "--plugin", "x.vst3", "--bits", "8" }), "16, 24 or 32" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseHostCommandLine (c.arguments);
        EXPECT_FALSE (parsed.ok) << c.arguments.joinIntoString (" ");
        // Only a fragment is matched, so the wording may change as long as the message still names
        // the option or rule that was broken.
        EXPECT_TRUE (parsed.error.contains (c.messagePart)) << parsed.error;
    }

    // Help has to work without --plugin, although the empty command line in the first row is
    // refused for lacking it.
    EXPECT_TRUE (parseHostCommandLine (args ({ "--help" })).showHelp);
}

// The counterpart of the parser test: these arguments are well formed, and the fault only shows
// once runHost uses the plug-in or the files.
TEST_F (HostCommandLine, FailingStepsExitWithOneAndSayWhy)
{
    // Program 10 passes the parser, which refuses -1, and fails in the run: the plug-in has ten
    // programs, numbered 0 to 9, so 10 is the first number past the end.
    const struct { juce::StringArray arguments; const char* messagePart; } cases[] {
        { args ({ "--plugin", "/nonexistent/Halvorn.vst3", "--list" }), "does not exist" },
        { args ({ "--plugin", plugin.toRawUTF8(), "--program", "10" }), "0 to 9" },
        { args ({ "--plugin", plugin.toRawUTF8(), "--set-text", "Loudness=3" }), "no parameter" },
        { args ({ "--plugin", plugin.toRawUTF8(), "--input", path ("missing.wav").toRawUTF8(), "--output", path ("o.wav").toRawUTF8() }), "does not exist" },
        { args ({ "--plugin", plugin.toRawUTF8(), "--load-state", path ("missing.state").toRawUTF8() }), "does not exist" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parseHostCommandLine (c.arguments);
        // Stops the test here, because the options of a refused command line must not be run.
        ASSERT_TRUE (parsed.ok) << parsed.error;
        const auto run = runHost (parsed.options);
        EXPECT_EQ (run.exitCode, 1) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.error.contains (c.messagePart)) << run.error;
    }
}

// Gives one edit as text and one as a normalised value, so both routes are seen in the same
// output: Mix=1 has to come back as "100 %".
TEST_F (HostCommandLine, ListsTheParametersWithTheirTexts)
{
    const auto parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--set-text", "Decay=20 s",
                                                      "--set", "Mix=1", "--list" }));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    const auto run = runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;

    const auto text = run.output.joinIntoString ("\n");
    EXPECT_TRUE (text.contains ("Decay = 20 s")) << text;
    EXPECT_TRUE (text.contains ("Mix = 100 %")) << text;
    // The list pads names to twelve characters, so "Tone" is followed by eight spaces; changing
    // the column width breaks this check. Tone was not edited and shows its default.
    EXPECT_TRUE (text.contains ("Tone        8.1 kHz")) << text;
    EXPECT_TRUE (text.contains ("Shimmer / Octave Halo")) << text;
    // The VST3 wrapper adds MIDI controller parameters of its own, which would bury the twelve
    // real ones if they were listed.
    EXPECT_FALSE (text.contains ("MIDI CC")) << text;
}

TEST_F (HostCommandLine, RendersSignalsAndFilesInTheAskedFormat)
{
    const auto rendered = path ("voice.wav");
    // The block sizes are deliberately uneven, from a single sample to 513, and must not affect
    // the length of the result.
    auto parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--signal", "voice", "--seconds", "1.5",
                                                "--tail", "0.5", "--rate", "44100", "--block", "1,7,64,513",
                                                "--output", rendered.toRawUTF8() }));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    auto run = runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;

    halvornhost::AudioFileContents first;
    ASSERT_TRUE (halvornhost::readWavFile (juce::File (rendered), first).wasOk());
    EXPECT_EQ (first.sampleRate, 44100.0);
    EXPECT_EQ (first.samples.getNumChannels(), 2);
    // 1.5 s of signal plus 0.5 s of tail is 2 s, and 2 * 44100 = 88200 samples per channel.
    EXPECT_EQ (first.samples.getNumSamples(), 88200);
    EXPECT_TRUE (hostingtest::allFinite (first.samples));
    // Finite samples and the right length would also fit a silent file, so a peak above 0.01 is
    // asked for.
    EXPECT_GT (first.samples.getMagnitude (0, first.samples.getNumSamples()), 0.01f);

    // The rendered file back through the host, in mono and 16 bits.
    const auto second = path ("mono.wav");
    // Neither --rate nor --tail is given: the checks below expect the rate to come from the input
    // file and the length to stay at 88200, with nothing added.
    parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--input", rendered.toRawUTF8(),
                                           "--channels", "1", "--bits", "16", "--output", second.toRawUTF8() }));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    run = runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;

    halvornhost::AudioFileContents mono;
    ASSERT_TRUE (halvornhost::readWavFile (juce::File (second), mono).wasOk());
    EXPECT_EQ (mono.samples.getNumChannels(), 1);
    EXPECT_EQ (mono.samples.getNumSamples(), 88200);
    EXPECT_EQ (mono.sampleRate, 44100.0);

    // A file at another rate than asked is refused rather than played at the wrong speed.
    parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--input", rendered.toRawUTF8(),
                                           "--rate", "48000", "--output", second.toRawUTF8() }));
    // Parsing succeeds because the clash between 48000 and the file's 44100 is only known once the
    // file is read; the run then has to fail.
    ASSERT_TRUE (parsed.ok);
    EXPECT_EQ (runHost (parsed.options).exitCode, 1);
}

TEST_F (HostCommandLine, CarriesProgramsAndEditsThroughStateFiles)
{
    const auto state = path ("session.state");
    // Combines a program with an edit on top of it. The edit must be applied after the program, or
    // the program's own Size would replace the 70.
    auto parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--program", "5",
                                                "--set-text", "Size=70", "--save-state", state.toRawUTF8() }));
    ASSERT_TRUE (parsed.ok) << parsed.error;
    auto run = runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;
    EXPECT_TRUE (run.output.joinIntoString ("\n").contains ("Program 5: Vocal / Ducked Send"));

    // A separate host that has only the file to go on, so the values below cannot be left over
    // from the run that saved it.
    halvornhost::OfflineHost host;
    ASSERT_TRUE (host.load (hostingtest::pluginBundle()).wasOk());
    ASSERT_TRUE (host.loadStateFromFile (juce::File (state)).wasOk());
    EXPECT_EQ (host.getInstance()->getCurrentProgram(), 5);
    EXPECT_EQ (host.getParameterText ("Size"), "70 %");
    // The defaults are 35 % for Mix and 0.0 dB for Output, so these two texts show that the
    // program's values travelled in the state, not just its number.
    EXPECT_EQ (host.getParameterText ("Mix"), "100 %");  // from the program
    EXPECT_EQ (host.getParameterText ("Output"), "+4.0 dB");

    // No program or edit is given this time; Size starts at 50 % by default, so the 70 % in the
    // list can only come from the state file.
    parsed = parseHostCommandLine (args ({ "--plugin", plugin.toRawUTF8(), "--load-state", state.toRawUTF8(), "--list" }));
    ASSERT_TRUE (parsed.ok);
    run = runHost (parsed.options);
    ASSERT_EQ (run.exitCode, 0) << run.error;
    EXPECT_TRUE (run.output.joinIntoString ("\n").contains ("Size        70 %")) << run.output.joinIntoString ("\n");
}

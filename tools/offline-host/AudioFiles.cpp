/*
 * Moves whole WAV files between disk and a float buffer, with a Result whose message names the
 * file when something fails. Reading checks the format's limits before it allocates the buffer, so
 * later steps can count samples in an int. Writing goes to a temporary file first and swaps it in
 * at the end, so a failed write leaves an existing target as it was.
 */
#include "AudioFiles.h"

namespace halvornhost
{
juce::Result readWavFile (const juce::File& file, AudioFileContents& result)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (! file.existsAsFile())
        return juce::Result::fail ("The input file " + name + " does not exist.");

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the true flag has the stream deleted when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return juce::Result::fail ("The input file " + name + " is not a WAV file this host can read.");

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail ("The input file " + name + " has " + juce::String (reader->numChannels)
                                   + " channels; only mono and stereo files can be rendered.");

    // Half the int range leaves room for a tail: 1073741823 samples plus 600 s at 768000 Hz
    // (460800000) is 1534541823, still below 2147483647.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
        return juce::Result::fail ("The input file " + name + " is too long to render in one go.");

    // Written as a negated range so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0))
        return juce::Result::fail ("The input file " + name + " has an unusable sample rate ("
                                   + juce::String (reader->sampleRate) + " Hz).");

    const auto numSamples = (int) reader->lengthInSamples;
    // The result is changed from here on, so after a failed read its contents must not be used.
    result.samples.setSize ((int) reader->numChannels, numSamples);
    result.sampleRate = reader->sampleRate;

    if (! reader->read (&result.samples, 0, numSamples, 0, true, true))
        return juce::Result::fail ("The input file " + name + " could not be read to its end.");

    return juce::Result::ok();
}

juce::Result writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples,
                           double sampleRate, int bitsPerSample)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return juce::Result::fail ("WAV files are written with 16, 24 or 32 bits per sample.");

    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("The folder for " + name + " could not be created.");

    // It sits beside the target under another name until the swap, and its destructor removes it
    // on an early return.
    juce::TemporaryFile temporary (file);
    juce::WavAudioFormat wav;

    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            return juce::Result::fail ("The output file " + name + " could not be opened for writing.");

        // The stream is only lent here: if no writer can be made, the unique_ptr still owns it and
        // closes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                              (unsigned int) samples.getNumChannels(),
                                                                              bitsPerSample, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("The output file " + name + " cannot hold this audio ("
                                       + juce::String (samples.getNumChannels()) + " channels at "
                                       + juce::String (sampleRate) + " Hz).");

        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            return juce::Result::fail ("The output file " + name + " could not be written completely.");
    }

    // The block above has ended, so the writer has completed the WAV header and closed the file
    // before it is moved over the target.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The output file " + name + " could not be replaced. Check that its folder is writable.");

    return juce::Result::ok();
}
} // namespace halvornhost

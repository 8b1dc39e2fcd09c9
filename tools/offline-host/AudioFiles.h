// Reads and writes the WAV files the offline host renders from and into.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace halvornhost
{
struct AudioFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a whole WAV file; fails with a message naming the file. */
juce::Result readWavFile (const juce::File& file, AudioFileContents& result);

/** Writes 32-bit float WAV (or 16/24-bit integer), replacing the file. */
juce::Result writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples,
                           double sampleRate, int bitsPerSample = 32);
} // namespace halvornhost

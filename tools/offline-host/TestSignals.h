// Generated test signals for rendering through a plug-in: impulse, sine, noise,
// noise bursts, silence and a voice-like tone.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace halvornhost
{
enum class TestSignal
{
    impulse,  ///< one sample at 0.5 at the start, silence after it
    sine,     ///< 440 Hz at -12 dBFS
    noise,    ///< white noise, about -19 dBFS RMS, the same on every run
    burst,    ///< 50 ms bursts of noise every 500 ms
    silence,  ///< zeros
    voice     ///< a sung-like tone: a gliding harmonic series with vibrato, phrased in notes
};

/** "impulse", "sine", "noise", "burst", "silence" or "voice", ignoring case. */
bool parseTestSignal (const juce::String& name, TestSignal& result);
juce::String getTestSignalNames();

/** The signal on every channel (the same samples on each, noise included). */
juce::AudioBuffer<float> makeTestSignal (TestSignal signal, double sampleRate, int numChannels, double seconds);
} // namespace halvornhost

/*
 * Synthesises the test signals and looks up their names in one shared table. makeTestSignal()
 * clears a buffer, writes the chosen signal into channel 0 and then copies that channel to the
 * others. Noise comes from a fixed seed and the rest from formulas, so equal arguments give equal
 * samples. Nothing is kept between calls.
 */
#include "TestSignals.h"

#include <cmath>

namespace halvornhost
{
namespace
{
    struct NamedSignal
    {
        const char* name;
        TestSignal signal;
    };

    // Both name functions read this table, and the list of names keeps its order. A new signal
    // needs a row here and a case in makeTestSignal().
    constexpr NamedSignal namedSignals[] {
        { "impulse", TestSignal::impulse }, { "sine", TestSignal::sine }, { "noise", TestSignal::noise },
        { "burst", TestSignal::burst }, { "silence", TestSignal::silence }, { "voice", TestSignal::voice }
    };

    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    void fillNoise (float* samples, int numSamples, float gain)
    {
        // nextFloat() lies in [0, 1), so the samples run from -gain to just below gain. Their RMS
        // is about gain / sqrt (3), or 0.115 for a gain of 0.2.
        juce::Random random (0x4861);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = gain * (2.0f * random.nextFloat() - 1.0f);
    }

    // A phrase of sung notes: each note glides in from a little below its pitch,
    // carries a harmonic series shaped by two vowel-like resonances and a gentle
    // vibrato, and ends in a soft release before the next one.
    void fillVoice (float* samples, int numSamples, double sampleRate)
    {
        constexpr double notes[] { 220.0, 277.18, 329.63, 293.66, 246.94, 220.0 };
        constexpr double noteSeconds = 0.65;
        constexpr double gapSeconds = 0.15;
        constexpr int numHarmonics = 24;

        double phase = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / sampleRate;
            // A note starts every 0.8 s: t = 1.0 gives slot 1 and inNote 0.2, which is inside the
            // second note.
            const auto slot = (int) (t / (noteSeconds + gapSeconds));
            const auto inNote = t - slot * (noteSeconds + gapSeconds);

            // Two passes through the six notes fill 12 slots, or 9.6 s. What follows is silent, as
            // is the gap after each note.
            if (slot >= (int) std::size (notes) * 2 || inNote >= noteSeconds)
            {
                samples[i] = 0.0f;
                continue;
            }

            const auto pitch = notes[(size_t) slot % std::size (notes)];
            const auto glide = 1.0 - 0.03 * std::exp (-inNote / 0.04);
            const auto vibrato = 1.0 + 0.006 * std::sin (twoPi * 5.5 * t) * juce::jmin (1.0, inNote / 0.3);
            const auto frequency = pitch * glide * vibrato;
            // Summing the phase step by step keeps the wave continuous while glide and vibrato
            // move the frequency.
            phase += twoPi * frequency / sampleRate;

            const auto attack = juce::jmin (1.0, inNote / 0.05);
            const auto release = juce::jmin (1.0, (noteSeconds - inNote) / 0.12);
            const auto envelope = attack * release;

            double value = 0.0;

            for (int k = 1; k <= numHarmonics; ++k)
            {
                const auto f = frequency * k;

                // Harmonics rise with k, so the first one close to half the sample rate ends the
                // series before it could alias.
                if (f >= sampleRate * 0.45)
                    break;

                const auto formants = 1.0 / (1.0 + std::pow ((f - 700.0) / 250.0, 2.0))
                                    + 0.6 / (1.0 + std::pow ((f - 1200.0) / 300.0, 2.0))
                                    + 0.15 / (1.0 + std::pow ((f - 2600.0) / 500.0, 2.0));
                value += (0.3 / k + formants) * std::sin (phase * k);
            }

            samples[i] = (float) (0.12 * envelope * value);
        }
    }
} // namespace

// Leaves result untouched when no name matches. Spaces around the name are ignored.
bool parseTestSignal (const juce::String& name, TestSignal& result)
{
    for (const auto& named : namedSignals)
    {
        if (name.trim().equalsIgnoreCase (named.name))
        {
            result = named.signal;
            return true;
        }
    }

    return false;
}

juce::String getTestSignalNames()
{
    juce::StringArray names;

    for (const auto& named : namedSignals)
        names.add (named.name);

    return names.joinIntoString ("|");
}

juce::AudioBuffer<float> makeTestSignal (TestSignal signal, double sampleRate, int numChannels, double seconds)
{
    // Limited while still a double, before the cast to int: at 48 kHz the ceiling is 172800000
    // samples, one hour. A negative length becomes 0.
    const auto numSamples = (int) juce::jlimit (0.0, 3600.0 * sampleRate, std::round (seconds * sampleRate));
    // The generators write into channel 0, so there has to be at least one.
    juce::AudioBuffer<float> buffer (juce::jmax (1, numChannels), numSamples);
    buffer.clear();

    if (numSamples == 0)
        return buffer;

    auto* first = buffer.getWritePointer (0);

    switch (signal)
    {
        case TestSignal::impulse:
            first[0] = 0.5f;
            break;

        case TestSignal::sine:
            for (int i = 0; i < numSamples; ++i)
                first[i] = (float) (0.25 * std::sin (twoPi * 440.0 * (double) i / sampleRate));
            break;

        case TestSignal::noise:
            fillNoise (first, numSamples, 0.2f);
            break;

        case TestSignal::burst:
        {
            fillNoise (first, numSamples, 0.5f);
            // At 48 kHz the period is 24000 and the length 2400: samples 0 to 2399 keep their
            // noise and 2400 to 23999 are muted. The lower bound of 1 keeps the remainder below
            // from dividing by zero.
            const auto period = juce::jmax (1, (int) (0.5 * sampleRate));
            const auto length = juce::jmax (1, (int) (0.05 * sampleRate));

            for (int i = 0; i < numSamples; ++i)
                if (i % period >= length)
                    first[i] = 0.0f;
            break;
        }

        case TestSignal::voice:
            fillVoice (first, numSamples, sampleRate);
            break;

        case TestSignal::silence:
            break;
    }

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);

    return buffer;
}
} // namespace halvornhost

// A clean start: right after a prepare that clears the reverbs (the first one, or a
// new sample rate), a tone played at once comes out of the wet path at its own pitch
// from the first second on, because the first parameters put every smoothed delay,
// spacing and depth at its target instead of gliding there from where it stood.
#include "engine/ReverbEngine.h"

#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
/** Share of a stretch's energy (Hann-windowed) within 15 Hz of any of the pitches. */
double shareNear (const std::vector<float>& signal, size_t from, size_t length, double rate,
                  std::initializer_list<double> pitches)
{
    constexpr int order = 17;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> in ((size_t) size), out ((size_t) size);

    for (size_t i = 0; i < length && i < (size_t) size; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (testsupport::twoPi * (double) i / (double) length);
        in[i] = (float) (window * signal[from + i]);
    }

    fft.perform (in.data(), out.data(), false);

    double near = 0.0, total = 0.0;

    for (int k = 1; k < size / 2; ++k)
    {
        const auto energy = (double) std::norm (out[(size_t) k]);
        const auto hz = k * rate / size;
        total += energy;

        for (const auto pitch : pitches)
            if (std::abs (hz - pitch) <= 15.0)
            {
                near += energy;
                break;
            }
    }

    return total > 0.0 ? near / total : 0.0;
}

/** Wet only, no ducking, with the shimmer share given; the other controls as shipped. */
EngineParameters wetOnly (float shimmer)
{
    EngineParameters p;
    p.mix = 1.0f;
    p.duck = 0.0f;
    p.shimmer = shimmer;
    return p;
}

/** Plays a 440 Hz sine for two seconds right away and gives the share of each
    second's wet energy near the pitches. */
std::vector<double> playSine (ReverbEngine& engine, double rate, const EngineParameters& p,
                              std::initializer_list<double> pitches)
{
    const auto seconds = 2;
    const auto length = (int) rate * seconds;
    auto signal = testsupport::sine (440.0, 0.25f, length, rate);
    constexpr int hostBlock = 512;

    for (int start = 0; start < length; start += hostBlock)
    {
        const auto n = std::min (hostBlock, length - start);
        float* channels[] { signal.data() + start, nullptr };
        std::vector<float> right (signal.begin() + start, signal.begin() + start + n);
        channels[1] = right.data();
        juce::AudioBuffer<float> buffer (channels, 2, n);
        engine.process (buffer, p);
    }

    std::vector<double> shares;

    for (int s = 0; s < seconds; ++s)
        shares.push_back (shareNear (signal, (size_t) (s * (int) rate), (size_t) rate, rate, pitches));

    return shares;
}
} // namespace

TEST (ReverbEngineCleanStart, ASineRightAfterPrepareKeepsItsPitchInTheWetPath)
{
    juce::ScopedNoDenormals noDenormals;

    struct Case { const char* what; double firstRate; double rate; float shimmer; double wantShare; };

    // The main reverb alone keeps more than 90 % of its energy at the tone once its
    // first delays hold still (a glide from the values it had leaves under 55 %); the
    // shimmer keeps its energy at the tone and an octave up (a glide: 40 to 80 %).
    const Case cases[] {
        { "main reverb, first prepare", 0.0, 48000.0, 0.0f, 0.85 },
        { "main reverb, new rate", 48000.0, 44100.0, 0.0f, 0.85 },
        { "main reverb, new rate", 44100.0, 96000.0, 0.0f, 0.85 },
        { "shimmer, first prepare", 0.0, 48000.0, 1.0f, 0.9 },
        { "shimmer, new rate", 48000.0, 96000.0, 1.0f, 0.9 },
    };

    for (const auto& c : cases)
    {
        ReverbEngine engine;
        auto p = wetOnly (c.shimmer);

        if (c.firstRate > 0.0)
        {
            // Play at another setting first, so the smoothed values have somewhere
            // else to start from.
            engine.prepare (c.firstRate, 512, 2);
            auto other = p;
            other.size = 0.9f;
            other.drift = 0.0f;
            other.tone = 0.1f;
            playSine (engine, c.firstRate, other, { 440.0 });
        }

        engine.prepare (c.rate, 512, 2);
        const auto shares = c.shimmer > 0.0f ? playSine (engine, c.rate, p, { 440.0, 880.0 })
                                             : playSine (engine, c.rate, p, { 440.0 });

        for (size_t s = 0; s < shares.size(); ++s)
            EXPECT_GT (shares[s], c.wantShare) << c.what << " at " << c.rate << " Hz, second " << s + 1;
    }
}

TEST (ReverbEngineCleanStart, LaterChangesStillGlide)
{
    // Only the first parameters after such a prepare apply at once: a new size later
    // on moves the main reverb's delay over many blocks, not in one.
    ReverbEngine engine;
    engine.prepare (48000.0, 512, 2);
    auto p = wetOnly (0.0f);
    playSine (engine, 48000.0, p, { 440.0 });

    p.size = 0.9f;
    const auto shares = playSine (engine, 48000.0, p, { 440.0 });
    EXPECT_LT (shares[0], 0.9) << "a glide of the delays bends the pitch while it lasts";
}

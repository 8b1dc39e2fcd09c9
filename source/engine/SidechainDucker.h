// Lowers the reverb's wet signal while the dry input is loud, so the tail steps
// back under the performance and blooms when it stops.
#pragma once

#include <vector>

class SidechainDucker
{
public:
    /** Level follower and gain computer for one channel of the sidechain. */
    struct Detector
    {
        float threshold = 1.0f;     // linear level
        float envelope = 0.0f;
        float attack = 0.0f;
        float fastRelease = 0.0f;
        float slowRelease = 0.0f;

        /** Takes one sidechain sample and returns the gain for the wet signal. */
        float process (float x) noexcept;

        /** Takes one sidechain sample and returns the new envelope only. */
        float follow (float x) noexcept;
    };

    SidechainDucker() = default;
    ~SidechainDucker();

    void prepare (double newSampleRate, int blockSize);

    /** Ducks the wet signal in place under the sidechain. amount is the Duck control
        (0..1; 0 fades the ducker out and switches it off). Does nothing before prepare. */
    void process (float* wetL, float* wetR, const float* sidechainL, const float* sidechainR,
                  int numSamples, float amount) noexcept;

    /** Recomputes the time constants while on; envelopes, filters and the fade stay. */
    void reset() noexcept;

    bool isActive() const noexcept                       { return active; }
    const Detector& getDetector (int channel) const noexcept { return detectors[channel != 0 ? 1 : 0]; }

private:
    /** Second-order section in transposed direct form II, in double precision. */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        double process (double x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x + s2 - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void clear() noexcept { s1 = s2 = 0.0; }
    };

    void updateFilters() noexcept;
    void updateTimeConstants() noexcept;
    void setThresholdFromAmount (float a) noexcept;
    /** duckedL and duckedR = the band-pass of the wet signal times the gains that the
        mono sidechain in `sidechain` gives; `sidechain` is left holding the gains. */
    void duck (const float* wetL, const float* wetR, int numSamples) noexcept;

    double sampleRate = 48000.0;
    double preparedRate = 48000.0;
    double thresholdParam = 0.0;
    Biquad highPass[2];
    Biquad bandPass[2];
    Detector detectors[2];
    std::vector<float> sidechain, duckedL, duckedR;
    float ramp = 0.0f;
    float rampStep = 1.0f / 960.0f;
    float lastAmount = -1.0f;
    bool active = false;
    bool prepared = false;
};

/*
 * Plays the finished block out of the ring while new input fills the same slots, then hands the
 * full ring to the block function, which leaves its result there.
 */
#include "ShimmerReverb.h"

#include <algorithm>

bool ShimmerReverb::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    state.setSampleRate (static_cast<int> (sampleRate));

    if (state.mode != 3)
        return false;

    const float wet = state.wetGain;
    const float dry = state.dryGain;
    int done = 0;

    while (done < numSamples)
    {
        // Stops at the ring's end: with ringPos 10, a call for 20 samples runs 6, one block
        // function, then 14.
        const int n = std::min (ShimmerState::blockLength - state.ringPos, numSamples - done);
        float* ringL = state.ringL + state.ringPos;
        float* ringR = state.ringR + state.ringPos;

        for (int i = 0; i < n; ++i)
        {
            // A sample that is not a finite number enters as silence.
            const float xl = inL[done + i] - inL[done + i] == 0.0f ? inL[done + i] : 0.0f;
            const float xr = inR[done + i] - inR[done + i] == 0.0f ? inR[done + i] : 0.0f;
            // The old ring value is taken before xl replaces it, which delays the wet signal by 16
            // samples.
            const float yl = ringL[i] * wet + xl * dry;
            const float yr = ringR[i] * wet + xr * dry;
            ringL[i] = xl;
            ringR[i] = xr;
            outL[done + i] = yl;
            outR[done + i] = yr;
        }

        state.ringPos += n;
        done += n;

        if (state.ringPos == ShimmerState::blockLength)
        {
            state.ringPos = 0;
            ShimmerState::processMode3 (state, seed);

            // The reset also empties the feedback, through which a NaN would return in later
            // blocks.
            if (! state.blockIsFinite())
                state.reset();
        }
    }

    return true;
}

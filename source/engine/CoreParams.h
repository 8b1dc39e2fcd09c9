// What the engine frame hands both reverb holders once per block.
#pragma once

struct CoreParams
{
    float size = 0.5f;        // 0..1
    float decay = 0.4f;       // 0..1
    float drift = 0.5f;       // 0..1
    float tone = 0.5f;        // 0..1
    float feedback = 0.0f;    // 0..0.995, from the decay time at this size
    bool infinite = false;    // freeze, or decay at 0.9995 or more

    /** The settings a holder starts from before the frame sends its first record. */
    static CoreParams neutral() noexcept
    {
        CoreParams p;
        p.feedback = 0.4f;
        return p;
    }
};

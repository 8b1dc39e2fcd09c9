// The plain record of parameter values and tempo that the processor builds for
// every audio block and the engine consumes.
#pragma once

struct EngineParameters
{
    float size = 0.5f;
    float decay = 0.4f;       // 0.9995 or more means infinite decay
    float drift = 0.5f;
    float shimmer = 0.0f;
    float tone = 0.5f;
    float mix = 0.35f;
    float duck = 0.75f;       // 0 switches the ducker off
    bool freeze = false;
    bool sync = true;
    double bpm = 120.0;
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    bool bypass = false;
};

#include "EngineTiming.h"

#include "MainReverbHolder.h"
#include "ShimmerHolder.h"
#include "parameters/ParameterMappings.h"

#include <algorithm>
#include <cmath>

bool isInfinite (const EngineParameters& parameters) noexcept
{
    return parameters.freeze || parameters.decay >= 0.9995f;
}

double effectiveDecaySeconds (const EngineParameters& parameters) noexcept
{
    if (isInfinite (parameters))
        return 0.0;

    const auto feedback = mfrv::feedbackForDecayTime (parameters.size, mfrv::decayToSeconds (parameters.decay));
    return mfrv::decayTimeForFeedback (parameters.size, feedback);
}

double preDelayMs (const EngineParameters& parameters) noexcept
{
    if (! parameters.sync)
        return 0.0;

    const auto bpm = parameters.bpm > 1.0 ? std::clamp (parameters.bpm, 20.0, 999.0) : 120.0;
    return std::clamp (60000.0 / bpm * 0.25, 0.0, 1000.0);
}

double tailSeconds (const EngineParameters& parameters) noexcept
{
    if (isInfinite (parameters))
        return 60.0;

    // Most of the wet energy arrives several delay lengths after the input, so the
    // tail is the pre-delay plus the time the main reverb takes to ring out, not
    // just its decay time.
    const auto core = makeCoreParams (parameters);
    auto ringOut = MainReverbHolder::ringOutSeconds (core.size, core.feedback);

    // The shimmer layer rings out longer at small decays; it counts once its share of
    // the crossfade is above -60 dB.
    const auto shimmer = mfrv::clampFinite (parameters.shimmer, 0.0f, 1.0f);
    if (std::sin (shimmer * 3.1415927f / 4.0f) > 0.001f)
        ringOut = std::max (ringOut, ShimmerHolder::ringOutSeconds (core.size, core.decay));

    return std::clamp (preDelayMs (parameters) / 1000.0 + ringOut, 1.0, 60.0);
}

CoreParams makeCoreParams (const EngineParameters& parameters) noexcept
{
    CoreParams core;
    core.size = mfrv::clampFinite (parameters.size, 0.0f, 1.0f);
    core.decay = mfrv::clampFinite (parameters.decay, 0.0f, 1.0f);
    core.drift = mfrv::clampFinite (parameters.drift, 0.0f, 1.0f);
    core.tone = mfrv::clampFinite (parameters.tone, 0.0f, 1.0f);
    core.feedback = mfrv::feedbackForDecayTime (parameters.size, mfrv::decayToSeconds (parameters.decay));
    core.infinite = isInfinite (parameters);
    return core;
}

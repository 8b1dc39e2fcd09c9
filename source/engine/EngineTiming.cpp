#include "EngineTiming.h"

#include "processor/ParameterMappings.h"

#include <algorithm>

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

    return std::clamp (effectiveDecaySeconds (parameters) + preDelayMs (parameters) / 1000.0, 1.0, 60.0);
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

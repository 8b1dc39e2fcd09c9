// Decay time, pre-delay and tail length that follow from an EngineParameters record.
#pragma once

#include "processor/EngineParameters.h"

bool isInfinite (const EngineParameters& parameters) noexcept;
double effectiveDecaySeconds (const EngineParameters& parameters) noexcept;
double preDelayMs (const EngineParameters& parameters) noexcept;
double tailSeconds (const EngineParameters& parameters) noexcept;

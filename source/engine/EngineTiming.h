// Decay time, pre-delay, tail length and the engines' settings that follow from an
// EngineParameters record.
#pragma once

#include "CoreParams.h"
#include "parameters/EngineParameters.h"

/** Freeze is on, or the decay is at its infinite end (0.9995 or more). */
bool isInfinite (const EngineParameters& parameters) noexcept;

/** The decay time in seconds the engine will produce; 0 while infinite. */
double effectiveDecaySeconds (const EngineParameters& parameters) noexcept;

/** A sixteenth note at the tempo (20..999 bpm, 120 when 1 or less) when sync is on, else 0. */
double preDelayMs (const EngineParameters& parameters) noexcept;

/** 60 s while infinite, else the pre-delay plus the time the wet signal takes to
    fall 60 dB after the input stops (transit and decay), within 1..60 s. */
double tailSeconds (const EngineParameters& parameters) noexcept;

/** What both reverb holders get once per block: the controls clamped to 0..1 (a
    non-finite value counts as 0), the loop feedback and the infinite flag. */
CoreParams makeCoreParams (const EngineParameters& parameters) noexcept;

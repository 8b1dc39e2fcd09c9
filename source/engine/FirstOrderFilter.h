// A first-order filter section shared by the main reverb and the shimmer:
// coefficients a, b, c and the running state. The engines run it themselves.
#pragma once

struct FirstOrderFilter
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float state = 0.0f;
};

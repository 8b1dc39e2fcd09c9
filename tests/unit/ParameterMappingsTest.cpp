#include "processor/ParameterMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mfrv;

TEST (ParameterMappings, DecayToSeconds)
{
    EXPECT_FLOAT_EQ (decayToSeconds (0.0f), 2.0f);
    EXPECT_NEAR (decayToSeconds (0.4f), 7.8496f, 1e-3);
    EXPECT_NEAR (decayToSeconds (0.5f), 11.05f, 0.01);
    EXPECT_FLOAT_EQ (decayToSeconds (0.995f), 60.0f);
}

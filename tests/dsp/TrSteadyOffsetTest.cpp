/*
 * Checks that steadyOffset returns the smaller magnitude of two means only when they share a sign
 * and lie within about 3 dB of each other, and 0 for swells, sign changes or a zero mean.
 */
#include "dsp/TrSteadyOffset.h"

#include <gtest/gtest.h>

TEST (SteadyOffset, OnlyMeansOfOneSignAndAboutOneSizeAreAnOffset)
{
    const struct
    {
        const char* label;
        double first, second, offset;
    } cases[] {
        { "a steady offset", 0.002, 0.002, 0.002 },
        { "negative and slightly apart: the smaller", -0.0011, -0.0012, 0.0011 },
        { "within 3 dB", 0.00071, 0.001, 0.00071 },
        { "a swell shrinking 4.4 dB", -0.0069, -0.0042, 0.0 },
        { "a swell changing sign", 0.003, -0.003, 0.0 },
        { "nothing in one", 0.0, 0.002, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (steadyOffset (c.first, c.second), c.offset) << c.label;
}

#pragma once

#include <algorithm>
#include <cmath>

/** The DC offset two stretches of output agree on: an offset stays put, while a slow swell of the
    output (a modulated, chopped or ringing sound) leaves means that differ in sign or size. Means
    within 3 dB of each other and of one sign give the smaller; any others give none. */
inline double steadyOffset (double firstMean, double secondMean)
{
    const auto smaller = std::min (std::abs (firstMean), std::abs (secondMean));
    const auto larger = std::max (std::abs (firstMean), std::abs (secondMean));
    return firstMean * secondMean > 0.0 && smaller >= std::pow (10.0, -3.0 / 20.0) * larger ? smaller : 0.0;
}

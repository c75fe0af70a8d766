#pragma once

#include <cmath>

namespace tonvelk {

// Decibels of amplitude (20 log10): the factor `decibels` stand for, and the
// decibels of a factor.
inline double DbToFactor(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

inline double FactorToDb(double factor)
{
    return 20.0 * std::log10(factor);
}

// Decibels of power (10 log10), such as a signal-to-noise ratio.
inline double PowerRatioToDb(double ratio)
{
    return 10.0 * std::log10(ratio);
}

}  // namespace tonvelk

/*
 * Throws for a rate outside the two bounds, which are themselves accepted, and puts the rate into
 * words for the message.
 */
#include "input/PlausibleRate.h"

#include "common/ConversionError.h"

#include <cmath>
#include <cstdio>

namespace tonvelk {
namespace {

constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 1000000;

std::string InWords(double hertz)
{
    if (std::isnan(hertz)) {
        return "NaN";
    }
    if (std::isinf(hertz)) {
        return hertz > 0 ? "infinity" : "-infinity";
    }
    char text[32];
    // Whole rates print in full, 2000000 as "2000000" where %g would give "2e+06"; the 1e15 limit
    // keeps them inside the buffer.
    std::snprintf(text, sizeof text, hertz == std::floor(hertz) && std::fabs(hertz) < 1e15 ? "%.0f" : "%g", hertz);
    return text;
}

}  // namespace

void RefuseImplausibleRate(double hertz)
{
    // Written so that NaN fails the test too.
    if (!(hertz >= kLowestRate && hertz <= kHighestRate)) {
        throw ConversionError(ExitStatus::InputRefused, "has an implausible sample rate of " + InWords(hertz) + " Hz");
    }
}

}  // namespace tonvelk

/*
 * Estimates the remaining time from the average pace since `firstShare`.
 */
#include "contract/TimeLeft.h"

#include <cmath>

namespace tonvelk {

std::optional<std::chrono::seconds> TimeLeft(double firstShare, double share, std::chrono::nanoseconds elapsed)
{
    using namespace std::chrono_literals;
    const double done = share - firstShare;
    // Also keeps the division below from a zero or negative `done`.
    if (elapsed < 1s || done < 0.01) {
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // From 0.25 to 0.5 in 10 s leaves 20 s.
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(std::ceil(seconds * (1.0 - share) / done)));
}

}  // namespace tonvelk

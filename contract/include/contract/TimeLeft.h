#pragma once

#include <chrono>
#include <optional>

namespace tonvelk {

// The time likely left of work that went from `firstShare` to `share` (0 to
// 1) in `elapsed`, at that pace, in whole seconds rounded up: "0:00 left"
// would read as done. Empty until a second of work and a percent of it have
// been seen: too early a guess swings wildly.
std::optional<std::chrono::seconds> TimeLeft(double firstShare, double share, std::chrono::nanoseconds elapsed);

}  // namespace tonvelk

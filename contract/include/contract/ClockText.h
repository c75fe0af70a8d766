#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>
#include <string>

namespace tonvelk {

using Hundredths = std::chrono::duration<std::int64_t, std::centi>;

// `time` as a clock shows it: M:SS, or H:MM:SS from an hour up, with
// `withHundredths` followed by ".hh" ("3:02.41").
std::string ClockText(Hundredths time, bool withHundredths = false);

}  // namespace tonvelk

/*
 * Formats an unsigned integer as decimal text with commas, working on the digits from left to
 * right.
 */
#pragma once

#include <cstdint>
#include <string>

namespace tonvelk {

// 729,641: thousands set apart, whatever the locale.
inline std::string GroupedDigits(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        // A comma goes in where a multiple of three digits remains: in 729641 at index 3, but not
        // at index 0.
        if (at != 0 && (digits.size() - at) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    return grouped;
}

}  // namespace tonvelk

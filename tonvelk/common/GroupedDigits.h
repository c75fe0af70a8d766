#pragma once

#include <cstdint>
#include <string>

namespace tonvelk {

// 729,641: thousands set apart, whatever the locale.
inline std::string GroupedDigits(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

}  // namespace tonvelk

/*
 * Turns a count of hundredths into clock text in one buffer: the whole seconds first, then, if
 * asked for, the hundredths, printed from where the first text ended.
 */
#include "contract/ClockText.h"

#include <algorithm>
#include <cstdio>

namespace tonvelk {

std::string ClockText(Hundredths time, bool withHundredths)
{
    const auto hundredths = static_cast<unsigned long long>(std::max<std::int64_t>(time.count(), 0));
    // Rounds down, so 59.99 s without hundredths shows 0:59, not 1:00.
    const unsigned long long seconds = hundredths / 100;
    char text[64];
    int length = 0;
    if (seconds >= 3600) {
        length =
            std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        length = std::snprintf(text, sizeof text, "%llu:%02llu", seconds / 60, seconds % 60);
    }
    if (withHundredths) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%02llu", hundredths % 100);
    }
    return text;
}

}  // namespace tonvelk

#include "stages/Trim.h"

#include <algorithm>

namespace tonvelk {

SampleRange TrimmedRange(const SignalScan& scan)
{
    const std::optional<SampleRange> sound = scan.Sound();
    if (!sound) {
        return {};
    }
    return {sound->begin - std::min(sound->begin, kTrimMarginSamples),
            std::min(scan.Samples(), sound->end + kTrimMarginSamples)};
}

std::span<const std::int16_t> Trim::Keep(std::span<const std::int16_t> samples)
{
    const std::uint64_t start = position_;
    position_ += samples.size();
    const std::uint64_t from = std::clamp(keep_.begin, start, position_);
    const std::uint64_t to = std::clamp(keep_.end, from, position_);
    return samples.subspan(static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - from));
}

}  // namespace tonvelk

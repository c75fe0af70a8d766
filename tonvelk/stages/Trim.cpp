#include "stages/Trim.h"

#include "common/SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonvelk {

SampleRange TrimmedRange(const SignalScan& scan, float silence)
{
    const std::optional<SampleRange> sound = scan.SoundAbove(silence);
    if (!sound) {
        return {};
    }
    return {sound->begin - std::min(sound->begin, kTrimMarginSamples),
            std::min(scan.Samples(), sound->end + kTrimMarginSamples)};
}

Trim::Trim(SampleRange keep, std::uint64_t total) : keep_(keep)
{
    // Two fades that would overlap share the range.
    const std::uint64_t fade = std::min<std::uint64_t>(kTrimFadeSamples, (keep.end - keep.begin) / 2);
    fadeIn_ = keep.begin > 0 ? fade : 0;
    fadeOut_ = keep.end < total ? fade : 0;
}

double Trim::FadeAt(std::uint64_t position) const
{
    // A raised cosine, from near 0 at the cut to 1, without a corner at either end.
    const auto rise = [](std::uint64_t from, std::uint64_t length) {
        const double x = (static_cast<double>(from) + 0.5) / static_cast<double>(length);
        return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
    };
    if (position - keep_.begin < fadeIn_) {
        return rise(position - keep_.begin, fadeIn_);
    }
    if (keep_.end - position <= fadeOut_) {
        return rise(keep_.end - 1 - position, fadeOut_);
    }
    return 1.0;
}

std::span<const std::int16_t> Trim::Keep(std::span<std::int16_t> samples)
{
    const std::uint64_t start = position_;
    position_ += samples.size();
    const std::uint64_t from = std::clamp(keep_.begin, start, position_);
    const std::uint64_t to = std::clamp(keep_.end, from, position_);
    const std::span<std::int16_t> kept =
        samples.subspan(static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - from));
    // Only the few samples of a fade are touched; the rest pass as they are.
    const auto fade = [&](std::uint64_t first, std::uint64_t last) {
        for (std::uint64_t p = std::max(first, from); p < std::min(last, to); ++p) {
            std::int16_t& s = kept[static_cast<std::size_t>(p - from)];
            s = static_cast<std::int16_t>(std::lround(s * FadeAt(p)));
        }
    };
    fade(keep_.begin, keep_.begin + fadeIn_);
    fade(keep_.end - fadeOut_, keep_.end);
    return kept;
}

}  // namespace tonvelk

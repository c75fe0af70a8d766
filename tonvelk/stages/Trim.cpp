/*
 * Finds the range of a scanned signal to keep, then cuts the signal to it as the blocks stream
 * through. Keep follows the position from block to block, so the blocks must come in order and
 * without gaps. It returns a view into the caller's own buffer, and asks GainAt only about samples
 * near a cut or a quiet edge.
 */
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
    // The min keeps the unsigned subtraction from wrapping. With a margin of 80 samples, sound at
    // [50, 1000) in a signal of 1040 gives [0, 1040).
    return {sound->begin - std::min(sound->begin, kTrimMarginSamples),
            std::min(scan.Samples(), sound->end + kTrimMarginSamples)};
}

Trim::Trim(const TrimShape& shape) : keep_(shape.keep), sound_(shape.sound), edges_(shape.edges)
{
    // Two fades that would overlap share the range.
    const std::uint64_t fade = std::min<std::uint64_t>(kTrimFadeSamples, (keep_.end - keep_.begin) / 2);
    fadeIn_ = keep_.begin > 0 ? fade : 0;
    fadeOut_ = keep_.end < shape.total ? fade : 0;
}

namespace {

// A raised cosine over `length` samples, at sample `from`: from near 0 to
// near 1, without a corner at either end.
double Rise(std::uint64_t from, std::uint64_t length)
{
    // The half sample makes the curve symmetric: over 8 samples it runs from about 0.01 to 0.99.
    const double x = (static_cast<double>(from) + 0.5) / static_cast<double>(length);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

}  // namespace

double Trim::GainAt(std::uint64_t position) const
{
    double gain = 1.0;
    // Expects a position inside keep_, as the differences are unsigned. A fade of length 0 matches
    // neither test, so Rise never divides by zero.
    if (position - keep_.begin < fadeIn_) {
        gain = Rise(position - keep_.begin, fadeIn_);
    } else if (keep_.end - position <= fadeOut_) {
        gain = Rise(keep_.end - 1 - position, fadeOut_);
    }
    if (edges_ == 1.0) {
        return gain;
    }
    // Before the sound, after it, or opening into it at either end.
    const std::uint64_t intoSound = position < sound_.begin || position >= sound_.end
                                        ? 0
                                        : std::min(position - sound_.begin, sound_.end - 1 - position) + 1;
    if (intoSound > kTrimOpeningSamples) {
        return gain;
    }
    // Counted from the nearer end of the sound, 1 being its first or last sample. With edges_ at
    // 0.5, that sample gets about 0.505 and those outside get 0.5.
    const double opening = intoSound == 0 ? 0.0 : Rise(intoSound - 1, kTrimOpeningSamples);
    return gain * (edges_ + (1.0 - edges_) * opening);
}

std::span<const std::int16_t> Trim::Keep(std::span<std::int16_t> samples)
{
    const std::uint64_t start = position_;
    position_ += samples.size();
    // Clamping both ends to the block leaves an empty span when it misses the range. Keeping [100,
    // 300) from blocks of 160 yields 60 samples, then 140.
    const std::uint64_t from = std::clamp(keep_.begin, start, position_);
    const std::uint64_t to = std::clamp(keep_.end, from, position_);
    const std::span<std::int16_t> kept =
        samples.subspan(static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - from));
    // Only the samples of a fade or an edge are touched; the rest pass as they are.
    const auto shape = [&](std::uint64_t first, std::uint64_t last) {
        for (std::uint64_t p = std::max(first, from); p < std::min(last, to); ++p) {
            std::int16_t& s = kept[static_cast<std::size_t>(p - from)];
            s = static_cast<std::int16_t>(std::lround(s * GainAt(p)));
        }
    };
    const bool edges = edges_ != 1.0;
    const std::uint64_t startEnd =
        edges ? std::max(keep_.begin + fadeIn_, sound_.begin + kTrimOpeningSamples) : keep_.begin + fadeIn_;
    const std::uint64_t endStart =
        edges ? std::min(keep_.end - fadeOut_, sound_.end - std::min(sound_.end, kTrimOpeningSamples))
              : keep_.end - fadeOut_;
    // When the two stretches meet, one pass covers the range; two would apply the gain twice where
    // they overlap.
    if (startEnd >= endStart) {
        shape(keep_.begin, keep_.end);
    } else {
        shape(keep_.begin, startEnd);
        shape(endStart, keep_.end);
    }
    return kept;
}

}  // namespace tonvelk

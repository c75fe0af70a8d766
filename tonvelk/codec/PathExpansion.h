#pragma once

#include "codec/NoiseWeighting.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tonvelk {

// One sample of the path search: every path tries a few codes for the sample,
// and each try (a "child") is scored. This is the search's hot loop, kept apart
// so that it can be built for wide vector units and picked at run time.

// The codes ordered by the move they make, from -15 eighths of a step (level 0)
// up to +15 (level 15).
constexpr std::uint8_t CodeOfLevel(std::int32_t level)
{
    return static_cast<std::uint8_t>(level >= 8 ? level - 8 : 15 - level);
}

// Each path tries the codes of kNearbyLevels neighbouring levels around the
// code nearest to the sample, and the two largest moves (which also grow the
// step most) whatever the sample. Codes farther from the nearest rarely pay
// off, except the largest: on music, growing the step ahead of an onset gains
// up to 2 dB, which no number of nearby codes makes up for.
inline constexpr std::size_t kNearbyLevels = 5;
inline constexpr std::array<std::int32_t, 2> kFixedLevels = {0, 15};
inline constexpr std::size_t kTriedCodes = kNearbyLevels + kFixedLevels.size();

// Try j of a path whose nearby levels start at `firstLevel`: its level is
// (firstLevel & LevelMask(j)) + LevelOffset(j).
constexpr std::int32_t LevelMask(std::size_t j)
{
    return j < kNearbyLevels ? -1 : 0;
}

constexpr std::int32_t LevelOffset(std::size_t j)
{
    return j < kNearbyLevels ? static_cast<std::int32_t>(j) : kFixedLevels[j - kNearbyLevels];
}

// The paths to expand, as parallel arrays of `count` entries.
struct PathArrays {
    const std::int32_t* predictor;
    const std::int32_t* step;
    const std::int64_t* cost;  // squared error so far (weighted: see Weighting)
    std::size_t count;
};

// With shaped noise (see NoiseWeighting.h) every error counts as filtered by
// the frame's weighting, truncated to its first taps h[0..16] (h[0] = 1): a
// path's past errors still add echo[u] to the weighted error of the sample
// u after this one, and a child with error e here scores e + echo[0], and
// the look-ahead samples' errors e1, e2 score echo[1] + e1 + h[1] e and
// echo[2] + e2 + h[1] e1 + h[2] e. To each weighted error's square
// kPlainShare of the plain error's square is added: a floor under the
// weighting, which is near 0 at a pure tone's frequency and would otherwise
// let the search leave the tone out (at a share of 0.05 a tone came out 20 dB
// quieter). Half the plain error did best in the perceptual benchmark
// (bench/README.md): against 0.05, +0.6 grades on orchestra-like music and
// speech's SNR within 0.6 dB of flat instead of 1.5. Weighted costs are in
// kWeightedUnits of a squared sample step, integers as the plain ones are.
struct Weighting {
    const float* echo[3];  // count entries each: echo[0..2] of every path
    float h1, h2;
};
inline constexpr float kPlainShare = 0.5f;
inline constexpr float kWeightedUnits = 16.0f;

// The children, kTriedCodes * count entries each: child j * count + i is path
// i trying its j-th code, of level (firstLevel[i] & LevelMask(j)) + LevelOffset(j).
struct ChildArrays {
    std::int32_t* firstLevel;  // count entries
    std::int32_t* predictor;
    std::int32_t* step;
    std::int64_t* cost;  // squared error up to and including this sample
    // The selection key (see SelectionKey) of each child's rank: its cost
    // plus the squared errors of encoding the look-ahead samples greedily from
    // its state, the first at half weight and the second at a quarter. The
    // search ranks children so because a code's worth often shows only a
    // sample or two later, in the step it left; the weights, falling with
    // distance, did best in measurements.
    std::uint64_t* key;
};

// A child's selection key: its rank above the best child's in the high bits,
// its index in the low kIndexBits. Plain integer comparisons order children by
// rank, ties by index, so the choice is the same on every processor. Ranks of
// one sample's children differ by far less than the 2^53 that fit: at most
// the window's worth of squared errors.
inline constexpr unsigned kIndexBits = 11;
inline constexpr std::uint64_t kMaxKeyRank = (std::uint64_t{1} << (64 - kIndexBits)) - 1;

constexpr std::uint64_t SelectionKey(std::size_t child, std::int64_t rankAboveBest)
{
    const auto above = static_cast<std::uint64_t>(rankAboveBest);
    return ((above < kMaxKeyRank ? above : kMaxKeyRank) << kIndexBits) | child;
}

constexpr std::size_t ChildOfKey(std::uint64_t key)
{
    return static_cast<std::size_t>(key & ((std::uint64_t{1} << kIndexBits) - 1));
}

// Expands `paths` by `sample`. `ahead` (0 to 2) of the samples in `next` follow
// it and count toward the rank. Errors are weighted by `weighting` when it is
// given, and plain otherwise.
void ExpandPaths(const PathArrays& paths, std::int16_t sample, const std::int16_t (&next)[2], int ahead,
                 const ChildArrays& children, const Weighting* weighting = nullptr);

// With shaped noise, once the children are chosen: each chosen child's
// echoes are its parent's a sample on, plus what its own error adds through
// the filter of the sample's frame.
struct EchoCarry {
    const float* echo;  // the parents' echoes, a row of `row` floats each
    float* next;  // the chosen children's, as many rows
    std::size_t row;  // >= kWeightingTaps + 1; the floats past kWeightingTaps are 0
    const std::uint8_t* parent;  // count entries: each child's parent row
    const std::int32_t* predictor;  // count entries: each child's predicted sample
    std::int16_t sample;
    const float* response;  // h[1..kWeightingTaps] of the frame's filter
    float* first[3];  // count entries each: echo[0..2] of each child, for ExpandPaths
    std::size_t count;
};
void CarryEchoes(const EchoCarry& carry);

// The versions of ExpandPaths and CarryEchoes, from the narrowest vectors to the widest. Every
// version gives the same children.
enum class InstructionSet { Baseline, Avx2, Avx512 };

// The widest version this build has that the processor runs.
InstructionSet WidestInstructionSet();

// The version ExpandPaths runs: the widest, unless limited.
InstructionSet ActiveInstructionSet();

// Lets ExpandPaths run at most `widest` from now on, so that tests can check
// the narrower versions on a processor that would not pick them.
void LimitInstructionSet(InstructionSet widest);

}  // namespace tonvelk

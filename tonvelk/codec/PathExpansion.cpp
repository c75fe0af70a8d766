#include "codec/PathExpansion.h"

#include "codec/Adpcm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

// The loops below are written for the compiler to vectorise: no branches, one
// lane per path. On x86-64 with GCC they are built three times, for AVX-512
// (x86-64-v4), for AVX2 and for the baseline instruction set, and ExpandPaths
// runs the widest the processor has; other processors and compilers get the
// baseline build alone. All give the same result: the plain search's
// arithmetic is integer, and the shaped search's float arithmetic is done
// the same way in every version (see WeightedSquare).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TONVELK_X86_VERSIONS 1
#else
#define TONVELK_X86_VERSIONS 0
#endif

// The arrays never overlap; saying so spares the vectorised loop run-time
// overlap checks, of which the compiler would otherwise need too many to try.
#if defined(__clang__)
#define TONVELK_INDEPENDENT_ITERATIONS _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define TONVELK_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define TONVELK_INDEPENDENT_ITERATIONS
#endif

namespace tonvelk {
namespace {

// |target - decoded| is at most 65535, so its square fits 32 unsigned bits;
// unsigned arithmetic computes it without overflow and vectorises well.
inline std::int64_t SquaredError(std::int32_t target, std::int32_t decoded)
{
    const auto e = static_cast<std::uint32_t>(target - decoded);
    return static_cast<std::int64_t>(e * e);
}

inline std::int32_t LevelOfCode(std::uint8_t code)
{
    return (code & detail::kNegative) != 0 ? 7 - (code & 7) : 8 + code;
}

// A weighted error's square with the plain error's share (see Weighting),
// times `units`. The float arithmetic is plain IEEE single precision without
// fused operations (this file is built with -ffp-contract=off), and the
// conversion truncates, so every version gets the same integers.
inline float WeightedSquare(float weighted, float plain)
{
    return weighted * weighted + kPlainShare * (plain * plain);
}

// The loops, folded into each version below, which builds them for its
// instruction set; `kShaped` adds the weighting (see Weighting).
template <bool kShaped>
[[gnu::always_inline]] inline void ExpandPathsLoops(const PathArrays& paths, std::int16_t sample,
                                                    const std::int16_t (&next)[2], int ahead,
                                                    const ChildArrays& children, const Weighting* weighting)
{
    const std::size_t n = paths.count;
    const std::int32_t* __restrict predictor = paths.predictor;
    const std::int32_t* __restrict step = paths.step;
    const std::int64_t* __restrict cost = paths.cost;
    std::int32_t* __restrict firstLevel = children.firstLevel;
    std::int32_t* __restrict childPredictor = children.predictor;
    std::int32_t* __restrict childStep = children.step;
    std::int64_t* __restrict childCost = children.cost;
    std::uint64_t* __restrict childKey = children.key;

    // A path's kNearbyLevels nearby levels are centred on the level of its
    // nearest code, and shifted inward at either end so that all of them
    // exist; the fixed levels are tried whatever the nearest code.
    for (std::size_t i = 0; i < n; ++i) {
        AdpcmState state{predictor[i], step[i]};
        firstLevel[i] = std::clamp(LevelOfCode(EncodeSample(state, sample)) - std::int32_t{kNearbyLevels / 2}, 0,
                                   16 - std::int32_t{kNearbyLevels});
    }

    // A look-ahead sample that does not exist counts nothing: its error is
    // masked off, which keeps the loop free of branches.
    const std::int64_t mask1 = ahead >= 1 ? -1 : 0;
    const std::int64_t mask2 = ahead >= 2 ? -1 : 0;
    const std::int16_t next1 = next[0];
    const std::int16_t next2 = next[1];
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    const float* __restrict echo0 = kShaped ? weighting->echo[0] : nullptr;
    const float* __restrict echo1 = kShaped ? weighting->echo[1] : nullptr;
    const float* __restrict echo2 = kShaped ? weighting->echo[2] : nullptr;
    const float h1 = kShaped ? weighting->h1 : 0.0f;
    const float h2 = kShaped ? weighting->h2 : 0.0f;
    // The look-ahead's weights, half and a quarter, and its mask, in floats.
    const float weight1 = ahead >= 1 ? kWeightedUnits / 2 : 0.0f;
    const float weight2 = ahead >= 2 ? kWeightedUnits / 4 : 0.0f;
    for (std::size_t j = 0; j < kTriedCodes; ++j) {
        const std::int32_t mask = LevelMask(j);
        const std::int32_t offset = LevelOffset(j);
        TONVELK_INDEPENDENT_ITERATIONS
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t level = (firstLevel[i] & mask) + offset;
            // Levels 0-7 move down with magnitudes 7-0, levels 8-15 up with 0-7;
            // computed without a branch, which would stop the vectorising.
            const std::int32_t downMask = (level - 8) >> 31;
            const std::int32_t magnitude = (level - 8) ^ downMask;
            AdpcmState state{predictor[i], step[i]};
            detail::AdvanceScaled(state, magnitude, downMask, detail::StepScale256(magnitude));
            const std::size_t c = j * n + i;
            childPredictor[c] = state.predictor;
            childStep[c] = state.step;
            std::int64_t rank = 0;
            if constexpr (kShaped) {
                const auto e0 = static_cast<float>(sample - state.predictor);
                const std::int64_t here =
                    cost[i] + static_cast<std::int64_t>(kWeightedUnits * WeightedSquare(e0 + echo0[i], e0));
                childCost[c] = here;
                EncodeSample(state, next1);
                const auto e1 = static_cast<float>(next1 - state.predictor);
                EncodeSample(state, next2);
                const auto e2 = static_cast<float>(next2 - state.predictor);
                const float w1 = (echo1[i] + e1) + h1 * e0;
                const float w2 = ((echo2[i] + e2) + h1 * e1) + h2 * e0;
                rank = here +
                       static_cast<std::int64_t>(weight1 * WeightedSquare(w1, e1) + weight2 * WeightedSquare(w2, e2));
            } else {
                const std::int64_t here = cost[i] + SquaredError(sample, state.predictor);
                childCost[c] = here;
                EncodeSample(state, next1);
                const std::int64_t error1 = SquaredError(next1, state.predictor) & mask1;
                EncodeSample(state, next2);
                const std::int64_t error2 = SquaredError(next2, state.predictor) & mask2;
                rank = here + (error1 >> 1) + (error2 >> 2);  // see ChildArrays::key
            }
            childKey[c] = static_cast<std::uint64_t>(rank);  // the rank, until the best is known
            least = std::min(least, rank);
        }
    }
    TONVELK_INDEPENDENT_ITERATIONS
    for (std::size_t c = 0; c < kTriedCodes * n; ++c) {
        childKey[c] = SelectionKey(c, static_cast<std::int64_t>(childKey[c]) - least);
    }
}

// Both forms, folded into each version.
[[gnu::always_inline]] inline void ExpandPathsEitherForm(const PathArrays& paths, std::int16_t sample,
                                                         const std::int16_t (&next)[2], int ahead,
                                                         const ChildArrays& children, const Weighting* weighting)
{
    if (weighting != nullptr) {
        ExpandPathsLoops<true>(paths, sample, next, ahead, children, weighting);
    } else {
        ExpandPathsLoops<false>(paths, sample, next, ahead, children, nullptr);
    }
}

void ExpandPathsBaseline(const PathArrays& paths, std::int16_t sample, const std::int16_t (&next)[2], int ahead,
                         const ChildArrays& children, const Weighting* weighting)
{
    ExpandPathsEitherForm(paths, sample, next, ahead, children, weighting);
}

// One vector of all the taps (split by the compiler into what the version
// has): GCC leaves the plain loop scalar, which took a tenth of the shaped
// search's time.
using Taps = float __attribute__((vector_size(kWeightingTaps * sizeof(float))));

[[gnu::always_inline]] inline void CarryEchoesLoop(const EchoCarry& c)
{
    Taps response;
    std::memcpy(&response, c.response, sizeof response);
    for (std::size_t k = 0; k < c.count; ++k) {
        Taps from;
        std::memcpy(&from, c.echo + c.parent[k] * c.row + 1, sizeof from);  // the last from the row's 0s
        const auto error = static_cast<float>(c.sample - c.predictor[k]);
        const Taps to = from + response * error;
        std::memcpy(c.next + k * c.row, &to, sizeof to);
        c.first[0][k] = to[0];
        c.first[1][k] = to[1];
        c.first[2][k] = to[2];
    }
}

void CarryEchoesBaseline(const EchoCarry& carry)
{
    CarryEchoesLoop(carry);
}

#if TONVELK_X86_VERSIONS
__attribute__((target("avx2"))) void CarryEchoesAvx2(const EchoCarry& carry)
{
    CarryEchoesLoop(carry);
}

__attribute__((target("arch=x86-64-v4"))) void CarryEchoesAvx512(const EchoCarry& carry)
{
    CarryEchoesLoop(carry);
}

__attribute__((target("avx2"))) void ExpandPathsAvx2(const PathArrays& paths, std::int16_t sample,
                                                     const std::int16_t (&next)[2], int ahead,
                                                     const ChildArrays& children, const Weighting* weighting)
{
    ExpandPathsEitherForm(paths, sample, next, ahead, children, weighting);
}

__attribute__((target("arch=x86-64-v4"))) void ExpandPathsAvx512(const PathArrays& paths, std::int16_t sample,
                                                                 const std::int16_t (&next)[2], int ahead,
                                                                 const ChildArrays& children,
                                                                 const Weighting* weighting)
{
    ExpandPathsEitherForm(paths, sample, next, ahead, children, weighting);
}
#endif

InstructionSet Detect()
{
#if TONVELK_X86_VERSIONS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) {
        return InstructionSet::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return InstructionSet::Avx2;
    }
#endif
    return InstructionSet::Baseline;
}

std::atomic<InstructionSet> gLimit{InstructionSet::Avx512};

}  // namespace

InstructionSet WidestInstructionSet()
{
    static const InstructionSet widest = Detect();
    return widest;
}

void LimitInstructionSet(InstructionSet widest)
{
    gLimit.store(widest, std::memory_order_relaxed);
}

InstructionSet ActiveInstructionSet()
{
    return std::min(WidestInstructionSet(), gLimit.load(std::memory_order_relaxed));
}

void ExpandPaths(const PathArrays& paths, std::int16_t sample, const std::int16_t (&next)[2], int ahead,
                 const ChildArrays& children, const Weighting* weighting)
{
    switch (ActiveInstructionSet()) {
#if TONVELK_X86_VERSIONS
    case InstructionSet::Avx512:
        return ExpandPathsAvx512(paths, sample, next, ahead, children, weighting);
    case InstructionSet::Avx2:
        return ExpandPathsAvx2(paths, sample, next, ahead, children, weighting);
#endif
    default:
        return ExpandPathsBaseline(paths, sample, next, ahead, children, weighting);
    }
}

void CarryEchoes(const EchoCarry& carry)
{
    switch (ActiveInstructionSet()) {
#if TONVELK_X86_VERSIONS
    case InstructionSet::Avx512:
        return CarryEchoesAvx512(carry);
    case InstructionSet::Avx2:
        return CarryEchoesAvx2(carry);
#endif
    default:
        return CarryEchoesBaseline(carry);
    }
}

}  // namespace tonvelk

#include "codec/PathExpansion.h"

#include "codec/Adpcm.h"

#include <algorithm>
#include <atomic>
#include <limits>

// The loops below are written for the compiler to vectorise: no branches, one
// lane per path. On x86-64 with GCC they are built three times, for AVX-512
// (x86-64-v4), for AVX2 and for the baseline instruction set, and ExpandPaths
// runs the widest the processor has; other processors and compilers get the
// baseline build alone. All give the same result: the arithmetic is integer.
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

// The loops, folded into each version below, which builds them for its
// instruction set.
[[gnu::always_inline]] inline void ExpandPathsLoops(const PathArrays& paths, std::int16_t sample,
                                                    const std::int16_t (&next)[2], int ahead,
                                                    const ChildArrays& children)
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
            const std::int64_t here = cost[i] + SquaredError(sample, state.predictor);
            childCost[c] = here;

            EncodeSample(state, next1);
            const std::int64_t error1 = SquaredError(next1, state.predictor) & mask1;
            EncodeSample(state, next2);
            const std::int64_t error2 = SquaredError(next2, state.predictor) & mask2;
            const std::int64_t rank = here + (error1 >> 1) + (error2 >> 2);  // see ChildArrays::key
            childKey[c] = static_cast<std::uint64_t>(rank);  // the rank, until the best is known
            least = std::min(least, rank);
        }
    }
    TONVELK_INDEPENDENT_ITERATIONS
    for (std::size_t c = 0; c < kTriedCodes * n; ++c) {
        childKey[c] = SelectionKey(c, static_cast<std::int64_t>(childKey[c]) - least);
    }
}

void ExpandPathsBaseline(const PathArrays& paths, std::int16_t sample, const std::int16_t (&next)[2], int ahead,
                         const ChildArrays& children)
{
    ExpandPathsLoops(paths, sample, next, ahead, children);
}

#if TONVELK_X86_VERSIONS
__attribute__((target("avx2"))) void ExpandPathsAvx2(const PathArrays& paths, std::int16_t sample,
                                                     const std::int16_t (&next)[2], int ahead,
                                                     const ChildArrays& children)
{
    ExpandPathsLoops(paths, sample, next, ahead, children);
}

__attribute__((target("arch=x86-64-v4"))) void ExpandPathsAvx512(const PathArrays& paths, std::int16_t sample,
                                                                 const std::int16_t (&next)[2], int ahead,
                                                                 const ChildArrays& children)
{
    ExpandPathsLoops(paths, sample, next, ahead, children);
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
                 const ChildArrays& children)
{
    switch (ActiveInstructionSet()) {
#if TONVELK_X86_VERSIONS
    case InstructionSet::Avx512:
        return ExpandPathsAvx512(paths, sample, next, ahead, children);
    case InstructionSet::Avx2:
        return ExpandPathsAvx2(paths, sample, next, ahead, children);
#endif
    default:
        return ExpandPathsBaseline(paths, sample, next, ahead, children);
    }
}

}  // namespace tonvelk

#pragma once

#include "codec/Adpcm.h"
#include "codec/NoiseWeighting.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tonvelk {

// Streaming encoder that searches for the codes whose decoded sound comes
// closest to the input, instead of taking the nearest code sample by sample.
// The stream is an ordinary one: two codes a byte, the earlier in the low four
// bits, for the same decoder (AdpcmDecoder), which plays back exactly the
// samples the search scored.
//
// The search keeps up to `paths` candidate code sequences ("paths"), each with
// the decoder state (predicted sample and step) it leads to. For every sample
// each path tries seven codes (see PathExpansion.h): the five around the
// nearest code and the two largest moves, which grow the step fastest (on music
// they win up to 2 dB). The children are ranked by their squared error so far
// plus half that of encoding the next sample the quick way from their state and
// a quarter that of the one after, since a code's worth often shows only in the
// step it leaves behind. The best `paths` children go on, and of those that
// reach the same predicted sample only the better ranked stays. Codes are
// decided in batches, along the path with the least squared error, once they
// lie kDecideAfter samples back; paths that disagree with a decision are
// dropped. So the memory is fixed (about 0.6 MiB at 256 paths) and the output
// lags the input by at most kWindow + kAnalysisLag samples.
//
// With shaped noise (NoiseWeighting.h, the default of the converter) the
// error that is scored, here and in the look-ahead, is the error filtered by
// the weighting of its frame: each path carries the weighted error its past
// errors still add to the next kWeightingTaps samples (see Weighting in
// PathExpansion.h). With flat noise the error counts as it is. Either way
// the frames are analysed, so that both give the same two figures: the
// plain squared error of what was written and its weighted error.
//
// The inner loop (ExpandPaths) is built, by GCC for x86-64, for AVX-512, AVX2
// and plain x86-64 and runs the widest the processor has (other builds have
// the plain version only); every version writes the same bytes,
// which tests/tonvelk/codec/SearchVersionsTest.cpp checks.
class SearchEncoder {
public:
    // Paths kept by the default setting, and by the wider "best" one.
    static constexpr std::size_t kHighPaths = 24;
    static constexpr std::size_t kBestPaths = 256;
    static constexpr std::size_t kMaxPaths = 256;

    // How many samples the undecided codes reach back at most, and how many of
    // them are decided at once when they do.
    static constexpr std::size_t kWindow = 1024;
    static constexpr std::size_t kDecideAfter = kWindow / 2;

    // How far the search runs behind the input at most: a frame and the
    // analysis's look beyond it.
    static constexpr std::size_t kAnalysisLag = 2 * kFrameSamples + FrameAnalysis::kAfter;

    // `paths`: 1 to kMaxPaths.
    explicit SearchEncoder(std::size_t paths = kHighPaths, NoiseShaping shaping = NoiseShaping::Flat);

    // Searches `samples` and writes the codes decided so far into `out`, which
    // must hold at least MaxEncodedSize(samples.size()) bytes; returns the
    // number of bytes written. Blocks may have any length: the output does not
    // depend on how the input is split.
    std::size_t Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out);

    // Decides and writes every remaining code, the last byte's high four bits 0
    // for an odd number of samples. `out` must hold MaxEncodedSize(0) bytes.
    // Returns the number of bytes written.
    std::size_t Finish(std::span<std::uint8_t> out);

    // After Finish: the sum over all samples of (input - decoded)² of what
    // was written.
    std::uint64_t SquaredError() const { return squaredError_; }

    // After Finish: the score the search gave the path it wrote, in squared
    // sample steps: with flat noise the squared error, with shaped noise the
    // sum of the weighted errors' squares.
    double Score() const { return score_; }

    // After Finish: the sum of squares of the error filtered by the weighting
    // of its frames as shaped noise weighs it, each frame's filter scaled to
    // pass white noise at its level (WeightingFilter::whiteGain): so flat
    // noise comes out about as it went in, and shaped noise, moved where the
    // weighting is low, less.
    double WeightedNoise() const { return weightedNoise_; }

    // Covers the codes held back from earlier blocks too.
    static constexpr std::size_t MaxEncodedSize(std::size_t samples)
    {
        return (samples + kWindow + kAnalysisLag) / 2 + 2;
    }

private:
    std::size_t Advance(bool finishing, std::span<std::uint8_t> out);
    void Analyse(bool finishing);
    void Search(std::int16_t sample, int ahead);
    void CarryEchoes(std::size_t kept, std::int16_t sample, const WeightingFilter& filter);
    void Measure(std::uint8_t code);
    std::size_t Select(std::size_t stride);
    std::size_t Merge(std::size_t chosen);
    std::size_t Decide(std::size_t count, std::span<std::uint8_t> out);
    void DropPathsNotDescendingFrom(std::size_t column, std::size_t row);
    std::size_t Put(std::uint8_t code, std::span<std::uint8_t> out);

    std::size_t width_;
    NoiseShaping shaping_;

    // The live paths, as parallel arrays; count_ entries are used.
    std::vector<std::int32_t> predictor_, step_;
    std::vector<std::int64_t> cost_;
    std::size_t count_ = 1;

    // Their children while a sample is searched (see PathExpansion.h).
    std::vector<std::int32_t> firstLevel_, childPredictor_, childStep_;
    std::vector<std::int64_t> childCost_;
    std::vector<std::uint64_t> childKey_;
    std::vector<std::uint64_t> keys_, scratch_;
    std::uint64_t lastCut_ = ~std::uint64_t{0};

    // Merging's hash table (see Merge).
    std::vector<std::uint64_t> owner_;
    std::uint32_t stamp_ = 0;

    // A path's column in a row of the undecided codes: a byte, as long as it
    // holds every column (which keeps the rows small and in cache).
    using Column = std::uint8_t;
    static_assert(kMaxPaths - 1 <= std::numeric_limits<Column>::max());

    // The undecided codes, one row per sample and a column per path: the code
    // and the column in the row before that the path came from.
    std::vector<std::uint8_t> code_;
    std::vector<Column> parent_;
    std::size_t rows_ = 0;
    std::vector<std::uint8_t> trace_;
    std::vector<Column> ancestor_;

    // The input, by sample number modulo its size: from the first sample not
    // yet decided (which Measure needs) to the last received.
    static constexpr std::size_t kInputRing = 2048;
    static_assert(kInputRing >= kWindow + kAnalysisLag + FrameAnalysis::kBefore);
    std::vector<std::int16_t> input_;
    std::uint64_t received_ = 0, searched_ = 0, decided_ = 0;

    // The frames' filters, by frame number modulo their count, from the
    // frame of the first sample not decided to the last analysed.
    static constexpr std::size_t kFilterRing = 16;
    static_assert(kFilterRing * kFrameSamples >= kInputRing);
    FrameAnalysis analysis_;
    std::vector<WeightingFilter> filters_;
    std::uint64_t analysed_ = 0;  // frames

    // With shaped noise: each path's echoes (see Weighting), kWeightingTaps a
    // path and a 0 after them (see EchoCarry), and the first three of each
    // for the expansion.
    static constexpr std::size_t kEchoRow = kWeightingTaps + 1;
    std::vector<float> echo_, nextEcho_;
    std::array<std::vector<float>, 3> firstEchoes_;

    // The costs' common part taken out at each decision, so they stay small.
    std::int64_t costTaken_ = 0;

    // What was written, decoded and measured as it is decided.
    AdpcmState played_;
    std::array<double, kWeightingTaps> noiseEcho_{};
    double weightedNoise_ = 0.0;
    double score_ = 0.0;

    std::uint8_t pendingCode_ = 0;  // low nibble waiting for its partner
    bool hasPendingCode_ = false;
    std::uint64_t squaredError_ = 0;
};

}  // namespace tonvelk

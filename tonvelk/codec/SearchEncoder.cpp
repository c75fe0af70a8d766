#include "codec/SearchEncoder.h"

#include "codec/Adpcm.h"
#include "codec/PathExpansion.h"

#include <algorithm>
#include <cassert>

namespace tonvelk {
namespace {

// Merging's hash table: 2^kMergeTableBits entries, four per path.
constexpr unsigned kMergeTableBits = 10;
static_assert((std::size_t{1} << kMergeTableBits) >= 4 * SearchEncoder::kMaxPaths);

constexpr std::uint64_t kMaxKey = ~std::uint64_t{0};
static_assert(kTriedCodes * SearchEncoder::kMaxPaths <= (1u << kIndexBits));

// Paths are expanded in whole vectors of this many.
constexpr std::size_t kLanes = 8;

constexpr std::size_t Padded(std::size_t paths)
{
    return (paths + kLanes - 1) / kLanes * kLanes;
}

constexpr std::size_t ChildCapacity(std::size_t paths)
{
    return kTriedCodes * Padded(std::min(paths, SearchEncoder::kMaxPaths));
}

// Moves the `wanted` smallest of `keys` (all different) to its front, in no
// particular order; `scratch` holds as many. A quickselect whose partition has
// no branch that depends on the data: each key is written both at the low and
// at the high end of `scratch`, and only one end moves on. std::nth_element's
// comparisons mispredict on about every other key here, which made it the
// search's most costly step.
void SelectSmallest(std::span<std::uint64_t> keys, std::size_t wanted, std::span<std::uint64_t> scratch)
{
    // The candidates are keys[found, found + n); those before are chosen.
    std::size_t found = 0;
    std::size_t n = keys.size();
    while (n > wanted && wanted > 0) {
        std::uint64_t* candidates = keys.data() + found;
        if (n < 3) {  // two keys, one wanted
            candidates[0] = std::min(candidates[0], candidates[1]);
            return;
        }
        // The median of three: neither the least nor the greatest key, so both
        // sides get at least one and every round makes progress.
        const std::uint64_t a = candidates[0], b = candidates[n / 2], c = candidates[n - 1];
        const std::uint64_t pivot = std::max(std::min(a, b), std::min(std::max(a, b), c));
        std::size_t low = 0;
        std::size_t high = n;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = candidates[i];
            const bool below = key <= pivot;
            scratch[low] = key;
            scratch[high - 1] = key;
            low += static_cast<std::size_t>(below);
            high -= static_cast<std::size_t>(!below);
        }
        if (low <= wanted) {  // the whole low side is chosen; look on in the high side
            std::copy_n(scratch.begin(), n, candidates);
            found += low;
            wanted -= low;
            n -= low;
        } else {  // the chosen are all in the low side
            std::copy_n(scratch.begin(), low, candidates);
            n = low;
        }
    }
}

}  // namespace

SearchEncoder::SearchEncoder(std::size_t paths, NoiseShaping shaping)
    : width_(std::clamp<std::size_t>(paths, 1, kMaxPaths)),
      shaping_(shaping),
      predictor_(Padded(width_)),
      step_(Padded(width_)),
      cost_(Padded(width_)),
      firstLevel_(Padded(width_)),
      childPredictor_(ChildCapacity(width_)),
      childStep_(ChildCapacity(width_)),
      childCost_(ChildCapacity(width_)),
      childKey_(ChildCapacity(width_)),
      keys_(ChildCapacity(width_)),
      scratch_(ChildCapacity(width_)),
      owner_(std::size_t{1} << kMergeTableBits),
      // Codes are decided whenever the rows fill, to the end.
      code_(kWindow * width_),
      parent_(kWindow * width_),
      trace_(kWindow),
      ancestor_(width_),
      input_(kInputRing),
      filters_(kFilterRing)
{
    // Every stream starts from the decoder's initial state.
    constexpr AdpcmState start{};
    predictor_[0] = start.predictor;
    step_[0] = start.step;
    cost_[0] = 0;
    if (shaping_ == NoiseShaping::Shaped) {
        echo_.assign(width_ * kEchoRow, 0.0f);
        nextEcho_.assign(width_ * kEchoRow, 0.0f);
        for (auto& first : firstEchoes_) {
            first.resize(Padded(width_));
        }
    }
}

std::size_t SearchEncoder::Encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out)
{
    assert(out.size() >= MaxEncodedSize(samples.size()));
    std::size_t written = 0;
    for (const std::int16_t sample : samples) {
        input_[received_++ % kInputRing] = sample;
        written += Advance(false, out.subspan(written));
    }
    return written;
}

std::size_t SearchEncoder::Finish(std::span<std::uint8_t> out)
{
    assert(out.size() >= MaxEncodedSize(0));
    std::size_t written = Advance(true, out);
    written += Decide(rows_, out.subspan(written));
    if (hasPendingCode_) {
        out[written++] = pendingCode_;
        hasPendingCode_ = false;
    }
    return written;
}

// Searches every sample that can be: its frame analysed and the two samples
// after it received (the look-ahead), or, `finishing`, all that are left,
// the last two with less look-ahead. Decides codes as the rows fill.
std::size_t SearchEncoder::Advance(bool finishing, std::span<std::uint8_t> out)
{
    Analyse(finishing);
    const std::uint64_t analysedEnd = std::min(received_, analysed_ * kFrameSamples);
    std::size_t written = 0;
    while (searched_ < analysedEnd && (finishing || searched_ + 2 < received_)) {
        const int ahead = static_cast<int>(std::min<std::uint64_t>(2, received_ - 1 - searched_));
        Search(input_[searched_ % kInputRing], ahead);
        ++searched_;
        if (rows_ == kWindow) {
            written += Decide(kDecideAfter, out.subspan(written));
        }
    }
    return written;
}

// Analyses every frame whose window has come in whole, or, `finishing`,
// every frame with a sample in it (the window's rest taken as silence).
void SearchEncoder::Analyse(bool finishing)
{
    while (true) {
        const std::uint64_t first = analysed_ * kFrameSamples;
        const bool whole = first + kFrameSamples + FrameAnalysis::kAfter <= received_;
        if (!(whole || (finishing && first < received_))) {
            return;
        }
        std::array<std::int16_t, FrameAnalysis::kWindow> window{};
        for (std::size_t i = 0; i < window.size(); ++i) {
            const std::uint64_t at = first + i - FrameAnalysis::kBefore;  // wraps below 0
            if (first + i >= FrameAnalysis::kBefore && at < received_) {
                window[i] = input_[at % kInputRing];
            }
        }
        filters_[analysed_ % kFilterRing] = analysis_.Next(window);
        ++analysed_;
    }
}

void SearchEncoder::Search(std::int16_t sample, int ahead)
{
    const std::int16_t next[2] = {input_[(searched_ + 1) % kInputRing], input_[(searched_ + 2) % kInputRing]};
    const WeightingFilter& filter =
        FilterAt(filters_[searched_ / kFrameSamples % kFilterRing], searched_ % kFrameSamples);
    const bool shaped = shaping_ == NoiseShaping::Shaped;
    // The paths are padded with copies of the first to a whole number of
    // vectors, so the expansion has no leftover lanes to do one by one; the
    // copies' children are never chosen.
    const std::size_t stride = Padded(count_);
    const auto pad = [this, stride](auto& values) { std::fill_n(values.data() + count_, stride - count_, values[0]); };
    pad(predictor_);
    pad(step_);
    pad(cost_);
    Weighting weighting{};
    if (shaped) {
        for (auto& first : firstEchoes_) {
            pad(first);
        }
        weighting = {{firstEchoes_[0].data(), firstEchoes_[1].data(), firstEchoes_[2].data()},
                     filter.response[1],
                     filter.response[2]};
    }
    ExpandPaths({predictor_.data(), step_.data(), cost_.data(), stride}, sample, next, ahead,
                {firstLevel_.data(), childPredictor_.data(), childStep_.data(), childCost_.data(), childKey_.data()},
                shaped ? &weighting : nullptr);
    const std::size_t kept = Merge(Select(stride));

    // The chosen children become the paths; the row records where each came
    // from and the code it took. A child's index is j * stride + parent.
    std::uint8_t* code = &code_[rows_ * width_];
    Column* parent = &parent_[rows_ * width_];
    for (std::size_t k = 0; k < kept; ++k) {
        const std::size_t c = ChildOfKey(keys_[k]);
        const std::size_t from = c % stride;
        const std::size_t j = c / stride;
        predictor_[k] = childPredictor_[c];
        step_[k] = childStep_[c];
        cost_[k] = childCost_[c];
        parent[k] = static_cast<Column>(from);
        code[k] = CodeOfLevel((firstLevel_[from] & LevelMask(j)) + LevelOffset(j));
    }
    if (shaped) {
        CarryEchoes(kept, sample, filter);
    }
    count_ = kept;
    ++rows_;
}

// Each chosen child's echoes: its parent's, a sample on, plus what its own
// error adds through the filter of this sample's frame.
void SearchEncoder::CarryEchoes(std::size_t kept, std::int16_t sample, const WeightingFilter& filter)
{
    tonvelk::CarryEchoes({echo_.data(),
                          nextEcho_.data(),
                          kEchoRow,
                          &parent_[rows_ * width_],
                          predictor_.data(),
                          sample,
                          filter.response.data() + 1,
                          {firstEchoes_[0].data(), firstEchoes_[1].data(), firstEchoes_[2].data()},
                          kept});
    echo_.swap(nextEcho_);
}

// Puts the keys of the (at most) width_ best-ranked children first in keys_;
// returns how many. The cut moves little from one sample to the next, so only
// the children ranked a little above the last cut are gathered for the
// selection; if that is too few, the limit is raised until it is not.
std::size_t SearchEncoder::Select(std::size_t stride)
{
    const std::size_t children = kTriedCodes * count_;
    std::uint64_t limit = children > width_ ? lastCut_ : kMaxKey;
    std::size_t gathered = 0;
    while (true) {
        gathered = 0;
        for (std::size_t j = 0; j < kTriedCodes; ++j) {
            for (std::size_t c = j * stride; c < j * stride + count_; ++c) {
                keys_[gathered] = childKey_[c];
                gathered += static_cast<std::size_t>(keys_[gathered] <= limit);
            }
        }
        if (gathered > width_ || gathered == children) {
            break;
        }
        // (+ one rank step: a limit of 0 would stay 0)
        limit = limit > kMaxKey / 8 ? kMaxKey : 4 * limit + (std::uint64_t{1} << kIndexBits);
    }
    if (gathered <= width_) {
        return gathered;
    }
    SelectSmallest(std::span(keys_).first(gathered), width_, scratch_);
    const std::uint64_t cut = *std::max_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(width_));
    lastCut_ = cut > kMaxKey / 2 ? kMaxKey : cut + cut / 8;
    return width_;
}

// Chosen children that reach the same predicted sample differ at most in their
// step: keeping both would fill the search with near-copies, so only the better
// ranked stays. Returns how many keys are left at the front of keys_.
//
// The children are found by predicted sample in a small hash table that stays
// in the fastest cache. An entry holds a stamp, which changes every sample (so
// the table is cleared only when the stamp wraps), the position in keys_ of the
// child that owns it, and that child's predicted sample. Two predicted samples
// that share an entry are rare (the table has four entries per path) and are
// then both kept: a missed merge costs nothing but a little width. This way
// the loop has no branch that depends on the data.
std::size_t SearchEncoder::Merge(std::size_t chosen)
{
    if (++stamp_ == 0x10000) {
        std::fill(owner_.begin(), owner_.end(), 0u);
        stamp_ = 1;
    }
    constexpr std::uint64_t kMerged = ~std::uint64_t{0};
    const std::uint64_t stamp = std::uint64_t{stamp_} << 48;
    // Where the "loser" is marked when nothing merges: past the chosen keys.
    const std::size_t nowhere = keys_.size() - 1;
    for (std::size_t k = 0; k < chosen; ++k) {
        const auto predictor = static_cast<std::uint32_t>(childPredictor_[ChildOfKey(keys_[k])]);
        std::uint64_t& entry = owner_[(predictor * 0x9E3779B1u) >> (32 - kMergeTableBits)];
        const std::size_t other = static_cast<std::size_t>(entry >> 32) & 0xFFFF;
        const bool live = (entry & (std::uint64_t{0xFFFF} << 48)) == stamp;
        const bool same = live && static_cast<std::uint32_t>(entry) == predictor;
        const bool wins = !same || keys_[k] < keys_[other];
        keys_[!same ? nowhere : wins ? other : k] = kMerged;
        const std::uint64_t mine = stamp | std::uint64_t{k} << 32 | predictor;
        entry = (!live || (same && wins)) ? mine : entry;
    }
    // Compacting without a branch, like the gathering in Select.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < chosen; ++k) {
        const std::uint64_t key = keys_[k];
        keys_[kept] = key;
        kept += static_cast<std::size_t>(key != kMerged);
    }
    return kept;
}

// Writes the codes of the oldest `count` rows along the path with the least
// squared error, and drops the paths that do not share them.
std::size_t SearchEncoder::Decide(std::size_t count, std::span<std::uint8_t> out)
{
    const std::size_t best = static_cast<std::size_t>(
        std::min_element(cost_.begin(), cost_.begin() + static_cast<std::ptrdiff_t>(count_)) - cost_.begin());
    std::size_t column = best;
    std::size_t decidedColumn = 0;
    for (std::size_t row = rows_; row-- > 0;) {
        if (row + 1 == count) {
            decidedColumn = column;
        }
        trace_[row] = code_[row * width_ + column];
        column = parent_[row * width_ + column];
    }
    std::size_t written = 0;
    for (std::size_t row = 0; row < count; ++row) {
        written += Put(trace_[row], out.subspan(written));
        Measure(trace_[row]);
    }
    // Costs are compared only with each other: the best path's is taken out
    // of all, so that they never grow past what the window holds.
    const std::int64_t least = cost_[best];
    for (std::size_t i = 0; i < count_; ++i) {
        cost_[i] -= least;
    }
    costTaken_ += least;

    if (count == rows_) {
        const double units = shaping_ == NoiseShaping::Shaped ? kWeightedUnits : 1.0;
        score_ = static_cast<double>(costTaken_) / units;
        rows_ = 0;
        return written;
    }
    DropPathsNotDescendingFrom(decidedColumn, count - 1);
    // The undecided rows move to the front; the first one's parents now point
    // into a row that is gone, and are never followed.
    const auto undecided = static_cast<std::ptrdiff_t>(count * width_);
    const auto used = static_cast<std::ptrdiff_t>(rows_ * width_);
    std::copy(code_.begin() + undecided, code_.begin() + used, code_.begin());
    std::copy(parent_.begin() + undecided, parent_.begin() + used, parent_.begin());
    rows_ -= count;
    return written;
}

// Keeps only the paths whose ancestor in `row` is `column`, compacting them
// and their entries in the last row.
void SearchEncoder::DropPathsNotDescendingFrom(std::size_t column, std::size_t row)
{
    for (std::size_t i = 0; i < count_; ++i) {
        ancestor_[i] = static_cast<Column>(i);
    }
    // All paths are traced back together, one row at a time: the loads of a
    // row do not wait on each other.
    for (std::size_t r = rows_ - 1; r > row; --r) {
        const Column* parent = &parent_[r * width_];
        for (std::size_t i = 0; i < count_; ++i) {
            ancestor_[i] = parent[ancestor_[i]];
        }
    }
    std::uint8_t* code = &code_[(rows_ - 1) * width_];
    Column* parent = &parent_[(rows_ - 1) * width_];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        if (ancestor_[i] != column) {
            continue;
        }
        predictor_[kept] = predictor_[i];
        step_[kept] = step_[i];
        cost_[kept] = cost_[i];
        code[kept] = code[i];
        parent[kept] = parent[i];
        if (!echo_.empty()) {
            std::copy_n(echo_.begin() + static_cast<std::ptrdiff_t>(i * kEchoRow), kEchoRow,
                        echo_.begin() + static_cast<std::ptrdiff_t>(kept * kEchoRow));
            for (auto& first : firstEchoes_) {
                first[kept] = first[i];
            }
        }
        ++kept;
    }
    count_ = kept;  // never 0: the best path descends from `column`
}

// One decided code: decodes it as the device will, and adds its error, plain
// and weighted, to the figures.
void SearchEncoder::Measure(std::uint8_t code)
{
    const std::int16_t sample = input_[decided_ % kInputRing];
    const std::int64_t error = std::int64_t{sample} - DecodeNibble(played_, code);
    squaredError_ += static_cast<std::uint64_t>(error * error);
    // The same filter as the search's, in double precision: the error's
    // echoes over the next kWeightingTaps samples.
    const WeightingFilter& filter =
        FilterAt(filters_[decided_ / kFrameSamples % kFilterRing], decided_ % kFrameSamples);
    const double value = static_cast<double>(error) / filter.whiteGain;
    const double here = value + noiseEcho_[0];
    for (std::size_t u = 0; u + 1 < kWeightingTaps; ++u) {
        noiseEcho_[u] = noiseEcho_[u + 1] + filter.response[u + 1] * value;
    }
    noiseEcho_[kWeightingTaps - 1] = filter.response[kWeightingTaps] * value;
    weightedNoise_ += here * here + kPlainShare * (value * value);
    ++decided_;
}

std::size_t SearchEncoder::Put(std::uint8_t code, std::span<std::uint8_t> out)
{
    if (!hasPendingCode_) {
        pendingCode_ = code;
        hasPendingCode_ = true;
        return 0;
    }
    out[0] = PackCodes(pendingCode_, code);
    hasPendingCode_ = false;
    return 1;
}

}  // namespace tonvelk

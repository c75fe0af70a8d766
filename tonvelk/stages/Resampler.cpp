#include "stages/Resampler.h"

#include "system/LibraryRoom.h"
#include "stages/Blocks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <soxr.h>
#include <stdexcept>
#include <string>

namespace tonvelk {
namespace {

soxr_t Soxr(void* handle)
{
    return static_cast<soxr_t>(handle);
}

void Check(soxr_error_t error)
{
    if (error != nullptr) {
        // libsoxr fails only on a bad setting (a fault of ours) or when memory
        // runs out; its error is text, but the allocation that failed left
        // ENOMEM in errno, which is cleared before each call.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        throw std::logic_error(std::string("resampler: ") + error);
    }
}

}  // namespace

Resampler::Resampler(double inputRate, double outputRate) : ratio_(outputRate / inputRate), out_(kBlockSamples)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One channel needs one thread; libsoxr would otherwise start a pool.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    const LibraryRoom room;
    errno = 0;
    soxr_ = soxr_create(inputRate, outputRate, 1, &error, &io, &quality, &runtime);
    Check(error);
}

Resampler::~Resampler()
{
    soxr_delete(Soxr(soxr_));
}

std::uint64_t Resampler::OutputLengthFor(std::uint64_t inputSamples) const
{
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(inputSamples) * ratio_));
}

void Resampler::EmitUpTo(std::size_t count, std::uint64_t allowed, const Emit& emit)
{
    const auto kept =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, allowed - std::min(allowed, outputSamples_)));
    if (kept != 0) {
        emit(std::span<const float>(out_).first(kept));
        outputSamples_ += kept;
    }
}

void Resampler::Process(std::span<const float> in, const Emit& emit)
{
    inputSamples_ += in.size();
    const std::uint64_t allowed = OutputLengthFor(inputSamples_);
    // libsoxr takes what input it can while its output has room; the rest
    // goes round again.
    while (!in.empty()) {
        std::size_t used = 0;
        std::size_t made = 0;
        {
            const LibraryRoom room;
            errno = 0;
            Check(soxr_process(Soxr(soxr_), in.data(), in.size(), &used, out_.data(), out_.size(), &made));
        }
        if (used == 0 && made == 0) {
            throw std::logic_error("resampler: took no input and gave no output");
        }
        EmitUpTo(made, allowed, emit);
        in = in.subspan(used);
    }
}

void Resampler::Drain(const Emit& emit)
{
    // libsoxr already leaves out its filter's delay at the start; at the end
    // it gives the tail held in the filter. The count is then made exact:
    // cut to round(n * ratio), or filled with silence should it fall short.
    const std::uint64_t total = OutputLengthFor(inputSamples_);
    for (;;) {
        std::size_t made = 0;
        {
            const LibraryRoom room;
            errno = 0;
            Check(soxr_process(Soxr(soxr_), nullptr, 0, nullptr, out_.data(), out_.size(), &made));
        }
        if (made == 0) {
            break;
        }
        EmitUpTo(made, total, emit);
    }
    while (outputSamples_ < total) {
        std::fill(out_.begin(), out_.end(), 0.0f);
        EmitUpTo(out_.size(), total, emit);
    }
}

}  // namespace tonvelk

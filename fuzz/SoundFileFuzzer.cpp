// Feeds arbitrary bytes to the converter's reading path as a file's contents:
// the choice of reader, libsndfile behind our callbacks, the shaping
// options' measuring pass, and the chain of stages down to the encoder.
// Refusals are expected; crashes, leaks, undefined behaviour and a byte count
// that does not fit the samples are not.

#include "codec/Adpcm.h"
#include "common/ConversionError.h"
#include "conversion/Conversion.h"
#include "conversion/ConversionChain.h"
#include "conversion/ShapedInput.h"
#include "input/AudioInput.h"
#include "input/ByteSource.h"
#include "stages/EncodingStage.h"

#include <cstdlib>
#include <new>

namespace {

// A file may declare a tiny sample rate and many frames, which would resample
// into gigabytes; past this many bytes the input has shown what it can.
constexpr std::uint64_t kEnoughBytes = 4u << 20;

struct Enough { };

// Counts what reaches the encoder and what it writes.
class CountingStage final : public tonvelk::EncodingStage {
public:
    void Write(std::span<const std::int16_t> samples) override
    {
        samples_ += samples.size();
        stage_.Write(samples);
    }
    void Finish() override { stage_.Finish(); }
    std::uint64_t SquaredError() const override { return stage_.SquaredError(); }

    std::uint64_t Samples() const { return samples_; }
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::uint64_t samples_ = 0;
    std::uint64_t bytes_ = 0;
    tonvelk::EncodingStageFor<tonvelk::AdpcmEncoder> stage_{[this](std::span<const std::uint8_t> bytes) {
        bytes_ += bytes.size();
        if (bytes_ > kEnoughBytes) {
            throw Enough{};
        }
    }};
};

// --trim, --normalize and --gain, drawn from the input's last byte, which
// stays part of the file: the seeds keep their meaning, and the fuzzer finds
// every combination by changing one byte. Bit 0: --trim; bit 1: --normalize;
// bit 2: --gain of (bits 3-7 less 16) * 6 dB, from -96 to +90.
tonvelk::EncodeOptions ShapingOptions(std::span<const std::uint8_t> data)
{
    tonvelk::EncodeOptions options;
    const std::uint8_t last = data.empty() ? 0 : data.back();
    if ((last & 1) != 0) {
        options.trim = tonvelk::TrimChoice{};
    }
    if ((last & 4) != 0) {
        options.level = tonvelk::GainLevel{((last >> 3) - 16) * 6.0};
    } else if ((last & 2) != 0) {
        options.level = tonvelk::NormalizeLevel{};
    }
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tonvelk::MemorySource source(std::span(data, size));
    try {
        const tonvelk::WarningSink ignore = [](const std::string&) {};
        auto input = tonvelk::OpenAudioInput(source, false, ignore);
        const tonvelk::EncodeOptions options = ShapingOptions(std::span(data, size));
        tonvelk::ShapedInput shaped(std::move(input), source, options, ignore);
        shaped.Settle();
        CountingStage stage;
        tonvelk::ConvertInto(shaped.Audio(), shaped.Shape(), stage);
        if (stage.Bytes() != (stage.Samples() + 1) / 2) {
            std::abort();
        }
    } catch (const tonvelk::ConversionError&) {
    } catch (const Enough&) {
    } catch (const std::bad_alloc&) {
        // A header may ask for more than the fuzzer's memory limit allows.
    }
    return 0;
}

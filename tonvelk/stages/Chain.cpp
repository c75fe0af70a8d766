/*
 * Drives the audio block by block from a reader into either an encoder or a scan. The reader sets
 * the pace: each loop pulls a block, pushes it through the stages in use and stops when a read
 * returns zero. ReadAt8000Hz is shared by ConvertAny and ScanAny, so both see the signal prepared
 * in the same way. Both conversions end in ToEncoder, whose Finish must follow the last block.
 */
#include "stages/Chain.h"

#include "ConversionError.h"
#include "input/SoundFileReader.h"
#include "input/WavReader.h"
#include "stages/Blocks.h"
#include "stages/EncodingStage.h"
#include "stages/Level.h"
#include "stages/MonoMix.h"
#include "stages/Resampler.h"
#include "stages/ToPcm16.h"
#include "stages/Trim.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace tonvelk {
namespace {

using FloatBlocks = std::function<void(std::span<const float>)>;

// Reads `reader` to its end as 8000 Hz mono float, in pieces of at most a
// block: reader -> mono mix -> 8000 Hz.
void ReadAt8000Hz(SoundFileReader& reader, const FloatBlocks& take)
{
    const std::size_t channels = reader.Channels();
    // Whole frames per block, at least one whatever the channel count.
    const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
    // With 6 channels, 32768 / 6 gives 5461 frames, so the buffer holds 32766 floats and no frame
    // is split between reads.
    std::vector<float> frames(blockFrames * channels);
    std::vector<float> mono(channels > 1 ? blockFrames : 0);
    std::optional<Resampler> resampler;
    if (reader.Rate() != kOutputRate) {
        resampler.emplace(reader.Rate(), kOutputRate);
    }
    while (const std::size_t count = reader.ReadFrames(frames)) {
        // ReadFrames counts frames, not floats, and the last block may be short, so only the
        // filled part is passed on.
        std::span<const float> block = std::span(frames).first(count * channels);
        if (channels > 1) {
            MixToMono(block, channels, mono);
            block = std::span(mono).first(count);
        }
        if (resampler) {
            resampler->Process(block, take);
        } else {
            take(block);
        }
    }
    if (resampler) {
        // What the resampler still holds at the end of the input comes out here; without this call
        // the end of the sound would be lost.
        resampler->Drain(take);
    }
}

// The chain's 16-bit end: trimming, when asked for, then the encoder.
class ToEncoder {
public:
    ToEncoder(EncodingStage& encoder, const Shaping& shaping) : encoder_(encoder), expected_(shaping.samples)
    {
        if (shaping.keep) {
            trim_.emplace(*shaping.keep);
        }
    }

    void Write(std::span<const std::int16_t> samples)
    {
        // Counted before trimming, because the expected length is that of the whole signal, not of
        // the kept range.
        samples_ += samples.size();
        encoder_.Write(trim_ ? trim_->Keep(samples) : samples);
    }

    void Finish()
    {
        // Checked before the encoder finishes, so a changed input fails without its last bytes
        // being written.
        if (expected_ && samples_ != *expected_) {
            throw ConversionError(ExitStatus::InputUnreadable, "changed while it was being read");
        }
        encoder_.Finish();
    }

private:
    EncodingStage& encoder_;
    std::optional<Trim> trim_;
    std::optional<std::uint64_t> expected_;
    std::uint64_t samples_ = 0;
};

std::optional<Level> LevelStage(const Shaping& shaping)
{
    // The exact comparison is meant: 1.0 is the default that asks for no change, and any other
    // factor gets a stage.
    return shaping.level != 1.0f ? std::optional<Level>(std::in_place, shaping.level) : std::nullopt;
}

}  // namespace

void ConvertExact(WavReader& reader, EncodingStage& encoder, const Shaping& shaping)
{
    std::optional<Level> level = LevelStage(shaping);
    ToEncoder end(encoder, shaping);
    // Heap blocks, allocated once: their size is fixed, not taken from the file.
    std::vector<std::int16_t> samples(kBlockSamples);
    while (const std::size_t count = reader.ReadSamples(samples)) {
        const std::span<std::int16_t> block = std::span(samples).first(count);
        if (level) {
            // Scales the samples in place, so the same block goes on to the encoder.
            level->Apply(block);
        }
        end.Write(block);
    }
    end.Finish();
}

void ConvertAny(SoundFileReader& reader, EncodingStage& encoder, const Shaping& shaping)
{
    std::optional<Level> level = LevelStage(shaping);
    ToEncoder end(encoder, shaping);
    // Every piece that reaches ToPcm16 is at most a block long.
    std::vector<std::int16_t> pcm(kBlockSamples);
    // Runs once per piece, including those from the final drain, and all of them before
    // ReadAt8000Hz returns. Capturing the local stages and buffer by reference therefore works,
    // and Finish comes after the last piece.
    ReadAt8000Hz(reader, [&](std::span<const float> samples) {
        if (level) {
            samples = level->Apply(samples);
        }
        ToPcm16(samples, pcm);
        // Only the part just converted is passed on; the rest of pcm may hold samples from an
        // earlier, longer piece.
        end.Write(std::span(pcm).first(samples.size()));
    });
    end.Finish();
}

void ScanExact(WavReader& reader, SignalScan& scan)
{
    std::vector<std::int16_t> samples(kBlockSamples);
    while (const std::size_t count = reader.ReadSamples(samples)) {
        scan.Add(std::span<const std::int16_t>(samples).first(count));
    }
}

void ScanAny(SoundFileReader& reader, SignalScan& scan)
{
    ReadAt8000Hz(reader, [&scan](std::span<const float> samples) { scan.Add(samples); });
}

}  // namespace tonvelk

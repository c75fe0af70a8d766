#include "Chain.h"

#include "Blocks.h"
#include "EncodingStage.h"
#include "MonoMix.h"
#include "Resampler.h"
#include "SoundFileReader.h"
#include "ToPcm16.h"
#include "WavReader.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tonvelk {

void ConvertExact(WavReader& reader, EncodingStage& encoder)
{
    // Heap blocks, allocated once: their size is fixed, not taken from the file.
    std::vector<std::int16_t> samples(kBlockSamples);
    while (const std::size_t count = reader.ReadSamples(samples)) {
        encoder.Write(std::span(samples).first(count));
    }
    encoder.Finish();
}

void ConvertAny(SoundFileReader& reader, EncodingStage& encoder)
{
    const std::size_t channels = reader.Channels();
    // Whole frames per block, at least one whatever the channel count.
    const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
    std::vector<float> frames(blockFrames * channels);
    std::vector<float> mono(channels > 1 ? blockFrames : 0);
    std::optional<Resampler> resampler;
    if (reader.Rate() != kOutputRate) {
        resampler.emplace(reader.Rate(), kOutputRate);
    }

    // Every piece that reaches ToPcm16 is at most a block long.
    std::vector<std::int16_t> pcm(kBlockSamples);
    const auto encode = [&](std::span<const float> samples) {
        ToPcm16(samples, pcm);
        encoder.Write(std::span(pcm).first(samples.size()));
    };
    while (const std::size_t count = reader.ReadFrames(frames)) {
        std::span<const float> block = std::span(frames).first(count * channels);
        if (channels > 1) {
            MixToMono(block, channels, mono);
            block = std::span(mono).first(count);
        }
        if (resampler) {
            resampler->Process(block, encode);
        } else {
            encode(block);
        }
    }
    if (resampler) {
        resampler->Drain(encode);
    }
    encoder.Finish();
}

}  // namespace tonvelk

#include "Conversion.h"

#include "codec/Adpcm.h"
#include "input/AudioInput.h"
#include "input/InputFile.h"
#include "output/OutputFile.h"
#include "output/WavWriter.h"
#include "stages/Blocks.h"
#include "stages/PlayedPeak.h"
#include "stages/ShapedInput.h"

#include <cmath>
#include <vector>

namespace tonvelk {

// Each conversion checks in the same order: the input (it opens: status 1;
// its header is one it takes: status 3), then the output (status 4), and only
// then reads audio.

ConversionSummary EncodeSoundFile(const std::string& input, const std::string& output, const EncodeOptions& options,
                                  const WarningSink& warn)
{
    InputFile in(input);
    std::unique_ptr<AudioInput> audio = OpenAudioInput(in, options.strict, warn);
    const std::unique_ptr<OutputFile> out = OpenOutputFile(output, in);
    // Measuring the signal, when the options ask for it, reads the audio: it
    // comes after the output is known to be writable.
    ShapedInput shaped = ShapeInput(std::move(audio), in, options, warn, !out->Restartable());
    // A level that aims at a peak is checked against what the device will
    // play of what was written; past the ceiling, the file starts over at a
    // lower level. (A stream, which cannot, had it tried out beforehand.)
    for (;;) {
        ConversionSummary summary;
        if (options.trim) {
            const SampleRange keep = shaped.shaping.keep.value_or(SampleRange{});
            summary.cut = {keep.begin, shaped.shaping.samples.value_or(0) - keep.end};
        }
        if (options.normalize || options.loudnessLufs || options.gainDb != 0.0) {
            summary.gainDb = 20.0 * std::log10(static_cast<double>(shaped.shaping.level));
        }
        std::optional<PlayedPeak> played;
        if (shaped.ceiling) {
            played.emplace(shaped.ceiling->TruePeak());
        }
        const std::unique_ptr<EncodingStage> encoder =
            MakeEncodingStage(options.encoder, [&](std::span<const std::uint8_t> bytes) {
                out->Write(bytes);
                summary.bytes += bytes.size();
                if (played) {
                    played->Take(bytes);
                }
            });
        SummarizingStage summarizing(*encoder, summary);
        shaped.audio->ConvertInto(summarizing, shaped.shaping);
        if (!played || shaped.ceiling->Holds(played->Peak()) || !out->Restartable()) {
            out->Commit();
            return summary;
        }
        shaped.shaping.level = shaped.ceiling->Lowered(shaped.shaping.level, played->Peak());
        shaped.audio.reset();
        shaped.audio = shaped.reopen();
        out->Restart();
    }
}

void DecodeAdpcmFile(const std::string& input, const std::string& output)
{
    InputFile in(input);
    // Every byte holds two samples of two bytes each.
    if (in.Size() > kMaxPcmWavDataSize / 4) {
        throw ConversionError(ExitStatus::InputRefused,
                              "is too large to decode: its " + std::to_string(in.Size() * 2) +
                                  " samples do not fit in one WAV file");
    }

    const std::unique_ptr<OutputFile> out = OpenOutputFile(output, in);
    out->Write(PcmWavHeader(static_cast<std::uint32_t>(in.Size() * 4)));
    std::vector<std::uint8_t> bytes(kBlockSamples / 2);
    std::vector<std::int16_t> samples(kBlockSamples);
    std::vector<std::uint8_t> pcm(kBlockSamples * 2);
    AdpcmDecoder decoder;
    std::uint64_t decoded = 0;
    while (const std::size_t count = in.Read(bytes)) {
        decoder.Decode(std::span(bytes).first(count), samples);
        for (std::size_t i = 0; i < 2 * count; ++i) {
            const auto value = static_cast<std::uint16_t>(samples[i]);
            pcm[2 * i] = static_cast<std::uint8_t>(value);
            pcm[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        out->Write(std::span(pcm).first(4 * count));
        decoded += count;
    }
    // The header already promised Size() bytes' worth of samples.
    if (decoded != in.Size()) {
        throw ConversionError(ExitStatus::InputUnreadable, "changed size while it was being read");
    }
    out->Commit();
}

}  // namespace tonvelk

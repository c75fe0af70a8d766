#include "Conversion.h"

#include "ConversionChain.h"
#include "ShapedInput.h"
#include "codec/Adpcm.h"
#include "input/AudioInput.h"
#include "input/InputFile.h"
#include "output/OutputFile.h"
#include "output/WavWriter.h"
#include "stages/Blocks.h"
#include "stages/PlayedPeak.h"
#include "system/Paths.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <new>
#include <vector>

namespace tonvelk {
namespace {

// Passes on the progress of one read as its part of the whole: the read
// `index` of `reads`, each an equal share. Never goes back.
class ProgressShare {
public:
    explicit ProgressShare(const ConversionProgress& progress) : progress_(progress) {}

    ReadProgress Read(int index, int reads)
    {
        if (!progress_) {
            return {};
        }
        return [this, index, reads](double done) { Tell((index + done) / reads); };
    }

    void Tell(double done)
    {
        if (progress_ && done > told_) {
            told_ = std::min(done, 1.0);
            progress_(told_);
        }
    }

private:
    const ConversionProgress& progress_;
    double told_ = -1.0;
};

// Headerless 4-bit ADPCM has no mark of its own: a file no reader takes
// whose name ends in .bin, as this converter's outputs usually do, is most
// likely such data given without --decode.
std::string WithDecodeHint(const std::string& input, const ConversionError& e)
{
    std::string extension = NameOf(PathOf(input).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (e.Status() != ExitStatus::InputRefused || e.what() != kNotASoundFile || extension != ".bin") {
        return e.what();
    }
    return std::string(e.what()) + "; if it is 4-bit ADPCM data from this converter, use --decode";
}

// What --report tells of the shaping: what trimming cut at either end, and
// the level applied (when one was asked for).
ConversionSummary ShapingSummary(const EncodeOptions& options, const Shaping& shaping)
{
    ConversionSummary summary;
    if (options.trim) {
        const SampleRange keep = shaping.keep.value_or(SampleRange{});
        const std::uint64_t samples = shaping.firstRead ? shaping.firstRead->samples : 0;
        summary.cut = {keep.begin, samples - keep.end};
    }
    if (options.normalize || options.loudnessLufs || options.gainDb != 0.0) {
        summary.gainDb = 20.0 * std::log10(static_cast<double>(shaping.level));
    }
    return summary;
}

}  // namespace

// Each conversion checks in the same order: the input (it opens: status 1;
// its header is one it takes: status 3), then the output (status 4), and only
// then reads audio.

ConversionSummary EncodeSoundFile(const std::string& input, const std::string& output, const EncodeOptions& options,
                                  const WarningSink& warn, const ConversionProgress& progress)
{
    ProgressShare share(progress);
    share.Tell(0.0);
    InputFile in(input);
    std::unique_ptr<AudioInput> audio = OpenAudioInput(in, options.strict, warn);
    const std::unique_ptr<OutputFile> out = OpenOutputFile(output, in.Identity());
    // Measuring the signal, when the options ask for it, reads the audio: it
    // comes after the output is known to be writable.
    const int reads = NeedsMeasuring(options) ? 2 : 1;
    ShapedInput shaped =
        ShapeInput(std::move(audio), in, options, warn, share.Read(0, reads), !out->Restartable());
    // A level that aims at a peak is checked against what the device will
    // play of what was written; past the ceiling, the file starts over at a
    // lower level. (A stream, which cannot, had it tried out beforehand.)
    for (;;) {
        ConversionSummary summary = ShapingSummary(options, shaped.shaping);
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
        ConvertInto(*shaped.audio, shaped.shaping, summarizing, share.Read(reads - 1, reads));
        if (played && !shaped.ceiling->Holds(played->Peak()) && out->Restartable()) {
            shaped.shaping.level = shaped.ceiling->Lowered(shaped.shaping.level, played->Peak());
            shaped.audio.reset();
            shaped.audio = shaped.reopen();
            out->Restart();
            continue;
        }
        // A measuring pass has told of a shortfall already.
        if (reads == 1) {
            if (const std::string shortfall = shaped.audio->Shortfall(); !shortfall.empty()) {
                warn("warning: " + shortfall);
            }
        }
        out->Commit();
        share.Tell(1.0);
        return summary;
    }
}

void DecodeAdpcmFile(const std::string& input, const std::string& output, const ConversionProgress& progress)
{
    ProgressShare share(progress);
    share.Tell(0.0);
    InputFile in(input);
    // Every byte holds two samples of two bytes each.
    if (in.Size() > kMaxPcmWavDataSize / 4) {
        throw ConversionError(ExitStatus::InputRefused,
                              "is too large to decode: its " + std::to_string(in.Size() * 2) +
                                  " samples do not fit in one WAV file");
    }

    const std::unique_ptr<OutputFile> out = OpenOutputFile(output, in.Identity());
    out->Write(PcmWavHeader(static_cast<std::uint32_t>(in.Size() * 4)));
    std::vector<std::uint8_t> bytes(kBlockSamples / 2);
    std::vector<std::int16_t> samples(kBlockSamples);
    std::vector<std::uint8_t> pcm(kBlockSamples * 2);
    AdpcmDecoder decoder;
    std::uint64_t decoded = 0;
    while (const std::size_t count = in.Read(bytes)) {
        decoder.Decode(std::span(bytes).first(count), samples);
        PackPcm16(std::span(samples).first(2 * count), pcm);
        out->Write(std::span(pcm).first(4 * count));
        decoded += count;
        share.Tell(static_cast<double>(decoded) / static_cast<double>(in.Size()));
    }
    // The header already promised Size() bytes' worth of samples.
    if (decoded != in.Size()) {
        throw ConversionError(ExitStatus::InputUnreadable, "changed size while it was being read");
    }
    out->Commit();
    share.Tell(1.0);
}

ConversionOutcome RunConversion(const ConversionRequest& request, const ConversionProgress& progress)
{
    ConversionOutcome outcome;
    std::vector<std::string> warnings;
    const auto fail = [&outcome](ExitStatus status, std::string reason) {
        outcome = ConversionOutcome{status, std::move(reason), {}, {}};
        return outcome;
    };
    try {
        if (request.action == ConversionRequest::Action::Decode) {
            DecodeAdpcmFile(request.input, request.output, progress);
        } else {
            outcome.summary = EncodeSoundFile(request.input, request.output, request.options,
                                              [&](const std::string& warning) {
                                                  if (request.failOnWarning) {
                                                      throw ConversionError(
                                                          ExitStatus::Warned,
                                                          warning + "; a failure with --fail-on-warning");
                                                  }
                                                  warnings.push_back(warning);
                                              },
                                              progress);
        }
    } catch (const ConversionError& e) {
        const bool encodes = request.action == ConversionRequest::Action::Encode && !request.options.strict;
        return fail(e.Status(), encodes ? WithDecodeHint(request.input, e) : e.what());
    } catch (const std::bad_alloc&) {
        return fail(ExitStatus::OutOfMemory, "ran out of memory");
    } catch (const std::exception& e) {
        // A fault of ours (a broken assumption in a stage, a library refusing
        // a setting): this input cannot be converted, said in one line.
        return fail(ExitStatus::InputRefused, std::string("cannot be converted: internal error: ") + e.what());
    } catch (...) {
        return fail(ExitStatus::InputRefused, "cannot be converted: internal error");
    }
    outcome.warnings = std::move(warnings);
    return outcome;
}

}  // namespace tonvelk

#include "conversion/Conversion.h"

#include "codec/Adpcm.h"
#include "contract/Names.h"
#include "conversion/ConversionChain.h"
#include "conversion/ShapedInput.h"
#include "input/AudioInput.h"
#include "input/InputFile.h"
#include "input/OtherData.h"
#include "output/OpenOutputFile.h"
#include "output/WavWriter.h"
#include "stages/Blocks.h"
#include "system/Files.h"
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
    explicit ProgressShare(const ConversionProgress& progress) : progress_(progress) { }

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
std::string LowerCaseExtension(const std::string& path)
{
    std::string extension = NameOf(PathOf(path).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Headerless 16-bit or 8-bit samples, by the names such files go by: no
// reader can tell their rate or layout.
bool NamedAsHeaderlessPcm(const std::string& path)
{
    const std::string extension = LowerCaseExtension(path);
    return extension == ".raw" || extension == ".pcm" || extension == ".sln" || extension == ".s16" ||
           extension == ".u8";
}

std::string WithDecodeHint(const std::string& input, const ConversionError& e)
{
    if (e.Status() != ExitStatus::InputRefused || e.what() != kNotASoundFile) {
        return e.what();
    }
    if (LowerCaseExtension(input) == kOutputSuffix) {
        return std::string(e.what()) + "; if it is 4-bit ADPCM data from this converter, use --decode";
    }
    if (NamedAsHeaderlessPcm(input)) {
        return std::string(e.what()) + "; headerless PCM carries no mark of its rate, channels or sample size: "
                                       "give it a WAV header first";
    }
    return e.what();
}

// An encoding's OUTPUT named like a WAV file gets headerless 4-bit ADPCM data
// all the same, which no player takes for WAV: most likely --decode was
// meant, or the name was. A warning, or with --strict a refusal.
void CheckOutputName(const std::string& output, bool strict, const WarningSink& warn)
{
    const std::string extension = LowerCaseExtension(output);
    if (extension != ".wav" && extension != ".wave") {
        return;
    }
    const std::string named = "OUTPUT " + output + " is named as a WAV file, but ";
    if (strict) {
        throw ConversionError(ExitStatus::Usage, named + "would get headerless 4-bit ADPCM data, which --strict "
                                                         "refuses; name it .bin (--decode makes WAV files)");
    }
    warn(AsWarning(named + "gets headerless 4-bit ADPCM data; name it .bin (--decode makes WAV files)"));
}

// The first bytes of `in`, as far as OtherDataIn looks; leaves `in` at its
// start.
std::vector<std::uint8_t> HeadOf(InputFile& in)
{
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(in.Size(), kOtherDataHead)));
    head.resize(in.Read(head));
    in.Seek(0);
    return head;
}

// Refuses an input to --decode that carries a sound file's signature,
// saying what it is and the ways on. Anything else is codes, text-like or
// not: a rising ramp encodes to bytes that read as text.
void RefuseOtherData(InputFile& in)
{
    const OtherData other = OtherDataIn(HeadOf(in));
    if (!other.kind.empty()) {
        throw ConversionError(ExitStatus::InputRefused, "is " + other.kind +
                                                            ", not 4-bit ADPCM data; to convert it, leave out "
                                                            "--decode; to decode its bytes all the same, add --force");
    }
}

// Whether the file at `path` is a WAV file as --decode writes it: the plain
// 44-byte header its size gives.
bool IsDecodedWav(const std::string& path)
{
    try {
        InputFile in(path);
        if (in.Size() < kPcmWavHeaderSize || in.Size() - kPcmWavHeaderSize > kMaxPcmWavDataSize) {
            return false;
        }
        const std::vector<std::uint8_t> head = HeadOf(in);
        const auto expected = PcmWavHeader(static_cast<std::uint32_t>(in.Size() - kPcmWavHeaderSize));
        return head.size() >= expected.size() && std::equal(expected.begin(), expected.end(), head.begin());
    } catch (const ConversionError&) {
        return false;
    }
}

// An existing OUTPUT the new file would replace, when that most likely
// destroys something: a sound file a reader takes (coin.flac victim.wav;
// for --decode, other than a WAV file it writes itself), or a symbolic link,
// which the output replaces rather than writes through. A name ending in
// .bin, as the window names its outputs, is replaced as ever; --force
// replaces anything.
void RefuseToDestroy(const std::string& output, const ConversionRequest& request)
{
    const bool force = request.force;
    FileFacts there;
    if (force || LowerCaseExtension(output) == kOutputSuffix || !FactsAt(output, false, there)) {
        return;
    }
    std::string what;
    if (there.kind == FileKind::Link) {
        what = "a symbolic link, which the output would replace rather than write through";
    } else if (there.kind == FileKind::Regular &&
               !(request.action == ConversionRequest::Action::Decode && IsDecodedWav(output)) &&
               TakesAsInput(output, ConversionRequest::Action::Encode)) {
        what = "a sound file, which the output would replace";
    }
    if (!what.empty()) {
        throw ConversionError(ExitStatus::OutputFailed, "cannot write " + output + ": it is " + what +
                                                            "; add --force to replace it, or name another OUTPUT");
    }
}

// The output of a conversion, refused before any audio is read when it
// cannot be written or its replace would destroy something.
std::unique_ptr<OutputFile> OpenOutput(const std::string& output, const InputFile& in, const ConversionRequest& request)
{
    std::unique_ptr<OutputFile> out = OpenOutputFile(output, in.Identity(), {request.force, request.neverReplace});
    // Only a file is replaced; a stream is written into.
    if (out->Restartable()) {
        RefuseToDestroy(output, request);
    }
    return out;
}

// The two actions RunConversion runs, throwing ConversionError (and
// std::bad_alloc) instead of giving an outcome. Each checks in the same
// order: the input (it opens: status 1; its header is one it takes: status
// 3), then the output (status 4), and only then reads audio.

// Mixes to mono and resamples to 8000 Hz as needed, gives problems it works
// around to `warn`, and returns what came out.
ConversionSummary EncodeSoundFile(const ConversionRequest& request, const WarningSink& warn,
                                  const ConversionProgress& progress)
{
    const std::string& input = request.input;
    const std::string& output = request.output;
    const EncodeOptions& options = request.options;
    CheckOutputName(output, options.strict, warn);
    ProgressShare share(progress);
    share.Tell(0.0);
    InputFile in(input);
    ShapedInput shaped(OpenAudioInput(in, options.strict, warn), in, options, warn);
    const std::unique_ptr<OutputFile> out = OpenOutput(output, in, request);
    // Measuring the signal, when the options ask for it, reads the audio: it
    // comes after the output is known to be writable.
    const int reads = shaped.Reads();
    const ConversionSummary summary = shaped.EncodeInto(*out, share.Read(0, reads), share.Read(reads - 1, reads));
    out->Commit();
    share.Tell(1.0);
    return summary;
}

void DecodeAdpcmFile(const ConversionRequest& request, const ConversionProgress& progress)
{
    ProgressShare share(progress);
    share.Tell(0.0);
    InputFile in(request.input);
    // Every byte holds two samples of two bytes each.
    if (in.Size() > kMaxPcmWavDataSize / 4) {
        throw ConversionError(ExitStatus::InputRefused, "is too large to decode: its " + std::to_string(in.Size() * 2) +
                                                            " samples do not fit in one WAV file");
    }
    if (!request.force) {
        RefuseOtherData(in);
    }

    const std::unique_ptr<OutputFile> out = OpenOutput(request.output, in, request);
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

}  // namespace

bool TakesAsInput(const std::string& path, ConversionRequest::Action action, std::string* whyUnreadable)
{
    try {
        InputFile in(path);
        if (action == ConversionRequest::Action::Decode) {
            RefuseOtherData(in);
        } else {
            OpenAudioInput(in, false, [](const std::string&) {});
        }
        return true;
    } catch (const ConversionError& e) {
        if (whyUnreadable != nullptr && e.Status() == ExitStatus::InputUnreadable) {
            *whyUnreadable = e.what();
        }
        return false;
    } catch (...) {
        return false;
    }
}

ConversionOutcome RunConversion(const ConversionRequest& request, const ConversionProgress& progress)
{
    ConversionOutcome outcome;
    std::vector<std::string> warnings;
    const auto fail = [&outcome](ExitStatus status, std::string reason) {
        outcome = ConversionOutcome{status, std::move(reason), {}, {}, {}};
        return outcome;
    };
    try {
        const WarningSink warn = [&](const std::string& warning) {
            if (request.failOnWarning) {
                throw ConversionError(ExitStatus::Warned, warning + "; a failure with --fail-on-warning");
            }
            warnings.push_back(warning);
        };
        if (request.action == ConversionRequest::Action::Decode) {
            DecodeAdpcmFile(request, progress);
        } else if (request.action == ConversionRequest::Action::Analyze) {
            ProgressShare share(progress);
            outcome.analysis = AnalyzeSoundFile(request.input, request.options, warn, share.Read(0, 1));
            share.Tell(1.0);
        } else {
            outcome.summary = EncodeSoundFile(request, warn, progress);
        }
    } catch (const ConversionError& e) {
        const bool encodes = request.action != ConversionRequest::Action::Decode && !request.options.strict;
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

#include "input/AudioInput.h"

#include "ConversionReport.h"
#include "input/ByteSource.h"
#include "input/SoundFileReader.h"
#include "input/WavReader.h"
#include "stages/Chain.h"

#include <array>
#include <string_view>

namespace tonvelk {
namespace {

class ExactWavInput final : public AudioInput {
public:
    explicit ExactWavInput(std::unique_ptr<WavReader> reader) : reader_(std::move(reader)) {}
    void ConvertInto(EncodingStage& encoder, const Shaping& shaping) override
    {
        ConvertExact(*reader_, encoder, shaping);
    }
    SignalScan Scan() override { return ScanExact(*reader_); }

private:
    std::unique_ptr<WavReader> reader_;
};

class SoundFileInput final : public AudioInput {
public:
    SoundFileInput(ByteSource& source, const WarningSink& warn) : reader_(source), warn_(warn) {}
    void ConvertInto(EncodingStage& encoder, const Shaping& shaping) override
    {
        ConvertAny(reader_, encoder, shaping);
        WarnOfShortfall();
    }
    // A measuring pass reads the whole file too, so a shortfall is known
    // after either; the input opened for a second pass warns nowhere.
    SignalScan Scan() override
    {
        const SignalScan scan = ScanAny(reader_);
        WarnOfShortfall();
        return scan;
    }
    const SoundFileReader& Reader() const { return reader_; }

private:
    void WarnOfShortfall()
    {
        if (const std::string shortfall = reader_.Shortfall(); !shortfall.empty()) {
            warn_("warning: " + shortfall);
        }
    }

    SoundFileReader reader_;
    WarningSink warn_;
};

bool StartsWithRiff(ByteSource& source)
{
    std::array<std::uint8_t, 4> magic{};
    const std::size_t got = source.Read(magic);
    source.Seek(0);
    return got == magic.size() && std::string_view(reinterpret_cast<const char*>(magic.data()), 4) == "RIFF";
}

// A data chunk that claims more than the file holds: what is there is
// converted, with a warning; a file that holds none of its audio is damaged.
void WarnAboutTrimmed(const WavReader& reader, std::uint64_t samples, const WarningSink& warn)
{
    if (samples == 0) {
        throw ConversionError(ExitStatus::InputRefused, "is damaged: it ends before any of its audio");
    }
    warn("warning: the data chunk claims " + std::to_string(reader.ClaimedDataSize()) +
         " bytes but the file holds only " + std::to_string(reader.AvailableDataSize()) + "; converting the " +
         std::to_string(samples) + " whole samples present");
}

// A WAV file our reader found sound but in another format: libsndfile reads
// it. When it cannot, the reason names the format, which says more than
// libsndfile's verdict on it.
// libsndfile reads a WAV file's chunks before its audio into a buffer it
// lets grow to this many bytes, and gives up on a file whose header is larger.
constexpr std::uint64_t kLibraryHeaderLimit = 100000;

std::unique_ptr<AudioInput> OpenOtherWav(ByteSource& source, const WavReader& walked, const WarningSink& warn)
{
    // The walk stops where the audio starts.
    const std::uint64_t headerBytes = source.Position();
    std::unique_ptr<SoundFileInput> input;
    try {
        input = std::make_unique<SoundFileInput>(source, warn);
    } catch (const ConversionError& e) {
        if (e.Status() != ExitStatus::InputRefused) {
            throw;
        }
        if (headerBytes > kLibraryHeaderLimit) {
            throw ConversionError(ExitStatus::InputRefused,
                                  "uses " + walked.FormatDescription() + " after " + GroupedDigits(headerBytes) +
                                      " bytes of header, more than it reads before the audio");
        }
        throw ConversionError(ExitStatus::InputRefused,
                              "uses " + walked.FormatDescription() + ", which it cannot read");
    }
    if (walked.IsTrimmed()) {
        const std::int64_t frames = input->Reader().DeclaredFrames();
        WarnAboutTrimmed(walked, frames >= 0 ? static_cast<std::uint64_t>(frames) : 0, warn);
    }
    return input;
}

}  // namespace

std::unique_ptr<AudioInput> OpenAudioInput(ByteSource& source, bool strict, const WarningSink& warn)
{
    if (strict || StartsWithRiff(source)) {
        auto reader = std::make_unique<WavReader>(source, strict ? WavReader::Formats::OnlyExact
                                                                 : WavReader::Formats::Any);
        if (!reader->HasExactFormat()) {
            return OpenOtherWav(source, *reader, warn);
        }
        if (reader->IsTrimmed()) {
            WarnAboutTrimmed(*reader, reader->SampleCount(), warn);
        }
        return std::make_unique<ExactWavInput>(std::move(reader));
    }
    if (source.Size() == 0) {
        throw ConversionError(ExitStatus::InputRefused, "is empty");
    }
    return std::make_unique<SoundFileInput>(source, warn);
}

}  // namespace tonvelk

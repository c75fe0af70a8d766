/*
 * Chooses how an input is read and hides the choice behind AudioInput. Files that start with RIFF,
 * and in strict mode all files, go to WavReader first; one in the exact format is converted from
 * that reader, while another format goes on to libsndfile. Everything else goes to libsndfile
 * directly. The probe and the readers take turns on one ByteSource, so the probe has to leave it
 * at its start.
 */
#include "AudioInput.h"

#include "ByteSource.h"
#include "Chain.h"
#include "SoundFileReader.h"
#include "WavReader.h"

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
    explicit SoundFileInput(ByteSource& source) : reader_(source) {}
    void ConvertInto(EncodingStage& encoder, const Shaping& shaping) override
    {
        ConvertAny(reader_, encoder, shaping);
    }
    SignalScan Scan() override { return ScanAny(reader_); }
    const SoundFileReader& Reader() const { return reader_; }

private:
    SoundFileReader reader_;
};

// Reads the magic and seeks back to 0, so the reader opened next sees the file from its first
// byte. Fewer than four bytes count as no RIFF rather than as an error.
bool StartsWithRiff(ByteSource& source)
{
    std::array<std::uint8_t, 4> magic{};
    const std::size_t got = source.Read(magic);
    source.Seek(0);
    return got == magic.size() && std::string_view(reinterpret_cast<const char*>(magic.data()), 4) == "RIFF";
}

std::string TrimWarning(const WavReader& reader, std::uint64_t samples)
{
    return "warning: the data chunk claims " + std::to_string(reader.ClaimedDataSize()) +
           " bytes but the file holds only " + std::to_string(reader.AvailableDataSize()) + "; converting the " +
           std::to_string(samples) + " whole samples present";
}

// A WAV file our reader found sound but in another format: libsndfile reads
// it. When it cannot, the reason names the format, which says more than
// libsndfile's verdict on it.
std::unique_ptr<AudioInput> OpenOtherWav(ByteSource& source, const WavReader& walked, const WarningSink& warn)
{
    try {
        auto input = std::make_unique<SoundFileInput>(source);
        if (walked.IsTrimmed()) {
            // A negative frame count would wrap to a huge number in the cast to unsigned, so the
            // warning says 0 samples instead.
            const std::int64_t frames = input->Reader().DeclaredFrames();
            warn(TrimWarning(walked, frames >= 0 ? static_cast<std::uint64_t>(frames) : 0));
        }
        return input;
    } catch (const ConversionError& e) {
        // Only a refusal is reworded; a failure with another status keeps its own message and
        // status.
        if (e.Status() != ExitStatus::InputRefused) {
            throw;
        }
        throw ConversionError(ExitStatus::InputRefused,
                              "uses " + walked.FormatDescription() + ", which it cannot read");
    }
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
            warn(TrimWarning(*reader, reader->SampleCount()));
        }
        return std::make_unique<ExactWavInput>(std::move(reader));
    }
    // Reached only without strict: a strict run hands even an empty source to WavReader.
    if (source.Size() == 0) {
        throw ConversionError(ExitStatus::InputRefused, "is empty");
    }
    return std::make_unique<SoundFileInput>(source);
}

}  // namespace tonvelk

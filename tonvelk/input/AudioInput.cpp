#include "input/AudioInput.h"

#include "common/ByteOrder.h"
#include "common/FromPcm16.h"
#include "common/GroupedDigits.h"
#include "common/SoundLevels.h"
#include "input/ByteSource.h"
#include "input/PatchedSource.h"
#include "input/SoundFileReader.h"
#include "input/WavReader.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace tonvelk {
namespace {

class ExactWavInput final : public AudioInput, private ExactSamples {
public:
    ExactWavInput(ByteSource& source, std::unique_ptr<WavReader> reader) : source_(source), reader_(std::move(reader))
    {
    }

    double Rate() const override { return kDeviceRate; }
    std::size_t Channels() const override { return 1; }
    std::optional<std::uint64_t> StatedFrames() const override { return reader_->SampleCount(); }
    std::uint64_t FramesRead() const override { return reader_->SamplesRead(); }
    std::uint64_t BytesRead() const override { return source_.Position(); }
    std::uint64_t Size() const override { return source_.Size(); }
    ExactSamples* Exact() override { return this; }
    std::size_t ReadPcm16(std::span<std::int16_t> out) override { return reader_->ReadSamples(out); }
    std::size_t ReadFrames(std::span<float> out) override
    {
        pcm_.resize(out.size());
        const std::size_t count = reader_->ReadSamples(pcm_);
        FromPcm16(std::span(pcm_).first(count), out);
        return count;
    }
    // Our reader warns of a short data chunk when it opens.
    std::string Shortfall() const override { return {}; }

private:
    ByteSource& source_;
    std::unique_ptr<WavReader> reader_;
    std::vector<std::int16_t> pcm_;
};

class SoundFileInput final : public AudioInput {
public:
    explicit SoundFileInput(ByteSource& source) : source_(source), reader_(source) { }
    // Reads `source` through `patched`, which it keeps.
    SoundFileInput(ByteSource& source, std::unique_ptr<ByteSource> patched)
        : patched_(std::move(patched)), source_(source), reader_(*patched_)
    {
    }

    double Rate() const override { return reader_.Rate(); }
    std::size_t Channels() const override { return reader_.Channels(); }
    std::optional<std::uint64_t> StatedFrames() const override
    {
        const std::int64_t claimed = reader_.StatedFrames();
        return claimed >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(claimed)) : std::nullopt;
    }
    std::uint64_t FramesRead() const override { return reader_.FramesRead(); }
    std::uint64_t BytesRead() const override { return source_.Position(); }
    std::uint64_t Size() const override { return source_.Size(); }
    std::size_t ReadFrames(std::span<float> out) override { return reader_.ReadFrames(out); }
    std::string Shortfall() const override { return reader_.Shortfall(); }
    const SoundFileReader& Reader() const { return reader_; }

private:
    std::unique_ptr<ByteSource> patched_;
    ByteSource& source_;
    SoundFileReader reader_;
};

std::vector<std::uint8_t> LittleEndianBytes(std::uint64_t value, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// A data size a stream left unknown, as the size the data has: libsndfile
// reads a size of 0 as no audio at all.
std::unique_ptr<SoundFileInput> OpenSoundFile(ByteSource& source, const WavReader& walked)
{
    if (walked.UnknownSizeAt() == 0) {
        return std::make_unique<SoundFileInput>(source);
    }
    const std::uint64_t size = std::min<std::uint64_t>(walked.AvailableDataSize(), 0xFFFFFFFFu);
    return std::make_unique<SoundFileInput>(
        source, std::make_unique<PatchedSource>(source, walked.UnknownSizeAt(), LittleEndianBytes(size, 4)));
}

// RF64 from a stream whose "ds64" chunk (first, as RF64 has it) left the
// data size unknown (0 or all ones): where the data starts, found by walking
// the chunks, or 0 when it is not such a file.
std::uint64_t UnknownRf64DataStart(ByteSource& source)
{
    std::array<std::uint8_t, 36> head{};
    source.Seek(0);
    const bool ds64 = source.FromStream() && source.Read(head) == head.size() &&
                      std::string_view(reinterpret_cast<const char*>(head.data()), 4) == "RF64" &&
                      std::string_view(reinterpret_cast<const char*>(head.data() + 12), 4) == "ds64";
    const std::uint64_t claimed = ds64 ? LittleEndian(head, 28, 8) : 1;
    std::uint64_t at = 12;
    for (int chunks = 0; (claimed == 0 || claimed == ~std::uint64_t{0}) && chunks < 64; ++chunks) {
        std::array<std::uint8_t, 8> chunk{};
        source.Seek(at);
        if (source.Read(chunk) < chunk.size()) {
            break;
        }
        if (std::string_view(reinterpret_cast<const char*>(chunk.data()), 4) == "data") {
            source.Seek(0);
            return at + chunk.size();
        }
        const std::uint64_t size = LittleEndian32(chunk, 4);
        at += chunk.size() + size + (size & 1);
    }
    source.Seek(0);
    return 0;
}

std::unique_ptr<AudioInput> OpenRf64FromStream(ByteSource& source, std::uint64_t dataStart)
{
    // 28: the data size's place in "ds64", after the RIFF size.
    return std::make_unique<SoundFileInput>(
        source, std::make_unique<PatchedSource>(source, 28, LittleEndianBytes(source.Size() - dataStart, 8)));
}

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
        ThrowDamaged(kEndsBeforeAudio);
    }
    warn(AsWarning("the data chunk claims " + std::to_string(reader.ClaimedDataSize()) +
                   " bytes but the file holds only " + std::to_string(reader.AvailableDataSize()) +
                   "; converting the " + std::to_string(samples) + " whole samples present"));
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
        input = OpenSoundFile(source, walked);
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
        auto reader =
            std::make_unique<WavReader>(source, strict ? WavReader::Formats::OnlyExact : WavReader::Formats::Any);
        if (!reader->HasExactFormat()) {
            return OpenOtherWav(source, *reader, warn);
        }
        if (reader->IsTrimmed()) {
            WarnAboutTrimmed(*reader, reader->SampleCount(), warn);
        }
        return std::make_unique<ExactWavInput>(source, std::move(reader));
    }
    if (source.Size() == 0) {
        throw ConversionError(ExitStatus::InputRefused, "is empty");
    }
    if (const std::uint64_t dataStart = UnknownRf64DataStart(source); dataStart != 0) {
        return OpenRf64FromStream(source, dataStart);
    }
    return std::make_unique<SoundFileInput>(source);
}

}  // namespace tonvelk

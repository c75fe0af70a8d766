#include "Conversion.h"

#include "Adpcm.h"
#include "AtomicOutputFile.h"
#include "ConversionError.h"
#include "InputFile.h"
#include "WavReader.h"
#include "WavWriter.h"

#include <array>
#include <vector>

namespace tonvelk {
namespace {

// Samples per block: 64 KiB of 16-bit audio. Large enough that system calls
// cost little, small enough that memory stays flat whatever the input size.
constexpr std::size_t kBlockSamples = 32768;

void RefuseSameFile(const InputFile& in, const std::string& output)
{
    if (in.IsSameFileAs(output)) {
        throw ConversionError(ExitStatus::OutputFailed,
                              "is the same file as the output " + output + "; it would be overwritten");
    }
}

std::string TrimWarning(const WavReader& reader)
{
    return "warning: the data chunk claims " + std::to_string(reader.ClaimedDataSize()) +
           " bytes but the file holds only " + std::to_string(reader.AvailableDataSize()) + "; converting the " +
           std::to_string(reader.SampleCount()) + " whole samples present";
}

}  // namespace

void EncodeWavFile(const std::string& input, const std::string& output, const WarningSink& warn)
{
    InputFile in(input);
    RefuseSameFile(in, output);
    WavReader reader(in);
    if (reader.IsTrimmed()) {
        warn(TrimWarning(reader));
    }

    AtomicOutputFile out(output);
    // Heap blocks, allocated once: their size is fixed, not taken from the file.
    std::vector<std::int16_t> samples(kBlockSamples);
    std::vector<std::uint8_t> bytes(AdpcmEncoder::MaxEncodedSize(kBlockSamples));
    AdpcmEncoder encoder;
    while (const std::size_t count = reader.ReadSamples(samples)) {
        out.Write(std::span(bytes).first(encoder.Encode(std::span(samples).first(count), bytes)));
    }
    out.Write(std::span(bytes).first(encoder.Finish(bytes)));
    out.Commit();
}

void DecodeAdpcmFile(const std::string& input, const std::string& output)
{
    InputFile in(input);
    RefuseSameFile(in, output);
    // Every byte holds two samples of two bytes each.
    if (in.Size() > kMaxPcmWavDataSize / 4) {
        throw ConversionError(ExitStatus::InputRefused,
                              "is too large to decode: its " + std::to_string(in.Size() * 2) +
                                  " samples do not fit in one WAV file");
    }

    AtomicOutputFile out(output);
    out.Write(PcmWavHeader(static_cast<std::uint32_t>(in.Size() * 4)));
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
        out.Write(std::span(pcm).first(4 * count));
        decoded += count;
    }
    // The header already promised Size() bytes' worth of samples.
    if (decoded != in.Size()) {
        throw ConversionError(ExitStatus::InputUnreadable, "changed size while it was being read");
    }
    out.Commit();
}

}  // namespace tonvelk

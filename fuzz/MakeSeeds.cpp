// Writes the fuzzers' starting corpus: a handful of small, valid and broken
// WAV files and ADPCM streams, generated here so no binaries are committed.
// Usage: tonvelk_fuzz_seeds DIRECTORY (creates DIRECTORY/wav and DIRECTORY/adpcm)

#include "support/Signals.h"
#include "support/WavBuilder.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using namespace tonvelk::fixtures;

void Save(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: tonvelk_fuzz_seeds DIRECTORY\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "wav");
    std::filesystem::create_directories(root / "adpcm");

    const std::vector<std::int16_t> speech = SpeechLike(200);
    const Bytes pcm = PcmBody(speech);
    Save(root / "wav/plain.wav", PcmWav(speech));
    Save(root / "wav/empty-data.wav", PcmWav({}));
    Save(root / "wav/extensible.wav", Wav({{"fmt ", ExtensibleBody(1)}, {"data", pcm}}));
    Save(root / "wav/odd-chunks.wav",
         Wav({{"LIST", Bytes(7, 'a')}, {"fmt ", FormatBody()}, {"junk", Bytes(3)}, {"data", pcm}}));
    Save(root / "wav/oversize-data.wav", Wav({{"fmt ", FormatBody()}, {"data", pcm, 0xFFFFFFFFu}}));
    Save(root / "wav/stereo.wav", Wav({{"fmt ", FormatBody({2, 2, 44100, 16, 4})}, {"data", pcm}}));
    Save(root / "wav/float.wav", Wav({{"fmt ", FormatBody({3, 1, 8000, 32, 4})}, {"data", pcm}}));
    Save(root / "wav/rf64.wav", Wav({{"ds64", Bytes(28)}, {"fmt ", FormatBody()}, {"data", pcm}}, "RF64"));
    Save(root / "wav/data-first.wav", Wav({{"data", pcm}, {"fmt ", FormatBody()}}));

    Save(root / "adpcm/known.bin", {0x70, 0x77, 0x1F, 0x08, 0x08});
    Save(root / "adpcm/loud.bin", Bytes(64, 0x77));
    Save(root / "adpcm/mixed.bin", {0x00, 0x0F, 0xF0, 0x88, 0x7F, 0xF7, 0x12, 0x34, 0xAB, 0xCD});
    return 0;
}

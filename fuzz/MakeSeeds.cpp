// Writes the fuzzers' starting corpus: a handful of small, valid and broken
// WAV files, ADPCM streams and sound files of the formats libsndfile reads,
// generated here so no binaries are committed.
// Usage: tonvelk_fuzz_seeds DIRECTORY
//        (creates DIRECTORY/wav, DIRECTORY/adpcm and DIRECTORY/sound)

#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/WavBuilder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <iostream>
#include <sndfile.h>

namespace {

using namespace tonvelk::fixtures;

void Save(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Load(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    std::filesystem::create_directories(root / "sound");

    const std::vector<std::int16_t> speech = SpeechLike(200);
    const Bytes pcm = PcmBody(speech);
    Save(root / "wav/plain.wav", PcmWav(speech));
    Save(root / "wav/empty-data.wav", PcmWav({}));
    Save(root / "wav/extensible.wav", Wav({{"fmt ", ExtensibleBody(1)}, {"data", pcm}}));
    Save(root / "wav/odd-chunks.wav",
         Wav({{"LIST", Bytes(7, 'a')}, {"fmt ", FormatBody()}, {"junk", Bytes(3)}, {"data", pcm}}));
    Save(root / "wav/oversize-data.wav", Wav({{"fmt ", FormatBody()}, {"data", pcm, 0xFFFFFFFFu}}));
    Save(root / "wav/stereo.wav",
         Wav({{"fmt ", FormatBody({.channels = 2, .rate = 44100, .blockAlign = 4})}, {"data", pcm}}));
    Save(root / "wav/float.wav", Wav({{"fmt ", FormatBody({.tag = 3, .bits = 32, .blockAlign = 4})}, {"data", pcm}}));
    Save(root / "wav/rf64.wav", Wav({{"ds64", Bytes(28)}, {"fmt ", FormatBody()}, {"data", pcm}}, "RF64"));
    Save(root / "wav/data-first.wav", Wav({{"data", pcm}, {"fmt ", FormatBody()}}));

    // The sound seeds: the WAV ones, which take the same first steps, and one
    // short sound in each container and a few layouts.
    for (const auto& entry : std::filesystem::directory_iterator(root / "wav")) {
        std::filesystem::copy_file(entry.path(), root / "sound" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const struct {
        const char* name;
        int format;
        int rate;
        int channels;
    } sounds[] = {
        {"pcm24-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2},
        {"float-3ch.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 48000, 3},
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1},
        {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1},
        {"mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16000, 1},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
        {"opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1},
        {"sun.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 8000, 1},
        {"apple.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 32000, 2},
        {"wave64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 44100, 1},
        {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 44100, 2},
    };
    for (const auto& s : sounds) {
        // 40 ms: enough for a few frames of the lossy codecs, small for the fuzzer.
        Sound sound{s.rate, s.channels, std::vector<float>(static_cast<std::size_t>(s.rate / 25 * s.channels))};
        for (std::size_t i = 0; i < sound.frames.size(); ++i) {
            sound.frames[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        }
        WriteSound((root / "sound" / s.name).string(), s.format, sound);
    }
    // Some of them cut at half, for the paths that notice a cut-off file, and
    // the MP3 behind a small ID3v2 tag, which the reader steps over.
    for (const char* name : {"stereo.flac", "vorbis.ogg", "mono.aiff", "layer3.mp3", "wave64.w64"}) {
        Bytes file = Load(root / "sound" / name);
        file.resize(file.size() / 2);
        Save(root / "sound" / (std::string("cut-") + name), file);
    }
    Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 100};
    tagged.resize(tagged.size() + 100, 0);
    const Bytes mp3 = Load(root / "sound" / "layer3.mp3");
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    Save(root / "sound" / "tagged.mp3", tagged);

    Save(root / "adpcm/known.bin", {0x70, 0x77, 0x1F, 0x08, 0x08});
    Save(root / "adpcm/loud.bin", Bytes(64, 0x77));
    Save(root / "adpcm/mixed.bin", {0x00, 0x0F, 0xF0, 0x88, 0x7F, 0xF7, 0x12, 0x34, 0xAB, 0xCD});
    return 0;
}

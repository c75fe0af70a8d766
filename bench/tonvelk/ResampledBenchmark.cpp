#include "ResampledBenchmark.h"

#include "codec/Adpcm.h"
#include "support/RunProgram.h"
#include "support/SoundFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <stdexcept>
#include <vector>

namespace tonvelk::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kCdRate = 44100;
constexpr double kGoalTimeRatio = 0.5;
constexpr double kGoalPeakMiB = 24.0;
constexpr double kFullScale = 32768.0;

// ffmpeg resampling to 8 kHz mono and encoding with its encoder for this
// format, whose nearest-code output is byte for byte ours.
std::vector<std::string> FfmpegArguments(const Setup& setup, const fs::path& in, const fs::path& out)
{
    return {"-nostdin", "-v",   "error",     "-y",  "-i",   in.string(), "-map",
            "0:a",      "-ac",  "1",         "-ar", "8000", "-c:a",      setup.ffmpegEncoder,
            "-f",       "data", out.string()};
}

std::vector<std::int16_t> DecodeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<std::int16_t> samples(2 * bytes.size());
    AdpcmDecoder().Decode(bytes, samples);
    return samples;
}

// The level of the middle second at 8 kHz, in dBFS, where a full-scale sine
// reads 0: the RMS times the square root of 2.
double LevelDbfs(const std::vector<std::int16_t>& samples)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 4000; i < std::min<std::size_t>(samples.size(), 12000); ++i, ++count) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
    return 20.0 * std::log10(std::max(rms * std::numbers::sqrt2, 1e-3) / kFullScale);
}

// Two seconds of a stereo tone at -1 dBFS, faded in and out over 50 ms so the
// ends add no clicks of their own.
void WriteTone(const fs::path& path, double frequency)
{
    constexpr std::size_t kFrames = 2 * kCdRate;
    constexpr std::size_t kFade = kCdRate / 20;
    const double amplitude = std::pow(10.0, -1.0 / 20.0);
    fixtures::Sound sound{kCdRate, 2, std::vector<float>(2 * kFrames)};
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double edge = static_cast<double>(std::min<std::size_t>({i, kFrames - 1 - i, kFade})) / kFade;
        const double fade = 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
        const double v =
            amplitude * fade * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / kCdRate);
        sound.frames[2 * i] = sound.frames[2 * i + 1] = static_cast<float>(v);
    }
    fixtures::WriteSound(path.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sound);
}

// Keeps the best time and the highest peak in `best`; false, after saying
// so, when the run failed.
bool KeepBest(fixtures::RunResult& best, const fixtures::RunResult& run, const char* name)
{
    if (run.exitStatus != 0) {
        std::printf("  %s failed with status %d\n", name, run.exitStatus);
        return false;
    }
    best.seconds = std::min(best.seconds, run.seconds);
    best.peakMiB = std::max(best.peakMiB, run.peakMiB);
    return true;
}

}  // namespace

// Music-like stereo: a slowly changing chord, different in each channel,
// under a little noise. Written block by block, so the benchmark itself stays
// small: the converter's peak memory is measured as a fork of this process.
void WriteCdAudio(const fs::path& path, std::size_t seconds)
{
    SF_INFO info{};
    info.samplerate = kCdRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path.string());
    }
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<std::int16_t> block(2 * kCdRate);
    for (std::size_t second = 0; second < seconds; ++second) {
        const double root = 110.0 * (1.0 + static_cast<double>(second % 12) / 12.0);
        for (std::size_t i = 0; i < kCdRate; ++i) {
            const double t = static_cast<double>(second) + static_cast<double>(i) / kCdRate;
            for (std::size_t c = 0; c < 2; ++c) {
                double v = 0.0;
                for (const double ratio : {1.0, 1.25, 1.5, 2.0, c == 0 ? 3.0 : 4.5}) {
                    v += std::sin(2.0 * std::numbers::pi * root * ratio * t);
                }
                const double value = std::clamp(5000.0 * v + noise(random), -32768.0, 32767.0);
                block[2 * i + c] = static_cast<std::int16_t>(std::lround(value));
            }
        }
        sf_writef_short(file, block.data(), kCdRate);
    }
    sf_close(file);
}

bool BenchmarkCdAudio(const Setup& setup)
{
    const bool withFfmpeg = !setup.ffmpegEncoder.empty();
    constexpr std::size_t kSeconds = 11 * 60;
    const fs::path in = setup.dir / "cd.wav";
    WriteCdAudio(in, kSeconds);
    const double megabytes = static_cast<double>(fs::file_size(in)) / 1e6;

    std::printf("11 minutes of 44.1 kHz stereo 16-bit WAV (%.1f MB) to 4-bit ADPCM at 8 kHz mono,\n"
                "best of %d runs; goals: at most %.1f x ffmpeg's time, peak memory at most %.0f MiB\n",
                megabytes, setup.runs, kGoalTimeRatio, kGoalPeakMiB);
    // The two programs take turns, so a machine that gets busier or quieter
    // during the runs treats both alike.
    // --fast: ffmpeg's encoder picks the nearest code too, so both do the same job.
    const std::vector<std::string> ourArguments = {"--fast", in.string(), (setup.dir / "cd.bin").string()};
    const std::vector<std::string> theirArguments = FfmpegArguments(setup, in, setup.dir / "cd-ffmpeg.bin");
    fixtures::RunResult ours;
    fixtures::RunResult theirs;
    ours.seconds = theirs.seconds = 1e300;
    for (int run = 0; run < setup.runs; ++run) {
        if (!KeepBest(ours, fixtures::Run(setup.converter, ourArguments), "tonvelk.exe") ||
            (withFfmpeg && !KeepBest(theirs, fixtures::Run("ffmpeg", theirArguments), "ffmpeg"))) {
            return false;
        }
    }
    std::printf("  %-12s %8.3f s %8.1f MB/s  peak %6.2f MiB\n", "tonvelk.exe", ours.seconds, megabytes / ours.seconds,
                ours.peakMiB);
    bool ok = ours.peakMiB <= kGoalPeakMiB;
    if (withFfmpeg) {
        std::printf("  %-12s %8.3f s %8.1f MB/s  peak %6.2f MiB\n", "ffmpeg", theirs.seconds,
                    megabytes / theirs.seconds, theirs.peakMiB);
        const double ratio = ours.seconds / theirs.seconds;
        ok = ok && ratio <= kGoalTimeRatio;
        std::printf("  time ratio %.2f (goal <= %.1f), peak %.2f MiB (goal <= %.0f): %s\n\n", ratio, kGoalTimeRatio,
                    ours.peakMiB, kGoalPeakMiB, ok ? "goals met" : "GOAL MISSED");
    } else {
        std::printf("  ffmpeg is not installed: no time to compare with; peak %s\n\n", ok ? "goal met" : "GOAL MISSED");
    }
    return ok;
}

bool BenchmarkResamplingQuality(const Setup& setup)
{
    const bool withFfmpeg = !setup.ffmpegEncoder.empty();
    std::printf("44.1 kHz stereo tones at -1 dBFS, converted and decoded (level of the middle second)\n"
                "goals: 1 and 3.4 kHz within 1 dB of -1 dBFS; 4.4, 5, 9 and 15 kHz at most -60 dBFS\n");
    std::printf("  %8s  %12s  %12s\n", "tone", "tonvelk.exe", withFfmpeg ? "ffmpeg" : "");
    bool ok = true;
    for (const double frequency : {1000.0, 3400.0, 4400.0, 5000.0, 9000.0, 15000.0}) {
        const fs::path in = setup.dir / "tone.wav";
        WriteTone(in, frequency);
        if (fixtures::Run(setup.converter, {"--fast", in.string(), (setup.dir / "tone.bin").string()}).exitStatus !=
            0) {
            std::printf("  tonvelk.exe failed on the %.0f Hz tone\n", frequency);
            return false;
        }
        const double level = LevelDbfs(DecodeFile(setup.dir / "tone.bin"));
        const bool passes = frequency < 4000.0 ? std::abs(level + 1.0) <= 1.0 : level <= -60.0;
        ok = ok && passes;
        std::printf("  %6.0f Hz  %7.1f dBFS ", frequency, level);
        if (withFfmpeg &&
            fixtures::Run("ffmpeg", FfmpegArguments(setup, in, setup.dir / "tone-ffmpeg.bin")).exitStatus == 0) {
            std::printf(" %7.1f dBFS ", LevelDbfs(DecodeFile(setup.dir / "tone-ffmpeg.bin")));
        }
        std::printf("  %s\n", passes ? "goal met" : "GOAL MISSED");
    }
    std::printf("\n");
    return ok;
}

}  // namespace tonvelk::bench

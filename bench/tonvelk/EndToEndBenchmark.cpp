// Benchmark of the converter.
//  - The encoders (EncoderQuality.cpp): the decoded SNR and time per sample of
//    --fast, high and best on a set of materials, beside ffmpeg's trellis
//    encoder for the same format.
//  - The exact path, end to end with the built converter run as a child
//    process: generates an hour of varied 8 kHz audio and a 1 GiB input and
//    prints nanoseconds per sample, throughput and the child's peak memory
//    with --fast (goals: at most 8 ns per sample, peak memory under 16 MiB);
//    then the search settings on a 5-second sound effect (goal: well under a
//    second) and on longer inputs (goal: peak memory under 16 MiB).
//  - The resampled path (ResampledBenchmark.cpp): 11 minutes of 44.1 kHz
//    stereo against ffmpeg, and how well tones above 4 kHz are removed.
//  - Level and report (ShapingBenchmark.cpp): --normalize's time and memory
//    on those 11 minutes, and --report's SNR against the decoded output's.
//  - Progress and batch (BatchBenchmark.cpp): what the side channel costs on
//    the exact path, and --batch against one run after another.
//  - Flat and shaped noise (PerceptualBenchmark.cpp): PEAQ's grade of each,
//    GstPEAQ built first with the script --peaq-script names.
//
// Usage: tonvelk_bench [--converter PATH] [--dir DIRECTORY] [--runs N] [--peaq-script PATH]
//                      [--only encoders|exact|resampled|shaping|batch|perceptual] [--without-ffmpeg]
//                      [--peaq-plugins FOLDER] [--materials TEXT] [--setting high|best]
// (the last three for the perceptual benchmark: a GstPEAQ built before, and
// a part of its materials or settings)

#include "BatchBenchmark.h"
#include "EncoderQuality.h"
#include "PerceptualBenchmark.h"
#include "ResampledBenchmark.h"
#include "ShapingBenchmark.h"
#include "output/WavWriter.h"
#include "support/RunProgram.h"
#include "support/Signals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tonvelk::fixtures::ToSample;

constexpr std::size_t kRate = 8000;
constexpr std::size_t kSegment = 10 * kRate;  // content changes every 10 seconds
constexpr double kGoalNsPerSample = 8.0;
// "Well under a second" for 5 seconds of sound: a fifth of a second.
constexpr double kGoalFiveSecondsNsPerSample = 0.2e9 / (5 * 8000);
constexpr double kGoalPeakMiB = 16.0;

// One 10-second segment; `kind` cycles through speech-like, sweep, music-like
// chord, noise bursts, near-silence and clipping square waves, `seed` varies each.
std::vector<std::int16_t> Segment(unsigned kind, unsigned seed)
{
    using namespace tonvelk::fixtures;
    std::vector<std::int16_t> out;
    switch (kind % 6) {
    case 0:
        return SpeechLike(kSegment, seed);
    case 1:
        return Sweep(kSegment, 4000.0 + 2000.0 * (seed % 13));
    case 2: {
        out.resize(kSegment);
        const double root = 110.0 * (1.0 + (seed % 7) / 7.0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            double v = 0.0;
            for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
                v += std::sin(2.0 * std::numbers::pi * root * ratio * t);
            }
            out[i] = ToSample(5000.0 * v * (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 0.5 * t)));
        }
        return out;
    }
    case 3: {
        out = FullScaleNoise(kSegment, seed);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if ((i / 2000) % 2 != 0) {
                out[i] = static_cast<std::int16_t>(out[i] / 64);
            }
        }
        return out;
    }
    case 4: {
        out = FullScaleNoise(kSegment, seed);
        for (auto& s : out) {
            s = static_cast<std::int16_t>(s / 1024);
        }
        return out;
    }
    default:
        out.resize(kSegment);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = ((i / (20 + seed % 40)) % 2 != 0) ? std::int16_t{32767} : std::int16_t{-32768};
        }
        return out;
    }
}

std::vector<std::int16_t> OneHour()
{
    std::vector<std::int16_t> all;
    for (unsigned i = 0; all.size() < 3600 * kRate; ++i) {
        const auto part = Segment(i, i * 7919u + 1);
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Writes a WAV of `samples` samples, repeating `audio` with a different gain
// each time round so long files do not simply repeat.
void WriteWav(const fs::path& path, const std::vector<std::int16_t>& audio, std::uint64_t samples)
{
    std::ofstream out(path, std::ios::binary);
    const auto header = tonvelk::PcmWavHeader(static_cast<std::uint32_t>(samples * 2));
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    std::vector<std::uint8_t> block;
    for (std::uint64_t done = 0, round = 0; done < samples; ++round) {
        const double gain = 1.0 - 0.1 * static_cast<double>(round % 8);
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(audio.size(), samples - done));
        block.resize(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(audio[i] * gain));
            block[2 * i] = static_cast<std::uint8_t>(v);
            block[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        done += count;
    }
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

bool Report(const std::string& what, const std::string& converter, const std::vector<std::string>& args,
            std::uint64_t samples, std::uint64_t inputBytes, int runs, double goalNsPerSample = kGoalNsPerSample)
{
    bool ok = true;
    double best = 1e300;
    double peak = 0.0;
    for (int run = 0; run < runs; ++run) {
        const tonvelk::fixtures::RunResult m = tonvelk::fixtures::Run(converter, args);
        if (m.exitStatus != 0) {
            std::cout << what << ": converter failed with status " << m.exitStatus << "\n";
            return false;
        }
        best = std::min(best, m.seconds);
        peak = std::max(peak, m.peakMiB);
    }
    const double ns = best * 1e9 / static_cast<double>(samples);
    const double mbps = static_cast<double>(inputBytes) / 1e6 / best;
    ok = ns <= goalNsPerSample && peak < kGoalPeakMiB;
    std::printf("%-32s %11llu samples %8.3f s %8.2f ns/sample %8.1f MB/s  peak %6.2f MiB  %s\n", what.c_str(),
                static_cast<unsigned long long>(samples), best, ns, mbps, peak, ok ? "goal met" : "GOAL MISSED");
    return ok;
}

bool BenchmarkExactPath(const std::string& converter, const fs::path& dir, int runs)
{
    std::cout << "Goals: --fast <= " << kGoalNsPerSample << " ns/sample; by default a 5-second sound in well under a "
              << "second (" << kGoalFiveSecondsNsPerSample << " ns/sample); peak memory < " << kGoalPeakMiB
              << " MiB; time is the best of " << runs << " runs, end to end (start, read, encode, write, sync)\n\n";

    const std::uint64_t hourSamples = 3600 * kRate;
    const std::uint64_t gibSamples = (std::uint64_t{1} << 30) / 2;
    const std::uint64_t effectSamples = 5 * kRate;
    const std::uint64_t twoMinuteSamples = 120 * kRate;
    {
        // Freed before any conversion: the converter is a fork of this process,
        // and its peak memory would otherwise count these pages too.
        const std::vector<std::int16_t> hour = OneHour();
        WriteWav(dir / "hour.wav", hour, hourSamples);
        WriteWav(dir / "gib.wav", hour, gibSamples);
        WriteWav(dir / "effect.wav", Segment(3, 17), effectSamples);
        WriteWav(dir / "two-minutes.wav", hour, twoMinuteSamples);
    }
    const auto in = [&dir](const char* name) { return (dir / name).string(); };

    bool ok = true;
    ok &= Report("--fast, 1 hour (57.6 MB)", converter, {"--fast", in("hour.wav"), in("hour.bin")}, hourSamples,
                 44 + hourSamples * 2, runs);
    ok &= Report("--decode, 1 hour", converter, {"--decode", in("hour.bin"), in("hour-back.wav")}, hourSamples,
                 fs::file_size(dir / "hour.bin"), runs);
    ok &= Report("--fast, 1 GiB (18.6 hours)", converter, {"--fast", in("gib.wav"), in("gib.bin")}, gibSamples,
                 44 + gibSamples * 2, runs);
    // The search settings: the default's speed on a short sound (best's is
    // shown, for those who will wait), and memory on longer ones (one run
    // each: there only the peak memory has a goal).
    constexpr double kNoTimeGoal = 1e9;
    ok &= Report("high, 5-second sound effect", converter, {in("effect.wav"), in("effect.bin")}, effectSamples,
                 44 + effectSamples * 2, runs, kGoalFiveSecondsNsPerSample);
    ok &= Report("best, 5-second sound effect", converter, {"--quality", "best", in("effect.wav"), in("effect.bin")},
                 effectSamples, 44 + effectSamples * 2, runs, kNoTimeGoal);
    ok &= Report("high, 1 hour", converter, {in("hour.wav"), in("hour.bin")}, hourSamples, 44 + hourSamples * 2, 1,
                 kNoTimeGoal);
    ok &= Report("best, 2 minutes", converter, {"--quality", "best", in("two-minutes.wav"), in("two.bin")},
                 twoMinuteSamples, 44 + twoMinuteSamples * 2, 1, kNoTimeGoal);
    std::cout << "\n";
    for (const char* name : {"hour.wav", "hour.bin", "hour-back.wav", "gib.wav", "gib.bin", "effect.wav", "effect.bin",
                             "two-minutes.wav", "two.bin"}) {
        fs::remove(dir / name);
    }
    return ok;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::string converter = TONVELK_EXE;
    fs::path base = fs::temp_directory_path();
    int runs = 3;
    std::string only;
    tonvelk::bench::PerceptualOptions perceptual{TONVELK_PEAQ_BUILD_SCRIPT, {}, {}, {}};
    bool ffmpeg = tonvelk::fixtures::OnPath("ffmpeg");
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--converter" && hasValue) {
            converter = argv[++i];
        } else if (option == "--dir" && hasValue) {
            base = argv[++i];
        } else if (option == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--peaq-script" && hasValue) {
            perceptual.buildScript = argv[++i];
        } else if (option == "--peaq-plugins" && hasValue) {
            perceptual.peaqPlugins = argv[++i];
        } else if (option == "--materials" && hasValue) {
            perceptual.materials = argv[++i];
        } else if (option == "--setting" && hasValue) {
            perceptual.setting = argv[++i];
        } else if (option == "--only" && hasValue) {
            only = argv[++i];
        } else if (option == "--without-ffmpeg") {
            ffmpeg = false;
        } else {
            std::cerr << "usage: tonvelk_bench [--converter PATH] [--dir DIRECTORY] [--runs N] [--peaq-script PATH]\n"
                         "                     [--only encoders|exact|resampled|shaping|batch|perceptual]"
                         " [--without-ffmpeg]\n"
                         "                     [--peaq-plugins FOLDER] [--materials TEXT] [--setting high|best]\n";
            return 2;
        }
    }
    std::string pattern = (base / "tonvelk-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    std::cout << "Converter: " << converter << "\nFiles in: " << dir << " (removed afterwards)\n\n";

    const std::string ffmpegEncoder = ffmpeg ? FindReferenceEncoder(dir).value_or("") : "";
    if (ffmpeg && ffmpegEncoder.empty()) {
        std::cout << "(ffmpeg or its encoder for this format not found: no side-by-side figures)\n\n";
    }
    bool ok = true;
    if (only.empty() || only == "encoders") {
        ok &= PrintEncoderQuality(dir, ffmpegEncoder);
        std::cout << "\n";
    }
    if (only.empty() || only == "exact") {
        ok &= BenchmarkExactPath(converter, dir, runs);
    }
    if (only.empty() || only == "resampled") {
        const tonvelk::bench::Setup setup{converter, dir, runs, ffmpegEncoder};
        ok &= tonvelk::bench::BenchmarkCdAudio(setup);
        ok &= tonvelk::bench::BenchmarkResamplingQuality(setup);
    }
    if (only.empty() || only == "shaping") {
        ok &= tonvelk::bench::BenchmarkShaping({converter, dir, runs, ffmpegEncoder});
    }
    if (only.empty() || only == "batch") {
        const tonvelk::bench::Setup setup{converter, dir, runs, ffmpegEncoder};
        tonvelk::bench::BenchmarkProgressCost(setup);
        ok &= tonvelk::bench::BenchmarkBatch(setup);
    }
    if (only.empty() || only == "perceptual") {
        ok &= tonvelk::bench::BenchmarkPerceptual(dir, perceptual);
    }
    fs::remove_all(dir);
    return ok ? 0 : 1;
}

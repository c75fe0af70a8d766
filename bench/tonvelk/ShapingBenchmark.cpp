/*
 * Times the converter with and without --normalize on the same long recording, then checks the SNR
 * it prints against one worked out from its output file. For that check the library's own input
 * chain runs inside this process with matching options, and its samples are captured instead of
 * encoded, giving the reference the decoded file is compared with. The timed runs come first and
 * the SNR checks after them; a converter run that fails ends the benchmark with false, while a
 * missed goal only turns the final result false.
 */
#include "ShapingBenchmark.h"

#include "conversion/Conversion.h"
#include "conversion/ShapedInput.h"
#include "input/InputFile.h"
#include "support/Decoding.h"
#include "support/RunProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tonvelk::bench {
namespace {

namespace fs = std::filesystem;

// One more read to measure, and often one more encoding: the coder's
// overshoot puts what the device plays past -1 dBFS.
constexpr double kGoalTimeRatio = 2.3;
constexpr double kGoalExtraMiB = 1.0;
constexpr double kGoalSnrDifferenceDb = 0.05;

// Keeps the 16-bit samples the converter's chain hands its encoder.
class Keeping final : public EncodingStage {
public:
    // Appends, since the chain may hand over its output in several blocks. The whole signal stays
    // in memory: 11 minutes at 8 kHz are 5,280,000 samples, about 10.6 MB.
    void Write(std::span<const std::int16_t> samples) override
    {
        kept.insert(kept.end(), samples.begin(), samples.end());
    }
    void Finish() override { }
    // Nothing is encoded here, so there is no error to report; the SNR comes from the kept
    // samples.
    std::uint64_t SquaredError() const override { return 0; }

    std::vector<std::int16_t> kept;
};

// The SNR of the decoded `encoded` file against the samples the library's
// chain makes of `input` with `options`: what the converter encoded.
double DecodedSnrDb(const fs::path& input, const EncodeOptions& options, const fs::path& encoded)
{
    InputFile in(input.string());
    const WarningSink ignore = [](const std::string&) {};
    ShapedInput shaped(OpenAudioInput(in, options.strict, ignore), in, options, ignore);
    // Must come before Audio() and Shape() are used below.
    shaped.Settle();
    Keeping keeping;
    ConvertInto(shaped.Audio(), shaped.Shape(), keeping);
    std::ifstream file(encoded, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    return fixtures::SignalToNoiseDb(keeping.kept, fixtures::DecodeAdpcm(bytes));
}

// The SNR of --report's line (the dB figure after the size), or NaN when
// there is none.
double ReportedSnrDb(const std::string& output)
{
    // Only the first line is searched. In "1000 bytes, 31.25 dB" the match is at 4, and skipping
    // its 8 characters puts atof on "31.25". If either marker is missing the result is NaN, which
    // fails the caller's comparison and so counts as a missed goal.
    const std::string line = output.substr(0, output.find('\n'));
    const std::size_t at = line.find(" bytes, ");
    const std::size_t end = line.find(" dB", at);
    return at == std::string::npos || end == std::string::npos ? std::nan("") : std::atof(line.c_str() + at + 8);
}

}  // namespace

bool BenchmarkShaping(const Setup& setup)
{
    const fs::path in = setup.dir / "cd.wav";
    // A file of this name left by BenchmarkCdAudio has the same content and length, so it is
    // reused.
    if (!fs::exists(in)) {
        WriteCdAudio(in, 11 * 60);
    }
    const std::string out = (setup.dir / "cd-shaped.bin").string();
    std::printf("--normalize on 11 minutes of 44.1 kHz stereo at the default setting, best of %d runs;\n"
                "goals: at most %.1f x the time without it, peak memory at most %.0f MiB more\n",
                setup.runs, kGoalTimeRatio, kGoalExtraMiB);
    // Taking turns, like the comparison with ffmpeg.
    fixtures::RunResult plain;
    fixtures::RunResult normalized;
    // Larger than any real time, so the first run always replaces it.
    plain.seconds = normalized.seconds = 1e300;
    for (int run = 0; run < setup.runs; ++run) {
        const fixtures::RunResult a = fixtures::Run(setup.converter, {"--report", in.string(), out});
        const fixtures::RunResult b = fixtures::Run(setup.converter, {"--normalize", "--report", in.string(), out});
        if (a.exitStatus != 0 || b.exitStatus != 0) {
            std::printf("  tonvelk.exe failed with status %d\n\n", a.exitStatus != 0 ? a.exitStatus : b.exitStatus);
            return false;
        }
        // The pairs hold pointers to the running results, so the updates reach plain and
        // normalized and not copies. The fastest time and the highest peak are kept.
        for (auto [best, m] : {std::pair{&plain, a}, std::pair{&normalized, b}}) {
            best->seconds = std::min(best->seconds, m.seconds);
            best->peakMiB = std::max(best->peakMiB, m.peakMiB);
        }
    }
    const double ratio = normalized.seconds / plain.seconds;
    const double extra = normalized.peakMiB - plain.peakMiB;
    // With 2.0 s without --normalize, up to 4.6 s with it passes, provided the peak grows by at
    // most 1 MiB.
    bool ok = ratio <= kGoalTimeRatio && extra <= kGoalExtraMiB;
    std::printf("  %-22s %8.3f s  peak %6.2f MiB\n", "without --normalize", plain.seconds, plain.peakMiB);
    std::printf("  %-22s %8.3f s  peak %6.2f MiB\n", "with --normalize", normalized.seconds, normalized.peakMiB);
    std::printf("  time ratio %.2f (goal <= %.1f), %+.2f MiB (goal <= %.0f): %s\n\n", ratio, kGoalTimeRatio, extra,
                kGoalExtraMiB, ok ? "goals met" : "GOAL MISSED");

    std::printf("--report's SNR against the decoded output's (goal: within %.2f dB)\n", kGoalSnrDifferenceDb);
    // The options drive the converter and encode drives the chain in this process. Both must
    // describe the same setting, or the decoded file is compared with samples it was not made
    // from.
    struct Check {
        const char* name;
        std::vector<std::string> options;
        EncodeOptions encode;
    };
    EncodeOptions normalize;
    normalize.level = NormalizeLevel{};
    EncodeOptions fast;
    fast.encoder = EncoderKind::Fast;
    const Check checks[] = {{"default, --normalize", {"--normalize"}, normalize}, {"--fast", {"--fast"}, fast}};
    for (const Check& c : checks) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--report", in.string(), out});
        const fixtures::RunResult run = fixtures::Run(setup.converter, arguments);
        if (run.exitStatus != 0) {
            std::printf("  tonvelk.exe failed on %s\n", c.name);
            return false;
        }
        const double reported = ReportedSnrDb(run.out);
        // Reads the file the run above has just written; the next check overwrites it.
        const double decoded = DecodedSnrDb(in, c.encode, out);
        const bool passes = std::abs(reported - decoded) <= kGoalSnrDifferenceDb;
        ok = ok && passes;
        std::printf("  %-22s reported %6.2f dB, decoded %8.4f dB  %s\n", c.name, reported, decoded,
                    passes ? "goal met" : "GOAL MISSED");
    }
    std::printf("\n");
    // Only the encoded output is deleted; cd.wav stays for later use.
    fs::remove(out);
    return ok;
}

}  // namespace tonvelk::bench

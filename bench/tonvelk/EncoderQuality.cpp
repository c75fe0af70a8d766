// The encoders' quality and speed on a set of materials, with ffmpeg's trellis
// encoder as an independent reference. Our encoders run in this process and
// are timed by CPU time; ffmpeg runs as a child, timed by its CPU time minus
// that of the same run without the trellis (start-up, reading, writing).

#include "EncoderQuality.h"

#include "codec/Adpcm.h"
#include "codec/SearchEncoder.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/RunProgram.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;
using tonvelk::fixtures::ToSample;

constexpr std::size_t kRate = 8000;
// 96000 samples, twelve seconds, so the two-second cycle of sound effects comes round six times.
constexpr std::size_t kMaterialSamples = 12 * kRate;
// ffmpeg's widest trellis is slow: it and the comparison with it get a clip.
constexpr std::size_t kClipSamples = 3 * kRate;

}  // namespace

// Sound effects: a falling laser zap, an explosion of decaying low-passed
// noise, a rising power-up arpeggio and clicks, one after another.
Samples SoundEffects(std::size_t count)
{
    // A fixed seed, so repeated runs of the benchmark encode the same sound and their figures can
    // be compared.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    Samples out(count);
    double phase = 0.0;
    double low = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Position within the current two-second cycle of 16000 samples. The phase and the filter
        // state are kept outside the loop and carry on from one cycle to the next.
        const std::size_t at = i % (2 * kRate);
        const double t = static_cast<double>(at) / kRate;
        double v = 0.0;
        if (t < 0.4) {  // zap: 2500 Hz down to 200 Hz, square-ish
            // The frequency falls by 5750 Hz a second, so after 0.4 s it is 2500 - 2300 = 200 Hz.
            // Adding up the phase sample by sample keeps the wave continuous while its frequency
            // changes.
            phase += 2.0 * std::numbers::pi * (2500.0 - 5750.0 * t) / kRate;
            // tanh flattens the sine's peaks to about 0.995, which gives the squarish shape; the
            // last factor fades it to silence at 0.4 s.
            v = 14000.0 * std::tanh(3.0 * std::sin(phase)) * (1.0 - t / 0.4);
        } else if (t < 1.2) {  // explosion
            // A one-pole low-pass: each step moves 15 % of the way towards the new noise value.
            // The envelope then decays to about 4 % by the end of the 0.8 s.
            low += 0.15 * (noise(random) - low);
            v = 60000.0 * low * std::exp(-4.0 * (t - 0.4));
        } else if (t < 1.8) {  // power-up: four rising notes
            // The floor counts 0 to 3, one step every 0.15 s, and each step is a third of an
            // octave: about 440, 554, 698 and 880 Hz.
            const double f = 440.0 * std::pow(2.0, std::floor((t - 1.2) / 0.15) / 3.0);
            phase += 2.0 * std::numbers::pi * f / kRate;
            v = 9000.0 * (std::sin(phase) + 0.5 * std::sin(3.0 * phase));
        } else {  // clicks
            // Three loud samples in every 200, one click each 25 ms, so eight clicks in the last
            // 0.2 s of a cycle.
            v = at % 200 < 3 ? 20000.0 : 0.0;
        }
        out[i] = ToSample(v);
    }
    return out;
}

// Pink noise (Paul Kellet's filter of white noise), at a moderate level.
Samples PinkNoise(std::size_t count)
{
    std::mt19937 random(3);
    std::normal_distribution<double> white(0.0, 1.0);
    double b[7] = {};
    Samples out(count);
    for (auto& s : out) {
        // One white value feeds all the filter stages of this sample; drawing a new one for each
        // would break the filter's response.
        const double w = white(random);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        // b[6] still holds the previous sample's white value here and is renewed just afterwards.
        // Swapping the two lines would remove that one-sample delay.
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        s = ToSample(2500.0 * pink);
    }
    return out;
}

namespace {

using tonvelk::fixtures::Run;
using tonvelk::fixtures::RunResult;

// A missing file gives an empty vector, for which WavData returns an empty payload in turn.
std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes bare samples without a header, low byte first, matching the s16le format ffmpeg is told
// to expect. The stream is closed on return, so the file is complete before a child process reads
// it.
void WriteRaw(const fs::path& path, const Samples& samples)
{
    std::ofstream out(path, std::ios::binary);
    for (std::int16_t s : samples) {
        const auto v = static_cast<std::uint16_t>(s);
        out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
    }
}

// The payload of a WAV file's data chunk (ffmpeg writes its ADPCM output in
// a WAV container), or nothing.
std::vector<std::uint8_t> WavData(const std::vector<std::uint8_t>& file)
{
    // Reads a little-endian 32-bit number. It does not check the range: the loop condition below
    // guarantees the eight bytes of a chunk header.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 | std::uint32_t{file[at + 2]} << 16 |
               std::uint32_t{file[at + 3]} << 24;
    };
    // Starts behind the 12 bytes of RIFF, size and WAVE. Each chunk is then a four-byte name, a
    // four-byte size and its contents.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t size = u32(at + 4);
        if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 4), "data")) {
            // The stated size may reach past the end of the file, so the payload is cut at
            // whatever is really there.
            const std::size_t end = std::min(file.size(), at + 8 + size);
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        // Chunks are padded to an even length, and the padding is not in the size. A 20-byte chunk
        // at 12 puts the next at 40; one of 21 bytes would put it at 42.
        at += 8 + size + (size & 1);
    }
    return {};
}

// ---- Measuring ----------------------------------------------------------

// -99 dB where the stream is too short to hold the material (a failed run).
double SnrDb(const Samples& original, const std::vector<std::uint8_t>& bytes)
{
    // A decoded stream longer than the original is accepted, as an encoder may fill up its last
    // block; a shorter one counts as failed.
    const Samples decoded = tonvelk::fixtures::DecodeAdpcm(bytes);
    return decoded.size() < original.size() ? -99.0 : tonvelk::fixtures::SignalToNoiseDb(original, decoded);
}

// One encoder's figures on one material, with the time already divided by the number of samples so
// that the clip and the full length can be set side by side.
struct Result {
    double snrDb = 0.0;
    double microsecondsPerSample = 0.0;
};

// Timings are the best of kRepeats runs (ffmpeg's slow trellis 16: one), for
// ours and ffmpeg's alike: the machine may be busy with other work.
constexpr int kRepeats = 3;

// Times one of our encoders in this process. The settings go to the encoder's constructor, so the
// same code serves the greedy encoder, which takes none, and the search encoder, which takes its
// number of paths.
template <typename Encoder, typename... Settings> Result Measure(const Samples& samples, Settings... settings)
{
    Result result{0.0, 1e300};
    for (int run = 0; run < kRepeats; ++run) {
        // A fresh encoder for each run, so no state from the previous one affects the bytes, and
        // its construction stays outside the timed part.
        Encoder encoder(settings...);
        const std::clock_t start = std::clock();
        const std::vector<std::uint8_t> bytes = tonvelk::fixtures::EncodeAll(encoder, samples);
        // Taken before the decoding and the SNR, which must not count. clock() gives this
        // process's CPU time, so waiting for a busy machine adds nothing: 0.0096 s for 96000
        // samples is 0.1 µs each.
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        result.snrDb = SnrDb(samples, bytes);
        result.microsecondsPerSample =
            std::min(result.microsecondsPerSample, seconds * 1e6 / static_cast<double>(samples.size()));
    }
    return result;
}

// The ffmpeg side of the comparison: an encoder's name and the folder for its scratch files, which
// each measurement overwrites.
struct Reference {
    std::string encoder;
    fs::path dir;

    // The input options describe the format because a raw file has no header to tell it. Trellis 0
    // turns the search off and serves as the baseline.
    RunResult Encode(const fs::path& raw, int trellis, const fs::path& out) const
    {
        return Run("ffmpeg", {"-v", "error", "-y", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", raw.string(), "-c:a",
                              encoder, "-trellis", std::to_string(trellis), "-f", "wav", out.string()});
    }

    // Gives nothing as soon as one ffmpeg run fails, so a partial measurement never reaches the
    // table.
    std::optional<Result> Measure(const Samples& samples, int trellis, int repeats) const
    {
        const fs::path raw = dir / "material.raw";
        const fs::path out = dir / "material.wav";
        WriteRaw(raw, samples);
        double seconds = 1e300;
        for (int run = 0; run < repeats; ++run) {
            // Both runs write the same output file, so the search has to come second: the SNR at
            // the end is taken from what it left. In the other order the baseline's output would
            // be graded.
            const RunResult baseline = Encode(raw, 0, out);
            const RunResult search = Encode(raw, trellis, out);
            if (baseline.exitStatus != 0 || search.exitStatus != 0) {
                return std::nullopt;
            }
            // Subtracting leaves the cost of the search: 0.50 s less 0.08 s is 0.42 s, or 4.375 µs
            // for each of 96000 samples. Timing noise can push the difference below zero, hence
            // the lower limit.
            seconds = std::min(seconds, std::max(0.0, search.cpuSeconds - baseline.cpuSeconds));
        }
        return Result{SnrDb(samples, WavData(ReadFile(out))), seconds * 1e6 / static_cast<double>(samples.size())};
    }
};

// The speech flag decides whether the goal of high against --fast is checked; the goals against
// ffmpeg apply to every material.
struct Material {
    std::string name;
    Samples samples;
    bool speech;
};

// Speech from the espeak-ng synthesiser, if installed, resampled to 8 kHz by
// ffmpeg: a voice with real formants and consonants.
std::optional<Samples> SynthesisedVoice(const fs::path& dir, bool withFfmpeg)
{
    const fs::path wav = dir / "voice.wav";
    const fs::path raw = dir / "voice.raw";
    const char* text = "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
                       "How much wood would a woodchuck chuck, if a woodchuck could chuck wood?";
    // The tests stop at the first failure: without ffmpeg espeak-ng is not even started, and the
    // resampling runs only once there is a voice to resample.
    if (!withFfmpeg || Run("espeak-ng", {"-w", wav.string(), text}).exitStatus != 0 ||
        Run("ffmpeg", {"-v", "error", "-y", "-i", wav.string(), "-ar", "8000", "-ac", "1", "-f", "s16le", raw.string()})
                .exitStatus != 0) {
        return std::nullopt;
    }
    const auto bytes = ReadFile(raw);
    Samples out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The reverse of WriteRaw: FE, FF becomes 0xFFFE, and the cast to 16 signed bits makes it
        // -2. An odd byte at the end is left out by the halved size.
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return out;
}

std::vector<Material> Materials(const fs::path& dir, bool withFfmpeg)
{
    using namespace tonvelk::fixtures;
    std::vector<Material> all = {
        {"synthetic speech", SpeechLike(kMaterialSamples, 2), true}, {"chords", Chords(kMaterialSamples, 2), false},
        {"sound effects", SoundEffects(kMaterialSamples), false},    {"pink noise", PinkNoise(kMaterialSamples), false},
        {"sweep", Sweep(kMaterialSamples, 20000.0), false},
    };
    if (auto voice = SynthesisedVoice(dir, withFfmpeg)) {
        // Second place, so that the two speech materials stand next to each other in the table.
        all.insert(all.begin() + 1, {"espeak-ng voice", std::move(*voice), true});
    } else {
        std::printf("(no synthesised voice among the materials: it needs espeak-ng and ffmpeg)\n");
    }
    return all;
}

const char* Verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

}  // namespace

// ffmpeg has an encoder for this very format; which of its ADPCM encoders it
// is, is found out the honest way: the one whose output our decoder plays back
// as the input.
std::optional<std::string> FindReferenceEncoder(const fs::path& dir)
{
    // If ffmpeg gives no list there are no names to try, and the result is empty.
    std::istringstream list(Run("ffmpeg", {"-hide_banner", "-encoders"}).out);
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string flags, name;
        // The second word of a line is the encoder's name. Headings and blank lines have no second
        // word with this prefix and drop out.
        if (fields >> flags >> name && name.starts_with("adpcm_")) {
            names.push_back(name);
        }
    }

    const Samples probe = tonvelk::fixtures::SpeechLike(kRate);
    WriteRaw(dir / "probe.raw", probe);
    for (const auto& name : names) {
        const fs::path out = dir / "probe.wav";
        // Removes the previous candidate's output, so it cannot be graded as this one's.
        fs::remove(out);
        const RunResult run = Run("ffmpeg", {"-v", "error", "-y", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i",
                                             (dir / "probe.raw").string(), "-c:a", name, "-f", "wav", out.string()});
        // The right format decodes to something close to the probe, while other formats turn into
        // noise or come out too short, which SnrDb rates at -99 dB. The first encoder above 15 dB
        // is taken and the rest are not tried.
        if (run.exitStatus == 0 && SnrDb(probe, WavData(ReadFile(out))) > 15.0) {
            return name;
        }
    }
    return std::nullopt;
}

// An empty encoder name leaves out the ffmpeg columns and every goal that depends on them; the
// speech goal is still checked. Nothing stops at the first miss, so the table is printed in full.
bool PrintEncoderQuality(const fs::path& dir, const std::string& ffmpegEncoder)
{
    const bool withFfmpeg = !ffmpegEncoder.empty();
    const auto materials = Materials(dir, withFfmpeg);
    const std::optional<Reference> reference =
        withFfmpeg ? std::optional<Reference>(Reference{ffmpegEncoder, dir}) : std::nullopt;
    if (!reference) {
        std::printf("(ffmpeg or its encoder for this format not found: no reference columns)\n");
    }

    std::printf("Decoded SNR in dB (%zu s each; the last two columns on the first %zu s)\n", kMaterialSamples / kRate,
                kClipSamples / kRate);
    std::printf("%-18s %8s %8s %8s %9s | %8s %9s\n", "material", "--fast", "high", "best", "trellis8", "best",
                "trellis16");
    bool ok = true;
    double time[5] = {};  // greedy, high, best, trellis 8, trellis 16: µs per sample, summed
    std::string missed;
    for (const auto& m : materials) {
        // The first 24000 samples; each material must be at least that long.
        const Samples clip(m.samples.begin(), m.samples.begin() + static_cast<std::ptrdiff_t>(kClipSamples));
        const Result greedy = Measure<tonvelk::AdpcmEncoder>(m.samples);
        const Result high = Measure<tonvelk::SearchEncoder>(m.samples, tonvelk::SearchEncoder::kHighPaths);
        const Result best = Measure<tonvelk::SearchEncoder>(m.samples, tonvelk::SearchEncoder::kBestPaths);
        // Best is measured again on the clip because an SNR over three seconds cannot be compared
        // with one over the whole material. This run's time is not used.
        const Result bestClip = Measure<tonvelk::SearchEncoder>(clip, tonvelk::SearchEncoder::kBestPaths);
        std::optional<Result> t8, t16;
        if (reference) {
            t8 = reference->Measure(m.samples, 8, kRepeats);
            t16 = reference->Measure(clip, 16, 1);
        }
        // A measurement that is missing prints as nan, so the columns keep their places.
        const auto cell = [](const std::optional<Result>& r) { return r ? r->snrDb : std::nan(""); };
        std::printf("%-18s %8.2f %8.2f %8.2f %9.2f | %8.2f %9.2f\n", m.name.c_str(), greedy.snrDb, high.snrDb,
                    best.snrDb, cell(t8), bestClip.snrDb, cell(t16));
        time[0] += greedy.microsecondsPerSample;
        time[1] += high.microsecondsPerSample;
        time[2] += best.microsecondsPerSample;
        time[3] += t8 ? t8->microsecondsPerSample : 0.0;
        time[4] += t16 ? t16->microsecondsPerSample : 0.0;

        // Collects the misses as text for the end and clears the overall result.
        const auto check = [&](bool met, const std::string& what) {
            if (!met) {
                ok = false;
                missed += "  " + m.name + ": " + what + "\n";
            }
        };
        if (m.speech) {
            check(high.snrDb >= greedy.snrDb + 2.5, "high < --fast + 2.5 dB");
        }
        // Without a reference value there is nothing to compare, so the goal is passed over and
        // not counted as missed.
        if (t8) {
            check(high.snrDb >= t8->snrDb, "high < trellis 8");
        }
        if (t16) {
            check(bestClip.snrDb >= t16->snrDb, "best < trellis 16");
        }
    }
    const double n = static_cast<double>(materials.size());
    std::printf("\nMicroseconds per sample (mean over the materials; CPU time, best of %d runs)\n", kRepeats);
    std::printf("  --fast %.3f   high %.3f   best %.3f", time[0] / n, time[1] / n, time[2] / n);
    if (reference) {
        std::printf("   trellis8 %.3f   trellis16 %.3f", time[3] / n, time[4] / n);
    }
    std::printf("\n\nGoals\n");
    if (reference) {
        // Compares the sums over all materials, which gives the same answer as the means printed
        // below, since both sides would be divided by the same count. With means of 0.2 for high
        // and 1.2 for trellis 8, the limit is 0.24 and the goal is met.
        const bool fastEnough = time[1] <= time[3] / 5.0;
        const bool bestFastEnough = time[2] <= time[3];
        ok = ok && fastEnough && bestFastEnough;
        std::printf("  high: time <= 1/5 of trellis 8's (%.3f <= %.3f)     %s\n", time[1] / n, time[3] / n / 5.0,
                    Verdict(fastEnough));
        std::printf("  best: time <= trellis 8's (%.3f <= %.3f)            %s\n", time[2] / n, time[3] / n,
                    Verdict(bestFastEnough));
    }
    // This verdict covers the SNR goals alone; the time goals have their own lines above, and the
    // returned value joins both.
    std::printf("  high >= trellis 8, best >= trellis 16 on every material, high >= --fast + 2.5 dB on speech: %s\n%s",
                Verdict(missed.empty()), missed.c_str());
    return ok;
}

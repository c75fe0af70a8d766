// Flat against shaped noise as a listener's proxy hears them: PEAQ's
// advanced objective difference grade (GstPEAQ, built from the source the
// project keeps beside its tools; never part of the product or the tests).
// Each material is dithered by +-1 LSB with a few seeds, and each copy is
// encoded flat and shaped and graded against itself: PEAQ reacts to tiny
// changes of the input, and the spread over the seeds says how much of a
// difference is the measure's own noise.

#include "PerceptualBenchmark.h"

#include "EncoderQuality.h"
#include "codec/SearchEncoder.h"
#include "support/Decoding.h"
#include "support/Encoding.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/SoundFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <future>
#include <numbers>
#include <optional>
#include <random>
#include <sndfile.h>
#include <string>
#include <vector>

namespace tonvelk::bench {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::int16_t>;
using fixtures::Run;
using fixtures::ToSample;

constexpr double kRate = 8000.0;
constexpr std::size_t kSeconds = 8;
constexpr std::size_t kLength = kSeconds * 8000;
constexpr int kSeeds = 5;
// PEAQ runs at once (each is one process on one core).
constexpr std::size_t kParallel = 4;

struct Material {
    std::string name;
    Samples samples;
    bool speech = false;
    bool steadyMusic = false;
};

// Voices from espeak-ng, if installed, resampled to 8 kHz by sox.
std::optional<Samples> Voice(const fs::path& dir, const std::string& voice, int wordsPerMinute)
{
    const char* text =
        "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
        "How much wood would a woodchuck chuck, if a woodchuck could chuck wood? Peter Piper picked a peck.";
    const fs::path wide = dir / ("voice-" + voice + ".wav");
    const fs::path narrow = dir / ("voice-" + voice + "-8k.wav");
    if (Run("espeak-ng", {"-v", voice, "-s", std::to_string(wordsPerMinute), "-w", wide.string(), text}).exitStatus != 0 ||
        Run("sox", {"-D", wide.string(), "-b", "16", narrow.string(), "rate", "-v", "8000"}).exitStatus != 0) {
        return std::nullopt;
    }
    const fixtures::Sound sound = fixtures::ReadSound(narrow.string());
    Samples out(kLength, 0);
    for (std::size_t i = 0; i < std::min(kLength, sound.frames.size()); ++i) {
        out[i] = ToSample(sound.frames[i] * 32768.0);
    }
    return out;
}

// Strings-like: slow chords of sawtooth-ish voices with vibrato and slow
// attacks, over a held bass: steady spectra, as orchestral music has.
Samples Orchestral()
{
    Samples out(kLength);
    const std::array<std::array<double, 4>, 4> chords = {{{196.0, 246.9, 293.7, 392.0},
                                                          {220.0, 261.6, 329.6, 440.0},
                                                          {174.6, 220.0, 261.6, 349.2},
                                                          {196.0, 233.1, 293.7, 392.0}}};
    std::array<double, 5> phase{};
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto& chord = chords[static_cast<std::size_t>(t / 2.0) % chords.size()];
        const double within = std::fmod(t, 2.0);
        const double swell = std::min(1.0, within / 0.4) * std::min(1.0, (2.0 - within) / 0.2);
        double v = 0.0;
        for (std::size_t n = 0; n < 5; ++n) {
            const double f = n < 4 ? chord[n] : chord[0] / 2.0;
            phase[n] += 2 * std::numbers::pi * f * (1.0 + 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t + static_cast<double>(n))) / kRate;
            for (int h = 1; h <= 8; ++h) {
                v += std::sin(h * phase[n]) / (h * (n < 4 ? 1.0 : 0.6));
            }
        }
        out[i] = ToSample(2200.0 * swell * v);
    }
    return out;
}

// Chiptune-like: a square-wave melody, a triangle bass and noise drums.
Samples Chiptune()
{
    std::mt19937 random(9);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    constexpr std::array<double, 8> melody = {523.3, 659.3, 784.0, 659.3, 587.3, 698.5, 880.0, 698.5};
    Samples out(kLength);
    double lead = 0.0, bass = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto step = static_cast<std::size_t>(t / 0.125);
        lead += melody[step % melody.size()] / kRate;
        bass += (step / 8 % 2 == 0 ? 130.8 : 110.0) / kRate;
        const double square = std::fmod(lead, 1.0) < 0.5 ? 1.0 : -1.0;
        const double triangle = 4.0 * std::abs(std::fmod(bass, 1.0) - 0.5) - 1.0;
        const double beat = std::fmod(t, 0.25);
        const double drum = beat < 0.03 ? noise(random) * (1.0 - beat / 0.03) : 0.0;
        out[i] = ToSample(5000.0 * square + 7000.0 * triangle + 6000.0 * drum);
    }
    return out;
}

// Effects over each other: an engine's wobbling drone under laser chirps and
// two-note coin beeps.
Samples LayeredEffects()
{
    Samples out(kLength);
    double engine = 0.0, laser = 0.0, coin = 0.0;
    for (std::size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / kRate;
        engine += (80.0 + 6.0 * std::sin(2 * std::numbers::pi * 3.0 * t)) / kRate;
        double v = 3000.0 * (2.0 * std::fmod(engine, 1.0) - 1.0);
        const double shot = std::fmod(t, 0.7);
        if (shot < 0.15) {
            laser += (3000.0 - 18000.0 * shot) / kRate;
            v += 7000.0 * std::sin(2 * std::numbers::pi * laser) * (1.0 - shot / 0.15);
        }
        const double beep = std::fmod(t + 0.3, 1.1);
        if (beep < 0.2) {
            coin += (beep < 0.08 ? 988.0 : 1319.0) / kRate;
            v += 5000.0 * (std::fmod(coin, 1.0) < 0.5 ? 1.0 : -1.0) * (1.0 - beep / 0.2);
        }
        out[i] = ToSample(v);
    }
    return out;
}

// Sustained vowels: a 110 Hz pulse train through three formant resonators,
// /a/, /i/ and /u/ in turn.
Samples Vowels()
{
    constexpr std::array<std::array<double, 3>, 3> formants = {{{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}}};
    std::vector<double> voice(kLength);
    std::array<std::array<double, 2>, 3> state{};
    for (std::size_t i = 0; i < kLength; ++i) {
        const auto& f = formants[i * formants.size() / kLength];
        double v = i % 73 == 0 ? 1.0 : 0.0;  // about 110 Hz
        for (std::size_t k = 0; k < 3; ++k) {
            const double r = std::exp(-std::numbers::pi * 80.0 / kRate);
            const double c = 2 * r * std::cos(2 * std::numbers::pi * f[k] / kRate);
            const double y = v + c * state[k][0] - r * r * state[k][1];
            state[k][1] = state[k][0];
            state[k][0] = y;
            v = y * (1 - r);
        }
        voice[i] = v;
    }
    // Each vowel's level differs: brought to one peak, -6 dBFS.
    const double peak = *std::max_element(voice.begin(), voice.end(),
                                          [](double a, double b) { return std::abs(a) < std::abs(b); });
    Samples out(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        out[i] = ToSample(16000.0 * voice[i] / std::abs(peak));
    }
    return out;
}

// Digital silence with a click every half second, some single samples,
// some short bursts.
Samples SilenceWithClicks()
{
    Samples out(kLength, 0);
    for (std::size_t at = 2000; at + 8 < kLength; at += 4000) {
        const bool burst = (at / 4000) % 2 == 1;
        for (std::size_t k = 0; k < (burst ? 6u : 1u); ++k) {
            out[at + k] = static_cast<std::int16_t>((k % 2 == 0 ? 1 : -1) * (burst ? 12000 : 20000));
        }
    }
    return out;
}

std::vector<Material> Materials(const fs::path& dir)
{
    std::vector<Material> all;
    const std::array<std::pair<const char*, int>, 3> voices = {{{"en", 170}, {"en-us+f3", 130}, {"de", 220}}};
    for (const auto& [voice, rate] : voices) {
        if (auto samples = Voice(dir, voice, rate)) {
            all.push_back({std::string("speech (espeak-ng ") + voice + ", " + std::to_string(rate) + " wpm)",
                           std::move(*samples), true, false});
        }
    }
    if (all.empty()) {
        std::printf("(no espeak-ng voices: install espeak-ng for them)\n");
    }
    all.push_back({"synthetic speech", fixtures::SpeechLike(kLength, 3), true, false});
    all.push_back({"orchestral-like strings", Orchestral(), false, true});
    all.push_back({"plucked chords", fixtures::Chords(kLength, 3), false, false});
    all.push_back({"chiptune-like", Chiptune(), false, false});
    all.push_back({"sound effects, one after another", SoundEffects(kLength), false, false});
    all.push_back({"sound effects over each other", LayeredEffects(), false, false});
    all.push_back({"sustained vowels", Vowels(), false, false});
    all.push_back({"steady pink noise", PinkNoise(kLength), false, false});
    all.push_back({"silence with clicks", SilenceWithClicks(), false, false});
    return all;
}

Samples Dithered(const Samples& samples, int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> lsb(-1, 1);
    Samples out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = static_cast<std::int16_t>(std::clamp(samples[i] + lsb(random), -32768, 32767));
    }
    return out;
}

struct Coded {
    Samples decoded;
    double snrDb;
    double weightedSnrDb;
};

Coded Code(const Samples& samples, std::size_t paths, NoiseShaping noise)
{
    SearchEncoder encoder(paths, noise);
    Samples decoded = fixtures::DecodeAdpcm(fixtures::EncodeAll(encoder, samples));
    decoded.resize(samples.size());
    double signal = 0.0;
    for (const std::int16_t s : samples) {
        signal += static_cast<double>(s) * s;
    }
    const auto db = [signal](double error) { return 10.0 * std::log10(std::max(signal, 1.0) / std::max(error, 1.0)); };
    return {std::move(decoded), db(static_cast<double>(encoder.SquaredError())), db(encoder.WeightedNoise())};
}

// The 8 kHz samples as a 48 kHz WAV file, as PEAQ wants them.
fs::path At48k(const fs::path& dir, const std::string& name, const Samples& samples)
{
    const fs::path narrow = dir / (name + "-8k.wav");
    const fs::path wide = dir / (name + ".wav");
    fixtures::WriteSound16(narrow.string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, samples);
    Run("sox", {"-D", narrow.string(), "-b", "16", wide.string(), "rate", "-v", "48000"});
    return wide;
}

// PEAQ's advanced grade is a small neural network over five model output
// variables, each scaled to 0..1 by the range ITU-R BS.1387 gives it (these
// are the tops). Past a top the network extrapolates, and not always the
// right way: on the effects played one after another the
// noise loudness lies twice past it, where the grade rises as noise is
// added (bench/README.md). A grade with a variable past its maximum says
// nothing about which of two codings sounds better, so it is named, not
// judged.
struct OutputVariable {
    const char* name;  // as GstPEAQ prints it
    double maximum;
};
constexpr std::array<OutputVariable, 5> kOutputVariables = {{{"RmsModDiffA", 2166.5},
                                                            {"RmsNoiseLoudAsymA", 13.24326},
                                                            {"SegmentalNMRB", 13.46708},
                                                            {"EHSB", 10.226771},
                                                            {"AvgLinDistA", 14.224874}}};

struct Grade {
    double odg = 0.0;
    std::array<double, kOutputVariables.size()> variables{};
};

// A value of the grader's output: the number after "`key` = " or "`key`: ".
std::optional<double> ValueAfter(const std::string& out, const std::string& key)
{
    const std::size_t at = out.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t value = out.find_first_of("=:", at + key.size());
    if (value == std::string::npos) {
        return std::nullopt;
    }
    return std::atof(out.c_str() + value + 1);
}

struct Peaq {
    std::string pluginPath;

    // Through gst-launch-1.0, which GstPEAQ's build needs: its own program
    // prints only the grade, the element with console-output also the
    // output variables.
    std::optional<Grade> Compare(const fs::path& reference, const fs::path& test) const
    {
        fixtures::RunOptions options;
        options.environment = {"GST_PLUGIN_PATH=" + pluginPath};
        const fixtures::RunResult r =
            Run("gst-launch-1.0", {"-q", "peaq", "name=peaq", "advanced=true", "console-output=true",
                                   "filesrc", "location=" + reference.string(), "!", "wavparse", "!", "audioconvert", "!",
                                   "peaq.ref", "filesrc", "location=" + test.string(), "!", "wavparse", "!",
                                   "audioconvert", "!", "peaq.test"},
                options);
        const std::optional<double> odg = ValueAfter(r.out, "Objective Difference Grade");
        if (r.exitStatus != 0 || !odg) {
            return std::nullopt;
        }
        Grade g;
        g.odg = *odg;
        for (std::size_t v = 0; v < kOutputVariables.size(); ++v) {
            const std::optional<double> value = ValueAfter(r.out, std::string(kOutputVariables[v].name) + " ");
            if (!value) {
                return std::nullopt;
            }
            g.variables[v] = *value;
        }
        return g;
    }
};

std::optional<Peaq> BuildPeaq(const fs::path& dir, const fs::path& buildScript)
{
    const fs::path out = dir / "gstpeaq";
    std::printf("Building GstPEAQ with %s ...\n", buildScript.c_str());
    std::fflush(stdout);
    if (Run("bash", {buildScript.string(), out.string()}).exitStatus != 0 ||
        !fs::exists(out / "src" / ".libs" / "libgstpeaq.so")) {
        return std::nullopt;
    }
    return Peaq{(out / "src" / ".libs").string()};
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct Setting {
    const char* name;
    std::size_t paths;
};

struct Figures {
    double meanOdg = 0.0, spread = 0.0;  // spread: max - min over the seeds
    double snrDb = 0.0, weightedSnrDb = 0.0;
    // The output variable farthest past its maximum over the seeds, as a
    // multiple of it (0: none past).
    std::size_t beyond = 0;
    double beyondValue = 0.0, beyondTimes = 0.0;
};

Figures Summarise(const std::vector<Grade>& grades, const Coded& first)
{
    Figures f;
    double low = grades.front().odg, high = low;
    for (const Grade& g : grades) {
        f.meanOdg += g.odg / static_cast<double>(grades.size());
        low = std::min(low, g.odg);
        high = std::max(high, g.odg);
        for (std::size_t v = 0; v < kOutputVariables.size(); ++v) {
            const double times = g.variables[v] / kOutputVariables[v].maximum;
            if (times > 1.0 && times > f.beyondTimes) {
                f.beyond = v;
                f.beyondValue = g.variables[v];
                f.beyondTimes = times;
            }
        }
    }
    f.spread = high - low;
    f.snrDb = first.snrDb;
    f.weightedSnrDb = first.weightedSnrDb;
    return f;
}

}  // namespace

bool BenchmarkPerceptual(const fs::path& dir, const fs::path& buildScript)
{
    std::printf("Flat and shaped noise, PEAQ advanced ODG (mean of %d inputs dithered by +-1 LSB; spread = max - min)\n",
                kSeeds);
    const std::optional<Peaq> peaq = BuildPeaq(dir, buildScript);
    if (!peaq) {
        std::printf("  MISSED: GstPEAQ could not be built\n");
        return false;
    }
    const fs::path work = dir / "perceptual";
    fs::create_directories(work);
    bool ok = true;
    std::vector<std::string> unjudged;  // grades with an output variable past its range
    const std::array<Setting, 2> settings = {{{"high", SearchEncoder::kHighPaths}, {"best", SearchEncoder::kBestPaths}}};
    std::printf("| material | setting | flat ODG | shaped ODG | change | spread flat / shaped | SNR flat → shaped | "
                "weighted SNR flat → shaped |\n|---|---|---|---|---|---|---|---|\n");
    for (const Material& m : Materials(work)) {
        for (const Setting& s : settings) {
            std::array<std::vector<Grade>, 2> grades;
            std::array<std::optional<Coded>, 2> first;
            std::vector<std::future<std::optional<Grade>>> pending;
            std::vector<std::size_t> of;
            for (int seed = 1; seed <= kSeeds; ++seed) {
                const Samples input = Dithered(m.samples, seed);
                const std::string tag = "s" + std::to_string(seed);
                const fs::path reference = At48k(work, tag + "-ref", input);
                for (std::size_t n = 0; n < 2; ++n) {
                    Coded coded = Code(input, s.paths, n == 0 ? NoiseShaping::Flat : NoiseShaping::Shaped);
                    const fs::path test = At48k(work, tag + (n == 0 ? "-flat" : "-shaped"), coded.decoded);
                    if (!first[n]) {
                        first[n] = std::move(coded);
                    }
                    pending.push_back(std::async(std::launch::async, [&peaq, reference, test] {
                        return peaq->Compare(reference, test);
                    }));
                    of.push_back(n);
                    if (pending.size() % kParallel == 0) {
                        pending[pending.size() - kParallel].wait();
                    }
                }
            }
            bool graded = true;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                const std::optional<Grade> g = pending[k].get();
                graded &= g.has_value();
                if (g) {
                    grades[of[k]].push_back(*g);
                }
            }
            if (!graded) {
                std::printf("| %s | %s | PEAQ failed |\n", m.name.c_str(), s.name);
                ok = false;
                continue;
            }
            const Figures flat = Summarise(grades[0], *first[0]);
            const Figures shaped = Summarise(grades[1], *first[1]);
            const double change = shaped.meanOdg - flat.meanOdg;
            const double noise = std::max(flat.spread, shaped.spread);
            std::printf("| %s | %s | %.2f | %.2f | %+.2f | %.2f / %.2f | %.1f → %.1f dB | %.1f → %.1f dB |\n",
                        m.name.c_str(), s.name, flat.meanOdg, shaped.meanOdg, change, flat.spread, shaped.spread,
                        flat.snrDb, shaped.snrDb, flat.weightedSnrDb, shaped.weightedSnrDb);
            const Figures& past = flat.beyondTimes >= shaped.beyondTimes ? flat : shaped;
            if (past.beyondTimes > 0.0) {
                const OutputVariable& v = kOutputVariables[past.beyond];
                unjudged.push_back(m.name + " (" + s.name + "): " + v.name + " " + Fixed(past.beyondValue, 1) +
                                   " (" + (&past == &flat ? "flat" : "shaped") + "), past the network's " +
                                   Fixed(v.maximum, 1));
            } else {
                ok &= change >= -noise;
            }
            std::fflush(stdout);
            ok &= !m.steadyMusic || change >= 1.0;
            ok &= !m.speech || shaped.snrDb >= flat.snrDb - 1.0;
        }
    }
    for (const std::string& line : unjudged) {
        std::printf("Not judged, PEAQ outside its range: %s\n", line.c_str());
    }
    std::printf("Goals (shaped at or above flat beyond the spread where PEAQ is in its range, +1.0 on steady music, speech SNR "
                "within 1 dB): %s\n",
                ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace tonvelk::bench

// Flat against shaped noise as a listener's proxy hears them: PEAQ's
// advanced objective difference grade (GstPEAQ, built from the source the
// project keeps beside its tools; never part of the product or the tests).
// Each material is dithered by +-1 LSB with a few seeds, and each copy is
// encoded flat and shaped and graded against itself: PEAQ reacts to tiny
// changes of the input, and the spread over the seeds says how much of a
// difference is the measure's own noise.

#include "PerceptualBenchmark.h"

#include "EncoderQuality.h"
#include "MaskingRatio.h"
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

// Who judges a material: both judges, or the masking ratio alone (tones
// and hum, which PEAQ's model was not made for).
enum class Judges { Both, MaskingOnly };

struct Material {
    std::string name;
    Samples samples;
    bool speech = false;
    bool steadyMusic = false;
    bool realMusic = false;  // recorded music, not made here
    Judges judges = Judges::Both;
};

// Voices from espeak-ng, if installed, resampled to 8 kHz by sox.
std::optional<Samples> Voice(const fs::path& dir, const std::string& voice, int wordsPerMinute)
{
    const char* text =
        "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
        "How much wood would a woodchuck chuck, if a woodchuck could chuck wood? Peter Piper picked a peck.";
    const fs::path wide = dir / ("voice-" + voice + ".wav");
    const fs::path narrow = dir / ("voice-" + voice + "-8k.wav");
    if (Run("espeak-ng", {"-v", voice, "-s", std::to_string(wordsPerMinute), "-w", wide.string(), text}).exitStatus !=
            0 ||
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

// The first kSeconds of prompts recorded by one speaker, one after another
// in the order of their names: the prompts of asterisk-core-sounds-*-wav
// (8 kHz recordings, CC-BY-SA 3.0; see bench/README.md).
std::optional<Samples> RecordedVoice(const fs::path& folder)
{
    if (!fs::is_directory(folder)) {
        return std::nullopt;
    }
    std::vector<fs::path> prompts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".wav") {
            prompts.push_back(entry.path());
        }
    }
    std::sort(prompts.begin(), prompts.end());
    Samples out;
    for (const fs::path& prompt : prompts) {
        const fixtures::Sound sound = fixtures::ReadSound(prompt.string());
        if (sound.rate != 8000 || sound.channels != 1) {
            continue;
        }
        for (const float v : sound.frames) {
            out.push_back(ToSample(v * 32768.0));
        }
        if (out.size() >= kLength) {
            out.resize(kLength);
            return out;
        }
    }
    return std::nullopt;
}

// kSeconds of a recording from one minute in (the music of
// asterisk-moh-opsound-wav, 8 kHz, CC-BY-SA 3.0).
std::optional<Samples> RecordedMusic(const fs::path& file)
{
    if (!fs::exists(file)) {
        return std::nullopt;
    }
    const fixtures::Sound sound = fixtures::ReadSound(file.string());
    const std::size_t from = 60 * 8000;
    if (sound.rate != 8000 || sound.channels != 1 || sound.frames.size() < from + kLength) {
        return std::nullopt;
    }
    Samples out(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        out[i] = ToSample(sound.frames[from + i] * 32768.0);
    }
    return out;
}

// A pure tone at `dbfs`.
Samples Tone(double hz, double dbfs)
{
    Samples out(kLength);
    const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20.0);
    for (std::size_t i = 0; i < kLength; ++i) {
        out[i] = ToSample(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    }
    return out;
}

// Mains hum: 50 Hz and its odd harmonics up to 750 Hz, falling by 6 dB each.
Samples Hum()
{
    Samples out(kLength);
    for (std::size_t i = 0; i < kLength; ++i) {
        double v = 0.0;
        for (int h = 1; h <= 15; h += 2) {
            v +=
                std::sin(2 * std::numbers::pi * 50.0 * h * static_cast<double>(i) / kRate) / std::pow(2.0, (h - 1) / 2);
        }
        out[i] = ToSample(8000.0 * v);
    }
    return out;
}

// Tones gated to digital silence: a note of 300 ms every half second, each
// starting and stopping at once (as game effects are cut), the pitch moving.
Samples GatedTones()
{
    Samples out(kLength, 0);
    constexpr std::array<double, 4> pitches = {262.0, 392.0, 523.0, 880.0};
    for (std::size_t note = 0; (note + 1) * 4000 <= kLength; ++note) {
        const double hz = pitches[note % pitches.size()];
        for (std::size_t i = 0; i < 2400; ++i) {
            out[note * 4000 + 600 + i] =
                ToSample(10000.0 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
        }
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
            phase[n] += 2 * std::numbers::pi * f *
                        (1.0 + 0.004 * std::sin(2 * std::numbers::pi * 5.5 * t + static_cast<double>(n))) / kRate;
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
    constexpr std::array<std::array<double, 3>, 3> formants = {
        {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}}};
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
    const double peak =
        *std::max_element(voice.begin(), voice.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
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
    const fs::path sounds = "/usr/share/asterisk/sounds";
    const std::array<std::pair<const char*, const char*>, 4> recorded = {
        {{"en_US_f_Allison", "recorded prompts, English, female"},
         {"fr_CA_f_June", "recorded prompts, French, female"},
         {"it_IT_m_Carlo", "recorded prompts, Italian, male"},
         {"ru_RU_f_IvrvoiceRU", "recorded prompts, Russian, female"}}};
    for (const auto& [folder, name] : recorded) {
        if (auto samples = RecordedVoice(sounds / folder)) {
            all.push_back({name, std::move(*samples), true});
        } else {
            std::printf("(no %s: install asterisk-core-sounds-*-wav, see bench/README.md)\n", name);
        }
    }
    const fs::path moh = "/usr/share/asterisk/moh";
    const std::array<std::pair<const char*, const char*>, 5> music = {
        {{"macroform-cold_day", "recorded music: ambient"},
         {"macroform-robot_dity", "recorded music: electronic"},
         {"macroform-the_simplicity", "recorded music: piano"},
         {"manolo_camp-morning_coffee", "recorded music: guitar"},
         {"reno_project-system", "recorded music: beat"}}};
    for (const auto& [file, name] : music) {
        if (auto samples = RecordedMusic(moh / (std::string(file) + ".wav"))) {
            Material m{name, std::move(*samples)};
            m.realMusic = true;
            all.push_back(std::move(m));
        } else {
            std::printf("(no %s: install asterisk-moh-opsound-wav, see bench/README.md)\n", name);
        }
    }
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
    all.push_back({"tones gated to silence", GatedTones(), false, false});
    const auto byMasking = [&all](std::string name, Samples samples) {
        Material m{std::move(name), std::move(samples)};
        m.judges = Judges::MaskingOnly;
        all.push_back(std::move(m));
    };
    byMasking("tone 200 Hz, -20 dBFS", Tone(200.0, -20.0));
    byMasking("tone 3400 Hz, -20 dBFS", Tone(3400.0, -20.0));
    byMasking("tone 3400 Hz, -1 dBFS", Tone(3400.0, -1.0));
    byMasking("hum 50 Hz", Hum());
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
    double maskingDb;  // the noise-to-mask ratio (MaskingRatio.h)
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
    const double masking = NoiseToMaskRatioDb(samples, decoded);
    return {std::move(decoded), db(static_cast<double>(encoder.SquaredError())), masking};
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
        const fixtures::RunResult r = Run("gst-launch-1.0",
                                          {"-q",
                                           "peaq",
                                           "name=peaq",
                                           "advanced=true",
                                           "console-output=true",
                                           "filesrc",
                                           "location=" + reference.string(),
                                           "!",
                                           "wavparse",
                                           "!",
                                           "audioconvert",
                                           "!",
                                           "peaq.ref",
                                           "filesrc",
                                           "location=" + test.string(),
                                           "!",
                                           "wavparse",
                                           "!",
                                           "audioconvert",
                                           "!",
                                           "peaq.test"},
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

// GstPEAQ built into `dir` by `buildScript`, or, given, the plugin folder
// of one built before.
std::optional<Peaq> FindPeaq(const fs::path& dir, const PerceptualOptions& options)
{
    if (!options.peaqPlugins.empty()) {
        return Peaq{options.peaqPlugins.string()};
    }
    const fs::path out = dir / "gstpeaq";
    std::printf("Building GstPEAQ with %s ...\n", options.buildScript.c_str());
    std::fflush(stdout);
    if (Run("bash", {options.buildScript.string(), out.string()}).exitStatus != 0 ||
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

// One coding's figures over the seeds.
struct Figures {
    double meanOdg = 0.0, spread = 0.0;  // spread: max - min over the seeds
    double noiseLoudness = 0.0;  // PEAQ's RmsNoiseLoudAsymA, mean
    double meanMasking = 0.0, maskingSpread = 0.0;  // the noise-to-mask ratio, dB
    double snrDb = 0.0;  // of the first seed
    // The output variable farthest past its maximum over the seeds, as a
    // multiple of it (0: none past).
    std::size_t beyond = 0;
    double beyondValue = 0.0, beyondTimes = 0.0;
};

std::pair<double, double> MeanAndSpread(const std::vector<double>& values)
{
    double mean = 0.0;
    for (const double v : values) {
        mean += v / static_cast<double>(values.size());
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {mean, *high - *low};
}

Figures Summarise(const std::vector<Grade>& grades, const std::vector<double>& masking, const Coded& first)
{
    Figures f;
    std::vector<double> odg;
    for (const Grade& g : grades) {
        odg.push_back(g.odg);
        f.noiseLoudness += g.variables[1] / static_cast<double>(grades.size());
        for (std::size_t v = 0; v < kOutputVariables.size(); ++v) {
            const double times = g.variables[v] / kOutputVariables[v].maximum;
            if (times > 1.0 && times > f.beyondTimes) {
                f.beyond = v;
                f.beyondValue = g.variables[v];
                f.beyondTimes = times;
            }
        }
    }
    std::tie(f.meanOdg, f.spread) = MeanAndSpread(odg);
    std::tie(f.meanMasking, f.maskingSpread) = MeanAndSpread(masking);
    f.snrDb = first.snrDb;
    return f;
}

// What one judge says of shaped against flat: better or worse beyond the
// seeds' spread, level within it, or nothing (out of its range or not its
// material).
enum class Verdict { Better, Level, Worse, None };

Verdict Judge(double gain, double spread)
{
    return gain > spread ? Verdict::Better : gain < -spread ? Verdict::Worse : Verdict::Level;
}

// Both judges together: a material has regressed only when both say worse,
// or the one that judges it alone does.
const char* Together(Verdict peaq, Verdict masking)
{
    if (peaq == Verdict::None) {
        return masking == Verdict::Worse    ? "WORSE (masking alone)"
               : masking == Verdict::Better ? "better (masking alone)"
                                            : "level (masking alone)";
    }
    if (peaq == masking) {
        return peaq == Verdict::Worse ? "WORSE (both)" : peaq == Verdict::Better ? "better (both)" : "level (both)";
    }
    if (peaq == Verdict::Worse || masking == Verdict::Worse) {
        return peaq == Verdict::Worse ? "split: PEAQ worse, masking not" : "split: masking worse, PEAQ not";
    }
    return "better (one judge), level (other)";
}

double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

bool BenchmarkPerceptual(const fs::path& dir, const PerceptualOptions& options)
{
    std::printf("Flat and shaped noise by two judges, PEAQ advanced ODG and a noise-to-mask ratio (means of %d inputs "
                "dithered by +-1 LSB; spread = max - min)\n",
                kSeeds);
    const std::optional<Peaq> peaq = FindPeaq(dir, options);
    if (!peaq) {
        std::printf("  MISSED: GstPEAQ could not be built\n");
        return false;
    }
    const fs::path work = dir / "perceptual";
    fs::create_directories(work);
    bool ok = true;
    std::vector<std::string> unjudged;  // grades with an output variable past its range
    std::vector<std::string> regressed;
    std::array<std::vector<double>, 2> realMusicOdg, realMusicMasking;  // changes, by setting
    std::array<bool, 2> realMusicMaskingBetter = {true, true};
    const std::array<Setting, 2> settings = {
        {{"high", SearchEncoder::kHighPaths}, {"best", SearchEncoder::kBestPaths}}};
    std::printf(
        "| material | setting | ODG flat → shaped | change (spread) | noise loudness flat → shaped | "
        "NMR flat → shaped | change (spread) | verdict | SNR flat → shaped |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Material& m : Materials(work)) {
        if (!options.materials.empty() && m.name.find(options.materials) == std::string::npos) {
            continue;
        }
        for (std::size_t si = 0; si < settings.size(); ++si) {
            const Setting& s = settings[si];
            if (!options.setting.empty() && options.setting != s.name) {
                continue;
            }
            std::array<std::vector<Grade>, 2> grades;
            std::array<std::vector<double>, 2> masking;
            std::array<std::optional<Coded>, 2> first;
            std::vector<std::future<std::optional<Grade>>> pending;
            std::vector<std::size_t> of;
            for (int seed = 1; seed <= kSeeds; ++seed) {
                const Samples input = Dithered(m.samples, seed);
                const std::string tag = "s" + std::to_string(seed);
                const fs::path reference = At48k(work, tag + "-ref", input);
                for (std::size_t n = 0; n < 2; ++n) {
                    Coded coded = Code(input, s.paths, n == 0 ? NoiseShaping::Flat : NoiseShaping::Shaped);
                    masking[n].push_back(coded.maskingDb);
                    const fs::path test = At48k(work, tag + (n == 0 ? "-flat" : "-shaped"), coded.decoded);
                    if (!first[n]) {
                        first[n] = std::move(coded);
                    }
                    pending.push_back(std::async(std::launch::async,
                                                 [&peaq, reference, test] { return peaq->Compare(reference, test); }));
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
            const Figures flat = Summarise(grades[0], masking[0], *first[0]);
            const Figures shaped = Summarise(grades[1], masking[1], *first[1]);
            const double change = shaped.meanOdg - flat.meanOdg;
            const double noise = std::max(flat.spread, shaped.spread);
            const double maskingGain = flat.meanMasking - shaped.meanMasking;  // less noise past the mask is better
            const double maskingNoise = std::max(flat.maskingSpread, shaped.maskingSpread);
            const Figures& past = flat.beyondTimes >= shaped.beyondTimes ? flat : shaped;
            const bool inRange = past.beyondTimes == 0.0;
            const Verdict byPeaq = m.judges == Judges::MaskingOnly || !inRange ? Verdict::None : Judge(change, noise);
            const Verdict byMasking = Judge(maskingGain, maskingNoise);
            const char* verdict = Together(byPeaq, byMasking);
            std::printf("| %s | %s | %.2f → %.2f | %+.2f (%.2f)%s | %.2f → %.2f | %.1f → %.1f dB | %+.1f (%.1f) | %s | "
                        "%.1f → %.1f dB |\n",
                        m.name.c_str(), s.name, flat.meanOdg, shaped.meanOdg, change, noise,
                        m.judges == Judges::MaskingOnly ? ", not its material"
                        : !inRange                      ? ", out of range"
                                                        : "",
                        flat.noiseLoudness, shaped.noiseLoudness, flat.meanMasking, shaped.meanMasking, -maskingGain,
                        maskingNoise, verdict, flat.snrDb, shaped.snrDb);
            std::fflush(stdout);
            if (!inRange && m.judges == Judges::Both) {
                const OutputVariable& v = kOutputVariables[past.beyond];
                unjudged.push_back(m.name + " (" + s.name + "): " + v.name + " " + Fixed(past.beyondValue, 1) + " (" +
                                   (&past == &flat ? "flat" : "shaped") + "), past the network's " +
                                   Fixed(v.maximum, 1));
            }
            const bool worse = byMasking == Verdict::Worse && (byPeaq == Verdict::None || byPeaq == Verdict::Worse);
            if (worse) {
                regressed.push_back(m.name + " (" + s.name + ")");
            }
            if (m.realMusic) {
                realMusicOdg[si].push_back(change);
                realMusicMasking[si].push_back(-maskingGain);
                realMusicMaskingBetter[si] = realMusicMaskingBetter[si] && maskingGain > 0.0;
            }
            ok &= !worse;
            ok &= !m.steadyMusic || change >= 1.0;
            ok &= !m.speech || shaped.snrDb >= flat.snrDb - 1.0;
        }
    }
    for (const std::string& line : unjudged) {
        std::printf("PEAQ outside its range (the masking ratio judges alone): %s\n", line.c_str());
    }
    for (std::size_t si = 0; si < settings.size(); ++si) {
        if (!realMusicOdg[si].empty()) {
            const double median = Median(realMusicOdg[si]);
            std::printf(
                "Recorded music at %s: median ODG change %+.2f (goal at least +0.35), median NMR change %+.1f dB, "
                "%s\n",
                settings[si].name, median, Median(realMusicMasking[si]),
                realMusicMaskingBetter[si] ? "less noise past the mask on every piece"
                                           : "NOT better on every piece by the masking ratio");
            ok &= median >= 0.35 && realMusicMaskingBetter[si];
        }
    }
    for (const std::string& name : regressed) {
        std::printf("Regressed: %s\n", name.c_str());
    }
    std::printf(
        "Goals (no material worse by both judges, or by the masking ratio where it judges alone; +1.0 on steady "
        "music; recorded music's median at least +0.35 and better by the masking ratio; speech's SNR within 1 dB): "
        "%s\n",
        ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace tonvelk::bench

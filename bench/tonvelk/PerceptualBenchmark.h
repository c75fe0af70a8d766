#pragma once

#include <filesystem>
#include <string>

namespace tonvelk::bench {

struct PerceptualOptions {
    std::filesystem::path buildScript;  // builds GstPEAQ
    std::filesystem::path peaqPlugins;  // or: the plugin folder of a GstPEAQ built before
    std::string materials;  // only the materials whose name holds this (all when empty)
    std::string setting;  // only this setting, "high" or "best" (both when empty)
};

// Flat against shaped noise, at the default and the best setting, on a set of
// materials (recorded voices and music from Debian's packages when they are
// installed, voices of espeak-ng when it is, music-like syntheses, effects,
// sustained vowels, steady noise, silence with clicks, gated tones, pure
// tones and hum), by two judges: the PEAQ advanced objective difference
// grade (ITU-R BS.1387, by GstPEAQ, which the build script builds into `dir`
// first) with its noise loudness, and a noise-to-mask ratio of our own
// (MaskingRatio.h); each over inputs dithered by +-1 LSB with different seeds,
// whose spread is the measure's own noise. A material is worse only when
// both judges say so beyond that spread; the masking ratio judges alone
// where PEAQ's model output variables lie past the range its network was
// fitted to, and on tones and hum. Goals: no material worse, at least +1.0
// on steady music, recorded music's median grade at least +0.35 and less
// noise past the mask on every piece, speech's SNR within 1 dB of flat.
// Returns whether they are met; false too when GstPEAQ cannot be built.
bool BenchmarkPerceptual(const std::filesystem::path& dir, const PerceptualOptions& options);

}  // namespace tonvelk::bench

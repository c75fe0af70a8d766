#pragma once

#include <filesystem>

namespace tonvelk::bench {

// Flat against shaped noise, at the default and the best setting, on a set of
// materials made here (voices of espeak-ng when it is installed, music-like
// syntheses, effects, sustained vowels, steady noise, silence with clicks):
// the PEAQ advanced objective difference grade (ITU-R BS.1387, by GstPEAQ,
// which `buildScript` builds into `dir` first), its spread over inputs
// dithered by +-1 LSB with different seeds (the measure's own noise), and
// the plain and the weighted SNR. Materials on which one of PEAQ's model
// output variables lies past the range its network was fitted to are named
// and not judged. Goals: shaped at or above flat on every other material
// beyond that spread, at least +1.0 on steady music, and speech's SNR
// within 1 dB of flat. Returns whether they are met; false too when
// GstPEAQ cannot be built.
bool BenchmarkPerceptual(const std::filesystem::path& dir, const std::filesystem::path& buildScript);

}  // namespace tonvelk::bench

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tonvelk {

// How the search weighs its coding noise.
enum class NoiseShaping {
    Flat,    // every error as it is: the least squared error
    Shaped,  // the error through a weighting that follows the signal's spectrum
};

// Shaped noise: the search minimises the error e filtered by a weighting
// W(z) = A(z/g1) / A(z/g2), with A(z) = 1 - sum a_k z^-k a 10th-order linear
// prediction of the input. W is small where the signal's spectrum is strong
// and large where it is weak, so the codes that score best leave their noise
// under the signal, where it is masked, instead of as a flat hiss over the
// quiet parts of the spectrum: the same weighting speech coders have used for
// decades. It costs some plain signal-to-noise ratio, most on steady music,
// and sounds better.
//
// The sound is analysed in frames of kFrameSamples (20 ms). Each frame gets
// one of two weightings by how steady the spectrum has been: a steady one
// (notes held, a drone, a hum) the strong FIR A(z/0.9), which moves the noise
// far under the signal; a changing one (speech, onsets, effects) the mild
// A(z/0.8) / A(z/0.6). How steady is a smoothed spectral flux (the mean change
// of 18 band levels from frame to frame), in which quiet frames count as
// changing: without that the first syllable after a pause would come with the
// strong weighting, which does not suit speech. A frame whose energy lies
// nearly all within 2 ms (a click, a short burst) is not weighted at all:
// the noise the search leaves after the burst lies where the burst is over
// and masks nothing, and a weighting that followed the burst's spectrum
// would keep it ringing at the burst's frequencies.
inline constexpr std::size_t kFrameSamples = 160;

// A frame's weighting as the search applies it: the first taps of W's impulse
// response (response[0] = 1), which the error of every sample of the frame is
// filtered by.
inline constexpr std::size_t kWeightingTaps = 16;
struct WeightingFilter {
    std::array<float, kWeightingTaps + 1> response{1.0f};
    // The weighting's gain on white noise, sqrt(sum of response² + the plain
    // share, kPlainShare): the weighted noise divided by it is as loud as the
    // noise, were it flat.
    double whiteGain = 1.0;
    bool strong = false;  // the steady-spectrum weighting
};

// The frame analysis: fed each frame's samples in order, with what lies
// around them, gives each frame's filter.
class FrameAnalysis {
public:
    // The analysis of a frame reaches this many samples before its first and
    // after its last: a window of kWindow samples in all.
    static constexpr std::size_t kBefore = 48;
    static constexpr std::size_t kAfter = 48;
    static constexpr std::size_t kWindow = kBefore + kFrameSamples + kAfter;

    // `window`: the kWindow samples from kBefore before the frame's first,
    // samples outside the sound being 0. Frames come one after another.
    WeightingFilter Next(std::span<const std::int16_t, kWindow> window);

private:
    std::array<double, 18> bandLevels_{};
    double steadiness_ = 0.0;  // the smoothed flux, in dB
    std::size_t frames_ = 0;
};

}  // namespace tonvelk

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tonvelk {

// How the search weighs its coding noise.
enum class NoiseShaping {
    Flat,  // every error as it is: the least squared error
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
// strong weighting, which does not suit speech.
//
// Some frames are not weighted at all:
// - a frame whose energy lies nearly all within 2 ms (a click, a short
//   burst): the noise the search leaves after the burst lies where the
//   burst is over and masks nothing, and a weighting that followed the
//   burst's spectrum would keep it ringing at the burst's frequencies;
// - a loud changing frame, within 6 dB of the loudest frame lately and its
//   spectrum changing fast (a flux of 3 dB or more): in speech the noise of
//   the loudest syllables is what is heard, and shaped there it sounded
//   worse than flat; quieter and steadier frames keep their weighting;
// - a frame that is nearly one pure tone (95 % of its energy in one line)
//   above 1.5 kHz: the weighting is lowest at the tone's own frequency, so
//   the search would let the tone itself shrink (a loss of level is not
//   masked noise) where the 4-bit steps follow it least easily.
// And a frame is weighted only from its first sound on, when silence comes
// before it (an onset), and up to its last, when silence follows (an
// offset): the silence around a note is coded as flat noise codes it.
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
    // The samples of the frame it weighs, [begin, end): from an onset out of
    // silence, up to an offset into silence; the rest of the frame is not
    // weighted (Unweighted()).
    std::uint16_t begin = 0;
    std::uint16_t end = kFrameSamples;
};

// The filter that weighs nothing: the error as it is, with the plain share.
const WeightingFilter& Unweighted();

// The filter that weighs sample `offset` (0 to kFrameSamples - 1) of the
// frame whose filter is `frame`.
inline const WeightingFilter& FilterAt(const WeightingFilter& frame, std::size_t offset)
{
    return offset >= frame.begin && offset < frame.end ? frame : Unweighted();
}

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
    double loudestDb_ = -100.0;  // the loudest frame's energy lately, falling slowly
    std::size_t frames_ = 0;
};

}  // namespace tonvelk

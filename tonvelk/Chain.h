#pragma once

#include "Adpcm.h"

namespace tonvelk {

class EncodingStage;
class SoundFileReader;
class WavReader;

// The rate the device plays.
constexpr double kOutputRate = kAdpcmSampleRate;

// 16-bit mono 8000 Hz PCM straight from our WAV reader to the encoder: no
// stage between them, so the output is exactly what the samples encode to.
void ConvertExact(WavReader& reader, EncodingStage& encoder);

// Everything else: reader -> mono mix -> 8000 Hz -> 16-bit -> encoder. A
// stage with nothing to do is left out: mono input skips the mix, 8000 Hz
// input the resampler.
void ConvertAny(SoundFileReader& reader, EncodingStage& encoder);

}  // namespace tonvelk

#pragma once

#include "codec/NoiseWeighting.h"
#include "stages/EncodingStage.h"

#include <memory>

namespace tonvelk {

// The encoders the converter can end its chain with: all write the device's
// 4-bit ADPCM, and differ in how they choose the codes.
enum class EncoderKind {
    Fast,  // the nearest code for each sample (AdpcmEncoder)
    High,  // a search for the codes that sound closest (SearchEncoder, kHighPaths)
    Best,  // the same search, wider (SearchEncoder, kBestPaths)
};

// The one place an encoder is picked. The nearest code is never shaped.
std::unique_ptr<EncodingStage> MakeEncodingStage(EncoderKind kind, NoiseShaping noise, ByteWriter write);

}  // namespace tonvelk

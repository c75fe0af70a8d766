#pragma once

#include <functional>
#include <string>

namespace tonvelk {

using WarningSink = std::function<void(const std::string&)>;

// Encodes the 16-bit mono 8000 Hz WAV file `input` into headerless 4-bit ADPCM
// at `output`. Throws ConversionError; `output` is then neither created nor
// changed. Problems the conversion works around go to `warn`.
void EncodeWavFile(const std::string& input, const std::string& output, const WarningSink& warn);

// Decodes the 4-bit ADPCM file `input` into a 16-bit mono 8000 Hz WAV file at
// `output`, with the same guarantees.
void DecodeAdpcmFile(const std::string& input, const std::string& output);

}  // namespace tonvelk

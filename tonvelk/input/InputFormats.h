#pragma once

#include <string>
#include <vector>

namespace tonvelk {

// The file formats this build's libsndfile reads, as it names them ("AIFF
// (Apple/SGI)", "FLAC (Free Lossless Audio Codec)", ...). Headerless raw
// data is left out: without a header nothing tells what it holds.
std::vector<std::string> ReadableFormats();

}  // namespace tonvelk

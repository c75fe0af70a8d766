/*
 * Mixes interleaved frames to mono by summing each frame's channels and scaling by 1 / channels,
 * with a separate loop for stereo.
 */
#include "stages/MonoMix.h"

#include <cassert>

namespace tonvelk {

void MixToMono(std::span<const float> frames, std::size_t channels, std::span<float> mono)
{
    // channels must not be 0. An incomplete last frame is dropped: 7 values in stereo give 3
    // samples.
    const std::size_t count = frames.size() / channels;
    assert(mono.size() >= count);
    const float scale = 1.0f / static_cast<float>(channels);
    if (channels == 2) {
        // The common case, kept free of the inner loop.
        for (std::size_t i = 0; i < count; ++i) {
            mono[i] = (frames[2 * i] + frames[2 * i + 1]) * scale;
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += frames[i * channels + c];
        }
        mono[i] = sum * scale;
    }
}

}  // namespace tonvelk

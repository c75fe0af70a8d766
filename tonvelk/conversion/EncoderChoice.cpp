/*
 * Maps an encoder kind to a stage that passes its output to `write`; the two search kinds share
 * one class and differ only in their number of paths.
 */
#include "conversion/EncoderChoice.h"

#include "codec/Adpcm.h"
#include "codec/SearchEncoder.h"

#include <stdexcept>

namespace tonvelk {

std::unique_ptr<EncodingStage> MakeEncodingStage(EncoderKind kind, NoiseShaping noise, ByteWriter write)
{
    switch (kind) {
    case EncoderKind::Fast:
        return std::make_unique<EncodingStageFor<AdpcmEncoder>>(std::move(write));
    case EncoderKind::High:
        return std::make_unique<EncodingStageFor<SearchEncoder>>(std::move(write),
                                                                 SearchEncoder(SearchEncoder::kHighPaths, noise));
    case EncoderKind::Best:
        return std::make_unique<EncodingStageFor<SearchEncoder>>(std::move(write),
                                                                 SearchEncoder(SearchEncoder::kBestPaths, noise));
    }
    // Reached only by a value outside the enumerators above, since each case returns.
    throw std::logic_error("unknown encoder");
}

}  // namespace tonvelk

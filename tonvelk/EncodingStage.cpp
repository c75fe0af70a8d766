/*
 * Picks the encoder at run time and returns it behind the EncodingStage interface; an unhandled
 * kind throws std::logic_error.
 */
#include "EncodingStage.h"

#include "Adpcm.h"

#include <stdexcept>

namespace tonvelk {

std::unique_ptr<EncodingStage> MakeEncodingStage(EncoderKind kind, ByteWriter write)
{
    switch (kind) {
    case EncoderKind::Adpcm:
        return std::make_unique<EncodingStageFor<AdpcmEncoder>>(std::move(write));
    }
    throw std::logic_error("unknown encoder");
}

}  // namespace tonvelk

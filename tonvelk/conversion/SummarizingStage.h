#pragma once

#include "conversion/ConversionSummary.h"
#include "stages/EncodingStage.h"

#include <cstdint>
#include <span>

namespace tonvelk {

// Sits in front of the encoder and adds up what --report needs: the samples
// and their energy on the way in, the encoder's squared error at the end.
class SummarizingStage final : public EncodingStage {
public:
    SummarizingStage(EncodingStage& encoder, ConversionSummary& summary) : encoder_(encoder), summary_(summary) { }

    void Write(std::span<const std::int16_t> samples) override;
    void Finish() override;
    std::uint64_t SquaredError() const override { return encoder_.SquaredError(); }
    std::optional<double> WeightedNoise() const override { return encoder_.WeightedNoise(); }

private:
    EncodingStage& encoder_;
    ConversionSummary& summary_;
};

}  // namespace tonvelk

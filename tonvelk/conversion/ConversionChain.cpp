#include "conversion/ConversionChain.h"

#include "common/SoundLevels.h"
#include "stages/Blocks.h"
#include "common/FromPcm16.h"
#include "stages/Level.h"
#include "stages/Limiter.h"
#include "stages/MonoMix.h"
#include "stages/Resampler.h"
#include "stages/ToPcm16.h"
#include "stages/Trim.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace tonvelk {
namespace {

// Where the 8000 Hz mono signal goes: the exact input's 16-bit samples as
// read (which the sink may change in place), every other input's floats.
class SignalSink {
public:
    virtual ~SignalSink() = default;
    virtual void Take(std::span<std::int16_t> samples) = 0;
    virtual void Take(std::span<const float> samples) = 0;
};

// A running FNV-1a hash of the signal, a sample at a time: cheap, and any
// change of a sample changes it.
class SignalHash {
public:
    void Add(std::span<const std::int16_t> samples)
    {
        for (const std::int16_t s : samples) {
            Mix(static_cast<std::uint16_t>(s));
        }
        print_.samples += samples.size();
    }
    void Add(std::span<const float> samples)
    {
        for (const float s : samples) {
            Mix(std::bit_cast<std::uint32_t>(s));
        }
        print_.samples += samples.size();
    }
    SignalPrint Print() const { return print_; }

private:
    void Mix(std::uint32_t value) { print_.hash = (print_.hash ^ value) * 0x100000001b3ULL; }

    SignalPrint print_{0, 0xcbf29ce484222325ULL};
};

// Tells `progress` how far `input` has got, at most once a block: by the
// samples against the length the file states, or else by its bytes.
void Tell(const ReadProgress& progress, const AudioInput& input)
{
    if (!progress) {
        return;
    }
    const std::optional<std::uint64_t> stated = input.StatedFrames();
    double share = 0.0;
    if (stated && *stated != 0) {
        share = static_cast<double>(input.FramesRead()) / static_cast<double>(*stated);
    } else if (input.Size() != 0) {
        share = static_cast<double>(input.BytesRead()) / static_cast<double>(input.Size());
    }
    progress(std::clamp(share, 0.0, 1.0));
}

// The chain's front, the same for every sink: reads `input` to its end as
// 8000 Hz mono, in pieces of at most a block, into `sink` and `hash`.
// input -> [to float -> mono mix -> 8000 Hz].
void Read8000HzMono(AudioInput& input, SignalSink& sink, SignalHash* hash, const ReadProgress& progress)
{
    if (ExactSamples* const exact = input.Exact()) {
        // Heap blocks, allocated once: their size is fixed, not taken from the file.
        std::vector<std::int16_t> samples(kBlockSamples);
        while (const std::size_t count = exact->ReadPcm16(samples)) {
            const std::span<std::int16_t> block = std::span(samples).first(count);
            if (hash) {
                hash->Add(block);
            }
            sink.Take(block);
            Tell(progress, input);
        }
        return;
    }
    const auto take = [&](std::span<const float> samples) {
        if (hash) {
            hash->Add(samples);
        }
        sink.Take(samples);
    };
    const std::size_t channels = input.Channels();
    // Whole frames per block, at least one whatever the channel count.
    const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
    std::vector<float> frames(blockFrames * channels);
    std::vector<float> mono(channels > 1 ? blockFrames : 0);
    std::optional<Resampler> resampler;
    if (input.Rate() != kDeviceRate) {
        resampler.emplace(input.Rate(), kDeviceRate);
    }
    while (const std::size_t count = input.ReadFrames(frames)) {
        std::span<const float> block = std::span(frames).first(count * channels);
        if (channels > 1) {
            MixToMono(block, channels, mono);
            block = std::span(mono).first(count);
        }
        if (resampler) {
            resampler->Process(block, take);
        } else {
            take(block);
        }
        Tell(progress, input);
    }
    if (resampler) {
        resampler->Drain(take);
    }
}

// The chain's end towards the encoder: level -> [limiter] -> 16-bit -> trim
// -> encoder.
class ToEncoder final : public SignalSink {
public:
    ToEncoder(const Shaping& shaping, EncodingStage& encoder) : encoder_(encoder)
    {
        if (shaping.level != 1.0f) {
            level_.emplace(shaping.level);
        }
        if (shaping.limit) {
            limiter_.emplace(*shaping.limit);
        }
        if (shaping.keep) {
            const float edges = shaping.quietEdges && shaping.level > 1.0f ? 1.0f / shaping.level : 1.0f;
            trim_.emplace(TrimShape{*shaping.keep, shaping.sound.value_or(*shaping.keep),
                                    shaping.firstRead ? shaping.firstRead->samples : shaping.keep->end, edges});
        }
    }

    void Take(std::span<std::int16_t> samples) override
    {
        if (limiter_) {
            // The limiter works in float, as it does for every other input.
            FromPcm16(samples, floats_);
            Take(std::span<const float>(floats_).first(samples.size()));
            return;
        }
        if (level_) {
            level_->Apply(samples);
        }
        Write(samples);
    }

    void Take(std::span<const float> samples) override
    {
        if (level_) {
            samples = level_->Apply(samples);
        }
        if (limiter_) {
            samples = limiter_->Process(samples);
        }
        Round(samples);
    }

    // Passes on what the limiter still holds back.
    void Finish()
    {
        if (limiter_) {
            Round(limiter_->Drain());
        }
    }

private:
    void Round(std::span<const float> samples)
    {
        ToPcm16(samples, pcm_);
        Write(std::span(pcm_).first(samples.size()));
    }

    void Write(std::span<std::int16_t> samples) { encoder_.Write(trim_ ? trim_->Keep(samples) : samples); }

    EncodingStage& encoder_;
    std::optional<Level> level_;
    std::optional<Limiter> limiter_;
    std::optional<Trim> trim_;
    std::vector<float> floats_ = std::vector<float>(kBlockSamples);
    // Every piece that reaches ToPcm16 is at most a block long.
    std::vector<std::int16_t> pcm_ = std::vector<std::int16_t>(kBlockSamples);
};

// The measuring pass's end.
class ToScan final : public SignalSink {
public:
    explicit ToScan(SignalScan& scan) : scan_(scan) { }
    void Take(std::span<std::int16_t> samples) override { scan_.Add(std::span<const std::int16_t>(samples)); }
    void Take(std::span<const float> samples) override { scan_.Add(samples); }

private:
    SignalScan& scan_;
};

}  // namespace

void ConvertInto(AudioInput& input, const Shaping& shaping, EncodingStage& encoder, const ReadProgress& progress)
{
    ToEncoder end(shaping, encoder);
    // Only a conversion that follows a measuring pass has a print to compare.
    std::optional<SignalHash> hash;
    if (shaping.firstRead) {
        hash.emplace();
    }
    Read8000HzMono(input, end, hash ? &*hash : nullptr, progress);
    if (hash && hash->Print() != *shaping.firstRead) {
        throw ConversionError(ExitStatus::InputUnreadable, "changed while it was read");
    }
    end.Finish();
    encoder.Finish();
}

SignalPrint Measure(AudioInput& input, SignalScan& scan, const ReadProgress& progress)
{
    ToScan end(scan);
    SignalHash hash;
    Read8000HzMono(input, end, &hash, progress);
    return hash.Print();
}

}  // namespace tonvelk

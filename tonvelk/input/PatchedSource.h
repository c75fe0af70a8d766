#pragma once

#include "input/ByteSource.h"

#include <vector>

namespace tonvelk {

// Another ByteSource with the bytes from `at` on read as `patch`: how a
// WAV or RF64 header's data size that a stream left unknown reaches
// libsndfile as the size the data has, which it would otherwise take as 0
// samples or refuse.
class PatchedSource final : public ByteSource {
public:
    PatchedSource(ByteSource& source, std::uint64_t at, std::vector<std::uint8_t> patch)
        : source_(source), at_(at), patch_(std::move(patch))
    {
    }

    std::size_t Read(std::span<std::uint8_t> into) override
    {
        const std::uint64_t start = source_.Position();
        const std::size_t got = source_.Read(into);
        for (std::size_t i = 0; i < patch_.size(); ++i) {
            if (at_ + i >= start && at_ + i < start + got) {
                into[static_cast<std::size_t>(at_ + i - start)] = patch_[i];
            }
        }
        return got;
    }
    void Skip(std::uint64_t count) override { source_.Skip(count); }
    void Seek(std::uint64_t offset) override { source_.Seek(offset); }
    std::uint64_t Position() const override { return source_.Position(); }
    std::uint64_t Size() const override { return source_.Size(); }
    bool FromStream() const override { return source_.FromStream(); }

private:
    ByteSource& source_;
    std::uint64_t at_;
    std::vector<std::uint8_t> patch_;
};

}  // namespace tonvelk

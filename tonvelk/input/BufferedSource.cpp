/*
 * Serves reads from one window of the source, refilled when the reader's position leaves it. That
 * position and the source's own are tracked apart, and the source is moved only when they differ.
 * Nothing else may move the source meanwhile, or the tracked position goes stale.
 */
#include "input/BufferedSource.h"

#include <algorithm>
#include <cstring>

namespace tonvelk {
namespace {

constexpr std::size_t kBufferSize = 128 * 1024;

}  // namespace

BufferedSource::BufferedSource(ByteSource& source)
    : source_(source), buffer_(kBufferSize), position_(source.Position()), sourcePosition_(position_)
{
}

void BufferedSource::Seek(std::uint64_t offset)
{
    // The buffer stays, so going back inside it costs no source call.
    position_ = std::min(offset, Size());
}

bool BufferedSource::Fill()
{
    if (sourcePosition_ != position_) {
        source_.Seek(position_);
    }
    bufferStart_ = position_;
    bufferLength_ = source_.Read(buffer_);
    sourcePosition_ = position_ + bufferLength_;
    return bufferLength_ != 0;
}

std::size_t BufferedSource::Read(std::span<std::uint8_t> into)
{
    std::size_t filled = 0;
    while (filled < into.size()) {
        const bool buffered = position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_;
        // With 10 KiB buffered, a 300 KiB request copies those first, then reads 290 KiB directly.
        if (!buffered && into.size() - filled >= buffer_.size()) {
            // A request as large as the buffer goes straight to the source:
            // copying it through the buffer would gain nothing.
            if (sourcePosition_ != position_) {
                source_.Seek(position_);
            }
            const std::size_t got = source_.Read(into.subspan(filled));
            filled += got;
            position_ += got;
            sourcePosition_ = position_;
            // The source comes up short only at its end, so looping again would gain nothing.
            break;
        }
        if (!buffered && !Fill()) {
            break;
        }
        const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
        const std::size_t count = std::min(into.size() - filled, bufferLength_ - offset);
        std::memcpy(into.data() + filled, buffer_.data() + offset, count);
        filled += count;
        position_ += count;
    }
    return filled;
}

}  // namespace tonvelk

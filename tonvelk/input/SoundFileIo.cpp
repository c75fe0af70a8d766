/*
 * Adapts a SoundFileIo to the five callbacks libsndfile calls, which get it back as their user
 * pointer. Those that touch the source run inside Guarded, which turns an exception into -1 and
 * stores it in the object, to be rethrown after libsndfile returns.
 */
#include "input/SoundFileIo.h"

namespace tonvelk {
namespace {

SoundFileIo& IoOf(void* user)
{
    return *static_cast<SoundFileIo*>(user);
}

// Runs `action`, keeping an exception for ThrowIfFailed and telling
// libsndfile the call failed.
template <class Action> sf_count_t Guarded(void* user, Action action) noexcept
{
    try {
        return action(IoOf(user));
    } catch (...) {
        // libsndfile may go on calling after a failure, and a later exception would hide the one
        // that caused it.
        if (!IoOf(user).error) {
            IoOf(user).error = std::current_exception();
        }
        return -1;
    }
}

sf_count_t Length(void* user)
{
    return Guarded(user, [](SoundFileIo& io) { return static_cast<sf_count_t>(io.source.Size()); });
}

sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
{
    return Guarded(user, [&](SoundFileIo& io) -> sf_count_t {
        const auto size = static_cast<sf_count_t>(io.source.Size());
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_END ? size
                                                     : static_cast<sf_count_t>(io.source.Position());
        // Beyond either end is refused rather than clamped, so libsndfile sees
        // that the seek failed.
        if (offset > size || offset < -size || base + offset < 0 || base + offset > size) {
            // The offset is checked against the size first, so base + offset cannot overflow. With
            // size 100 and position 90, SEEK_CUR by 20 gives 110: -1 is returned and the position
            // stays at 90.
            return -1;
        }
        io.source.Seek(static_cast<std::uint64_t>(base + offset));
        return base + offset;
    });
}

sf_count_t ReadInto(void* into, sf_count_t count, void* user)
{
    return Guarded(user, [&](SoundFileIo& io) {
        return static_cast<sf_count_t>(
            io.source.Read(std::span(static_cast<std::uint8_t*>(into), static_cast<std::size_t>(count))));
    });
}

sf_count_t WriteNothing(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* user)
{
    return Guarded(user, [](SoundFileIo& io) { return static_cast<sf_count_t>(io.source.Position()); });
}

}  // namespace

SF_VIRTUAL_IO& SoundFileCallbacks()
{
    static SF_VIRTUAL_IO callbacks = {Length, SeekTo, ReadInto, WriteNothing, Tell};
    return callbacks;
}

}  // namespace tonvelk

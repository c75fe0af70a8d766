/*
 * Points descriptor 2 at the null device while at least one LibraryMessagesSilenced lives, and
 * gives the program a stream on a duplicate of the real standard error. SilenceLibraryMessages
 * sets up both descriptors; from then on the other functions take gDevNull at 0 or above as the
 * sign that silencing is on.
 */
#include "input/LibraryMessages.h"

#include "system/Files.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>

namespace tonvelk {
namespace {

// Writes straight into a descriptor, unbuffered, as std::cerr does.
class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { }

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        std::streamsize done = 0;
        // One write may take only part of the text, so the rest is offered again; returning a
        // short count tells the stream it failed.
        while (done < count) {
            const std::ptrdiff_t written = WriteSome(fd_, std::span(reinterpret_cast<const std::uint8_t*>(text + done),
                                                                    static_cast<std::size_t>(count - done)));
            if (written <= 0) {
                break;
            }
            done += written;
        }
        return done;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }

private:
    int fd_;
};

constexpr int kStandardError = 2;

// Standard error and /dev/null, when the libraries' own messages are to be
// silenced; -1 otherwise.
int gStandardError = -1;
int gDevNull = -1;

std::mutex gMutex;
int gSilencers = 0;  // how many LibraryMessagesSilenced live, under gMutex

}  // namespace

void SilenceLibraryMessages()
{
    gStandardError = DuplicateDescriptor(kStandardError);
    gDevNull = OpenNullDevice();
    if (gStandardError < 0 || gDevNull < 0) {
        gDevNull = -1;  // messages stay on standard error, no harm done
    }
}

std::ostream& ProgramMessages()
{
    if (gDevNull < 0) {
        return std::cerr;
    }
    // Built on the first call that gets this far, so the buffer takes the duplicate, not the
    // initial -1.
    static DescriptorBuffer buffer(gStandardError);
    static std::ostream stream(&buffer);
    return stream;
}

LibraryMessagesSilenced::LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        const std::lock_guard lock(gMutex);
        // The lock covers the redirect too, so count and descriptor agree. With two overlapping,
        // the count runs 0, 1, 2, 1, 0: the first step redirects, the last restores.
        if (gSilencers++ == 0) {
            RedirectDescriptor(gDevNull, kStandardError);
        }
    }
}

LibraryMessagesSilenced::~LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        const std::lock_guard lock(gMutex);
        if (--gSilencers == 0) {
            RedirectDescriptor(gStandardError, kStandardError);
        }
    }
}

}  // namespace tonvelk

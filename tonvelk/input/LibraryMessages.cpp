#include "input/LibraryMessages.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <unistd.h>

namespace tonvelk {
namespace {

// Writes straight into a descriptor, unbuffered, as std::cerr does.
class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        std::streamsize done = 0;
        while (done < count) {
            const ssize_t written = ::write(fd_, text + done, static_cast<std::size_t>(count - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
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

// Standard error and /dev/null, when the libraries' own messages are to be
// silenced; -1 otherwise.
int gStandardError = -1;
int gDevNull = -1;

std::mutex gMutex;
int gSilencers = 0;  // how many LibraryMessagesSilenced live, under gMutex

}  // namespace

void SilenceLibraryMessages()
{
    gStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    gDevNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (gStandardError < 0 || gDevNull < 0) {
        gDevNull = -1;  // messages stay on standard error, no harm done
    }
}

std::ostream& ProgramMessages()
{
    if (gDevNull < 0) {
        return std::cerr;
    }
    static DescriptorBuffer buffer(gStandardError);
    static std::ostream stream(&buffer);
    return stream;
}

LibraryMessagesSilenced::LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        const std::lock_guard lock(gMutex);
        if (gSilencers++ == 0) {
            ::dup2(gDevNull, STDERR_FILENO);
        }
    }
}

LibraryMessagesSilenced::~LibraryMessagesSilenced()
{
    if (gDevNull >= 0) {
        const std::lock_guard lock(gMutex);
        if (--gSilencers == 0) {
            ::dup2(gStandardError, STDERR_FILENO);
        }
    }
}

}  // namespace tonvelk

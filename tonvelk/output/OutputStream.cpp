/*
 * Sends output bytes straight to a descriptor, either borrowed from the caller or opened here by
 * path; owned_ decides whether Commit() and the destructor close it.
 */
#include "output/OutputStream.h"

#include "common/ConversionError.h"
#include "system/Files.h"

#include <cerrno>

namespace tonvelk {

OutputStream::OutputStream(int fd, std::string name) : fd_(fd), name_(std::move(name))
{
    if (!FactsOf(fd_, target_)) {
        ThrowOutputSystemError(name_, errno);
    }
}

OutputStream::OutputStream(const std::string& path, FileKind expected) : owned_(true), name_(path)
{
    fd_ = OpenStreamForWriting(path, expected);
    if (fd_ < 0) {
        ThrowOutputSystemError(name_, errno);
    }
    // Swapped for a plain file between the look and the open: writing into
    // it would bypass the complete-or-not-there rule.
    if (!FactsOf(fd_, target_) || !target_.IsStream()) {
        // A constructor that throws gets no destructor call, so the descriptor has to be closed
        // here.
        CloseDescriptor(fd_);
        fd_ = -1;
        throw ConversionError(ExitStatus::OutputFailed, "cannot write " + name_ + ": it changed while being opened");
    }
}

OutputStream::~OutputStream()
{
    if (owned_ && fd_ >= 0) {
        CloseDescriptor(fd_);
    }
}

void OutputStream::Write(std::span<const std::uint8_t> bytes)
{
    WriteAll(fd_, bytes, name_);
}

void OutputStream::Commit()
{
    if (owned_) {
        const int fd = fd_;
        // Cleared before the close: if that fails and throws, the destructor must not close the
        // same number again.
        fd_ = -1;
        if (CloseDescriptor(fd) != 0) {
            ThrowOutputSystemError(name_, errno);
        }
    }
}

}  // namespace tonvelk

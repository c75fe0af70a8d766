/*
 * Pipes whose test-side end is held back, to see how a reader or writer at the other end copes. A
 * thread feeds the input pipe and keeps it open for a while after the last byte, so its reader has
 * everything but no end of file. The output pipe is left undrained until released, so a writer
 * stalls once it is full; a thread then collects what arrives.
 */
#include "HeldPipes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <stdexcept>
#include <unistd.h>

namespace tonvelk::fixtures {
namespace {

void MakePipe(int (&fds)[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
}

void Close(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

HeldInput::HeldInput(std::string bytes, std::chrono::milliseconds hold)
{
    MakePipe(fds_);
    // The smallest pipe: once all is written, the reader has taken all but
    // this much, so it is at work.
    ::fcntl(fds_[1], F_SETPIPE_SZ, 4096);
    if (bytes.size() <= 4096) {
        throw std::logic_error("a held input must be larger than the pipe");
    }
    writer_ = std::thread([this, bytes = std::move(bytes), hold] {
        // A reader that ended early makes the write fail, rather than the
        // test end by SIGPIPE; the signal is taken back here.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        bool written = true;
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t wrote = ::write(fds_[1], bytes.data() + at, bytes.size() - at);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                // A zero timeout polls: a write that failed without raising SIGPIPE must not wait
                // here.
                const timespec now{};
                ::sigtimedwait(&pipeSignal, nullptr, &now);
                written = false;
                break;
            }
            at += static_cast<std::size_t>(wrote);
        }
        if (written) {
            std::this_thread::sleep_for(hold);
        }
        Close(fds_[1]);
    });
}

HeldInput::~HeldInput()
{
    // Closed before the join, since a writer blocked on a full pipe wakes only when no read end is
    // left.
    CloseReadEnd();
    writer_.join();
}

void HeldInput::CloseReadEnd()
{
    Close(fds_[0]);
}

HeldOutput::HeldOutput()
{
    MakePipe(fds_);
    ::fcntl(fds_[1], F_SETPIPE_SZ, 65536);
}

HeldOutput::~HeldOutput()
{
    Read();
    Close(fds_[0]);
}

void HeldOutput::CloseWriteEnd()
{
    Close(fds_[1]);
}

void HeldOutput::Release(std::size_t piece, std::chrono::milliseconds pause)
{
    if (released_) {
        return;
    }
    released_ = true;
    // While this write end stays open, read() never returns 0 and the thread would not finish.
    CloseWriteEnd();
    reader_ = std::thread([this, piece, pause] {
        // Bounds each read: 65536 bytes in pieces of 4096 with a 10 ms pause take at least 160 ms.
        std::string buffer(piece, '\0');
        for (ssize_t got; (got = ::read(fds_[0], buffer.data(), buffer.size())) != 0;) {
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            read_.append(buffer.data(), static_cast<std::size_t>(got));
            std::this_thread::sleep_for(pause);
        }
    });
}

std::string HeldOutput::Read()
{
    Release();
    // The thread appends to read_ until every writer has closed, so it is joined first; a second
    // call finds nothing to join.
    if (reader_.joinable()) {
        reader_.join();
    }
    return read_;
}

}  // namespace tonvelk::fixtures

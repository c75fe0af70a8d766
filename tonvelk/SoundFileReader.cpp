#include "SoundFileReader.h"

#include "BufferedSource.h"
#include "ConversionError.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sndfile.h>
#include <string_view>
#include <unistd.h>

namespace tonvelk {

// libsndfile reads through these callbacks, so the program's file and the
// fuzzers' buffers take the same path. An exception must not cross
// libsndfile's C code: it is kept here and thrown again once libsndfile has
// returned.
struct SoundFileReader::Io {
    BufferedSource source;
    std::exception_ptr error;

    template <class Action>
    sf_count_t Guarded(Action action) noexcept
    {
        try {
            return action();
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
            return -1;
        }
    }

    void ThrowIfFailed() const
    {
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

namespace {

using Io = SoundFileReader::Io;

Io& IoOf(void* user)
{
    return *static_cast<Io*>(user);
}

sf_count_t Length(void* user)
{
    return IoOf(user).Guarded([&] { return static_cast<sf_count_t>(IoOf(user).source.Size()); });
}

sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
{
    Io& io = IoOf(user);
    return io.Guarded([&]() -> sf_count_t {
        const auto size = static_cast<sf_count_t>(io.source.Size());
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_END ? size
                                                     : static_cast<sf_count_t>(io.source.Position());
        // Beyond either end is refused rather than clamped, so libsndfile sees
        // that the seek failed.
        if (offset > size || offset < -size || base + offset < 0 || base + offset > size) {
            return -1;
        }
        io.source.Seek(static_cast<std::uint64_t>(base + offset));
        return base + offset;
    });
}

sf_count_t ReadInto(void* into, sf_count_t count, void* user)
{
    Io& io = IoOf(user);
    return io.Guarded([&] {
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
    return IoOf(user).Guarded([&] { return static_cast<sf_count_t>(IoOf(user).source.Position()); });
}

SF_VIRTUAL_IO gCallbacks = {Length, SeekTo, ReadInto, WriteNothing, Tell};

// Standard error and /dev/null, when the libraries' own messages are to be
// silenced; -1 otherwise.
int gStandardError = -1;
int gDevNull = -1;

// Points standard error at /dev/null for as long as libsndfile runs.
class LibraryMessagesSilenced {
public:
    LibraryMessagesSilenced()
    {
        if (gDevNull >= 0) {
            ::dup2(gDevNull, STDERR_FILENO);
        }
    }
    ~LibraryMessagesSilenced()
    {
        if (gDevNull >= 0) {
            ::dup2(gStandardError, STDERR_FILENO);
        }
    }
    LibraryMessagesSilenced(const LibraryMessagesSilenced&) = delete;
    LibraryMessagesSilenced& operator=(const LibraryMessagesSilenced&) = delete;
};

void ToFloat(std::span<const std::int16_t> in, std::span<float> out)
{
    const std::int16_t* from = in.data();
    float* to = out.data();
    for (std::size_t i = 0; i < in.size(); ++i) {
        to[i] = static_cast<float>(from[i]) * (1.0f / 32768.0f);
    }
}

bool IsOutOfMemory(int code)
{
    return std::string_view(sf_error_number(code)).find("malloc") != std::string_view::npos;
}

// libsndfile's error codes in words a person understands. Its own messages
// ("Error : flac decoder lost sync.", "Supported file format but file is
// malformed.") speak of its internals.
[[noreturn]] void RefuseToOpen(int code)
{
    if (IsOutOfMemory(code)) {
        throw std::bad_alloc();
    }
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        throw ConversionError(ExitStatus::InputRefused, "is not a sound file it can read");
    case SF_ERR_SYSTEM:
        throw ConversionError(ExitStatus::InputUnreadable, "cannot be read");
    case SF_ERR_UNSUPPORTED_ENCODING:
        throw ConversionError(ExitStatus::InputRefused, "uses a sound encoding it cannot read");
    default:
        throw ConversionError(ExitStatus::InputRefused, "is damaged: its header cannot be read");
    }
}

}  // namespace

SoundFileReader::SoundFileReader(ByteSource& source)
{
    source.Seek(0);
    io_.reset(new Io{BufferedSource(source), {}});
    SF_INFO info{};
    {
        LibraryMessagesSilenced silenced;
        file_ = sf_open_virtual(&gCallbacks, SFM_READ, &info, io_.get());
    }
    io_->ThrowIfFailed();
    if (file_ == nullptr) {
        RefuseToOpen(sf_error(nullptr));
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(static_cast<SNDFILE*>(file_));
        throw ConversionError(ExitStatus::InputRefused, "is damaged: it declares no channels or no sample rate");
    }
    channels_ = static_cast<std::size_t>(info.channels);
    rate_ = info.samplerate;
    declaredFrames_ = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : -1;
    // Integer and compressed audio always decodes to values near full scale;
    // float data is passed on as stored, whatever it holds.
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    mayHoldFloats_ = encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
    // Stored in 16 bits or fewer: read as 16-bit samples lose nothing.
    readsShorts_ = encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8;
}

SoundFileReader::~SoundFileReader()
{
    LibraryMessagesSilenced silenced;
    sf_close(static_cast<SNDFILE*>(file_));
}

std::int64_t SoundFileReader::ReadFromLibrary(std::span<float> out)
{
    auto* file = static_cast<SNDFILE*>(file_);
    const auto frames = static_cast<sf_count_t>(out.size() / channels_);
    LibraryMessagesSilenced silenced;
    if (!readsShorts_) {
        return sf_readf_float(file, out.data(), frames);
    }
    // libsndfile hands out 16-bit audio as it is stored far faster than it
    // converts it to float; the conversion here is the same, x / 32768, in a
    // loop the compiler vectorises.
    shorts_.resize(out.size());
    const sf_count_t got = sf_readf_short(file, shorts_.data(), frames);
    if (got > 0) {
        ToFloat(std::span(shorts_).first(static_cast<std::size_t>(got) * channels_), out);
    }
    return got;
}

std::size_t SoundFileReader::ReadFrames(std::span<float> out)
{
    auto* file = static_cast<SNDFILE*>(file_);
    const sf_count_t frames = ReadFromLibrary(out);
    io_->ThrowIfFailed();
    if (frames <= 0) {
        if (const int code = sf_error(file); code != SF_ERR_NO_ERROR) {
            if (IsOutOfMemory(code)) {
                throw std::bad_alloc();
            }
            // Nothing is written unless all of it converts: a damaged file is
            // refused, not cut short.
            throw ConversionError(ExitStatus::InputRefused, "is damaged: part of its audio cannot be decoded");
        }
        return 0;
    }
    const auto count = static_cast<std::size_t>(frames);
    if (mayHoldFloats_) {
        // A NaN or an infinity would spread through the resampler's filter,
        // and a huge value could overflow in it. Anything past full scale
        // clips at 16 bits anyway, so 60 dB over full scale is room enough.
        constexpr float kLimit = 1000.0f;
        for (float& value : out.first(count * channels_)) {
            value = std::isnan(value) ? 0.0f : std::clamp(value, -kLimit, kLimit);
        }
    }
    return count;
}

void SoundFileReader::SilenceLibraryMessages()
{
    gStandardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    gDevNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (gStandardError < 0 || gDevNull < 0) {
        gDevNull = -1;  // messages stay on standard error, no harm done
    }
}

}  // namespace tonvelk

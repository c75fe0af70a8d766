#include "input/SoundFileReader.h"

#include "common/ConversionError.h"
#include "common/FromPcm16.h"
#include "system/LibraryRoom.h"
#include "input/CommentHeaders.h"
#include "input/FloatSamples.h"
#include "input/HeaderFields.h"
#include "input/LeadingTags.h"
#include "input/LibraryMessages.h"
#include "input/OffsetSource.h"
#include "input/PlausibleRate.h"
#include "input/SoundFileIo.h"

#include <new>
#include <sndfile.h>

namespace tonvelk {
namespace {

SNDFILE* File(void* file)
{
    return static_cast<SNDFILE*>(file);
}

bool IsOutOfMemory(int code)
{
    return code == kLibraryOutOfMemory;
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
        throw ConversionError(ExitStatus::InputRefused, std::string(kNotASoundFile));
    case SF_ERR_SYSTEM:
        throw ConversionError(ExitStatus::InputUnreadable, "cannot be read");
    case SF_ERR_UNSUPPORTED_ENCODING:
        throw ConversionError(ExitStatus::InputRefused, "uses a sound encoding it cannot read");
    default:
        ThrowDamaged("its header cannot be read");
    }
}

// The bytes a sample of `encoding` takes, for the encodings stored sample by
// sample; 0 for compressed ones.
std::uint64_t BytesPerSample(int encoding)
{
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// The frames the file states it holds, where that is known exactly; -1
// otherwise. libsndfile's count is exact for audio stored sample by sample
// (trimmed to the file, though, so the header's own count is taken as well),
// for FLAC (its STREAMINFO), for Vorbis and Opus whose last Ogg page it
// found, and for MPEG
// with a length header; for MPEG without one it is an estimate.
std::int64_t ClaimedFrames(const SF_INFO& info, const HeaderFields& fields)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    const std::uint64_t sampleBytes = BytesPerSample(encoding);
    const bool known = info.frames >= 0 && info.frames != SF_COUNT_MAX;
    const bool exact = sampleBytes != 0 || container == SF_FORMAT_FLAC || encoding == SF_FORMAT_VORBIS ||
                       encoding == SF_FORMAT_OPUS || (container == SF_FORMAT_MPEG && fields.mpegLengthHeader);
    std::uint64_t claimed = known && exact ? static_cast<std::uint64_t>(info.frames) : 0;
    if (fields.frames) {
        claimed = std::max(claimed, *fields.frames);
    } else if (fields.dataBytes && sampleBytes != 0) {
        claimed = std::max(claimed, *fields.dataBytes / (sampleBytes * static_cast<std::uint64_t>(info.channels)));
    }
    const bool stated = (known && exact) || fields.frames || (fields.dataBytes && sampleBytes != 0);
    // Beyond this no file can hold them anyway; it keeps the count signed.
    return stated ? static_cast<std::int64_t>(std::min<std::uint64_t>(claimed, SF_COUNT_MAX / 2)) : -1;
}

}  // namespace

SoundFileReader::SoundFileReader(ByteSource& source)
{
    source.Seek(0);
    afterTags_ = std::make_unique<OffsetSource>(source, LeadingTagsLength(source));
    const std::uint64_t oggHeaderBytes = RefuseOversizedOggHeaders(*afterTags_);
    // From here to the end of opening, the tags are taken in: the checks read
    // the header packets, and the decoders keep up to about three copies of
    // them (measured: 3.1 times their size at the peak, so four are counted)
    // and give each comment an allocation of its own (about 48 bytes).
    const LibraryRoom headers(LibraryRoom::kCallBytes + 4 * oggHeaderBytes);
    const LibraryRoom comments(64 * std::uint64_t{RefuseCommentFloods(*afterTags_)});
    const HeaderFields fields = ReadHeaderFields(*afterTags_);
    if (fields.rate) {
        RefuseImplausibleRate(*fields.rate);
    }

    io_ = std::make_unique<SoundFileIo>(*afterTags_);
    SF_INFO info{};
    {
        LibraryMessagesSilenced silenced;
        file_ = sf_open_virtual(&SoundFileCallbacks(), SFM_READ, &info, io_.get());
    }
    io_->ThrowIfFailed();
    if (file_ == nullptr) {
        RefuseToOpen(sf_error(nullptr));
    }
    try {
        if (info.channels < 1) {
            ThrowDamaged("it declares no channels");
        }
        RefuseImplausibleRate(info.samplerate);
    } catch (...) {
        sf_close(File(file_));
        throw;
    }
    channels_ = static_cast<std::size_t>(info.channels);
    rate_ = info.samplerate;
    declaredFrames_ = info.frames >= 0 && info.frames != SF_COUNT_MAX ? info.frames : -1;
    claimedFrames_ = ClaimedFrames(info, fields);
    // libsndfile finds an Ogg stream's length in its last page; a file that
    // does not end with a whole page was cut off (or has junk at its end).
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    endsPartWay_ = (encoding == SF_FORMAT_VORBIS || encoding == SF_FORMAT_OPUS) && info.frames == SF_COUNT_MAX;
    // Integer and compressed audio always decodes to values near full scale;
    // float data is passed on as stored, whatever it holds.
    mayHoldFloats_ = encoding == SF_FORMAT_FLOAT || encoding == SF_FORMAT_DOUBLE;
    // Stored in 16 bits or fewer: read as 16-bit samples lose nothing.
    readsShorts_ = encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8;
}

SoundFileReader::~SoundFileReader()
{
    LibraryMessagesSilenced silenced;
    sf_close(File(file_));
}

std::int64_t SoundFileReader::ReadFromLibrary(std::span<float> out)
{
    const auto frames = static_cast<sf_count_t>(out.size() / channels_);
    const LibraryRoom room;
    LibraryMessagesSilenced silenced;
    if (!readsShorts_) {
        return sf_readf_float(File(file_), out.data(), frames);
    }
    // libsndfile hands out 16-bit audio as it is stored far faster than it
    // converts it to float; the conversion here is the same, x / 32768.
    shorts_.resize(out.size());
    const sf_count_t got = sf_readf_short(File(file_), shorts_.data(), frames);
    if (got > 0) {
        FromPcm16(std::span(shorts_).first(static_cast<std::size_t>(got) * channels_), out);
    }
    return got;
}

void SoundFileReader::OnDecodingError()
{
    if (IsOutOfMemory(sf_error(File(file_)))) {
        throw std::bad_alloc();
    }
    // A decoder stops at the first frame it cannot decode. When it had read
    // the whole file by then, the file ends part-way through a frame: it was
    // cut off, and what came before is sound. Anywhere else the damage is in
    // the middle, and nothing is written unless all of it converts.
    if (io_->source.Position() < io_->source.Size()) {
        ThrowDamaged("part of its audio cannot be decoded");
    }
    endsPartWay_ = true;
    ended_ = true;
}

void SoundFileReader::CheckAtTheEnd() const
{
    if (framesRead_ == 0 && (claimedFrames_ > 0 || endsPartWay_)) {
        ThrowDamaged(kEndsBeforeAudio);
    }
}

std::size_t SoundFileReader::ReadFrames(std::span<float> out)
{
    sf_count_t frames = 0;
    if (!ended_) {
        frames = ReadFromLibrary(out);
        io_->ThrowIfFailed();
        // libsndfile clears its error at each call, so every call is checked,
        // also one that returned frames.
        if (sf_error(File(file_)) != SF_ERR_NO_ERROR) {
            OnDecodingError();
        }
    }
    if (frames <= 0) {
        ended_ = true;
        CheckAtTheEnd();
        return 0;
    }
    const auto count = static_cast<std::size_t>(frames);
    framesRead_ += count;
    if (mayHoldFloats_) {
        nonFinite_ += TameFloats(out.first(count * channels_));
    }
    return count;
}

std::string SoundFileReader::Shortfall() const
{
    const std::string present = "; converting the " + std::to_string(framesRead_) + " samples present";
    std::string shortfall;
    if (claimedFrames_ >= 0 && framesRead_ < static_cast<std::uint64_t>(claimedFrames_)) {
        shortfall = "the file claims " + std::to_string(claimedFrames_) + " samples but holds only " +
                    std::to_string(framesRead_) + present;
    } else if (endsPartWay_) {
        shortfall = "the file ends part-way through its audio, as if cut off" + present;
    }
    if (nonFinite_ != 0) {
        if (!shortfall.empty()) {
            shortfall += "; ";
        }
        shortfall += std::to_string(nonFinite_);
        shortfall += nonFinite_ == 1 ? " sample is" : " samples are";
        shortfall += " not a number (infinite or NaN): taken as full scale (NaN as silence)";
    }
    return shortfall;
}

}  // namespace tonvelk

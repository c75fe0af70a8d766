/*
 * Builds small WAV files in memory and checks what WavReader makes of them. Each accepted file
 * sits in a table beside the samples and the trimmed flag it must give, and one parameterised body
 * runs them all through a MemorySource. The other tests vary the size of the blocks read, and
 * check that a bad file makes the reader's constructor throw, before any sample is asked for.
 */
#include "common/ConversionError.h"
#include "input/ByteSource.h"
#include "input/WavReader.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

namespace tonvelk {
namespace {

using namespace fixtures;

// Both ends of the 16-bit range and small values of either sign, so a lost sign or swapped bytes
// would show.
const std::vector<std::int16_t> kSamples = {0, 1, -1, 32767, -32768, 1234, -4321};

std::vector<std::int16_t> ReadAll(WavReader& reader, std::size_t blockSize)
{
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(blockSize);
    // A count of zero ends the loop. A read may fill only part of the block, and what lies past n
    // is left from an earlier read, so only the first n are kept.
    while (const std::size_t n = reader.ReadSamples(block)) {
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return all;
}

// Filler for chunks to be skipped. Taken for samples it would read as -21589, which kSamples
// lacks; with an odd n the next chunk is found only if the pad byte is stepped over.
Bytes Odd(std::size_t n)
{
    return Bytes(n, 0xAB);
}

struct Accepted {
    const char* name;
    Bytes file;
    std::vector<std::int16_t> samples;
    // True when the data chunk claims more bytes than the file holds; losing half a sample alone
    // does not set it.
    bool trimmed;
};

// Test lists and failure messages name a case, not its bytes.
void PrintTo(const Accepted& value, std::ostream* out)
{
    *out << value.name;
}

class WavReaderAccepts : public testing::TestWithParam<Accepted> { };

TEST_P(WavReaderAccepts, ReadsTheSamples)
{
    MemorySource source(GetParam().file);
    WavReader reader(source);
    // Asked before any read, so the count must be known once the reader is constructed.
    EXPECT_EQ(reader.SampleCount(), GetParam().samples.size());
    EXPECT_EQ(reader.IsTrimmed(), GetParam().trimmed);
    EXPECT_EQ(ReadAll(reader, 3), GetParam().samples);
}

// Turns the 14 bytes of kSamples into 15: seven whole samples and half of another.
Bytes WithTrailingByte(Bytes file)
{
    file.push_back(0x7F);
    return file;
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, WavReaderAccepts,
    testing::Values(
        Accepted{"plain_pcm", PcmWav(kSamples), kSamples, false}, Accepted{"no_samples", PcmWav({}), {}, false},
        Accepted{"extensible_pcm", Wav({{"fmt ", ExtensibleBody(1)}, {"data", PcmBody(kSamples)}}), kSamples, false},
        Accepted{"longer_fmt_chunk",
                 [] {
                     Bytes fmt = FormatBody();
                     fmt.insert(fmt.end(), {0, 0});  // the 2-byte extension size some writers add
                     return Wav({{"fmt ", fmt}, {"data", PcmBody(kSamples)}});
                 }(),
                 kSamples, false},
        Accepted{"unknown_chunks_skipped",
                 Wav({{"LIST", Odd(26)},
                      {"fmt ", FormatBody()},
                      {"fact", Odd(4)},
                      {"cue ", Odd(28)},
                      {"data", PcmBody(kSamples)}}),
                 kSamples, false},
        Accepted{"odd_chunk_pad_byte_honoured",
                 Wav({{"fmt ", FormatBody()}, {"junk", Odd(3)}, {"LIST", Odd(5)}, {"data", PcmBody(kSamples)}}),
                 kSamples, false},
        Accepted{"second_fmt_chunk_ignored",
                 Wav({{"fmt ", FormatBody()}, {"fmt ", FormatBody({.channels = 2})}, {"data", PcmBody(kSamples)}}),
                 kSamples, false},
        Accepted{"chunks_after_data_ignored",
                 Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kSamples)}, {"LIST", Odd(9)}}), kSamples, false},
        Accepted{"odd_data_size_drops_half_sample",
                 Wav({{"fmt ", FormatBody()}, {"data", WithTrailingByte(PcmBody(kSamples))}}), kSamples, false},
        Accepted{"data_size_past_end_is_trimmed", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kSamples), 1000}}),
                 kSamples, true},
        Accepted{"data_size_left_at_maximum", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kSamples), 0xFFFFFFFFu}}),
                 kSamples, true},
        Accepted{"trimmed_data_drops_trailing_half_sample",
                 Wav({{"fmt ", FormatBody()}, {"data", WithTrailingByte(PcmBody(kSamples)), 0xFFFFFFFFu, false}}),
                 kSamples, true},
        Accepted{"riff_size_ignored",
                 [] {
                     Bytes file = PcmWav(kSamples);
                     // Bytes 4 to 7 hold the RIFF size. Even at its maximum the file must not
                     // count as trimmed.
                     file[4] = file[5] = file[6] = file[7] = 0xFF;
                     return file;
                 }(),
                 kSamples, false}),
    [](const testing::TestParamInfo<Accepted>& p) { return std::string(p.param.name); });

TEST(WavReader, StreamsInBlocksOfAnySize)
{
    // In blocks of 4096 this leaves a last part of 1815, and 20000 is more than the whole.
    std::vector<std::int16_t> many(10007);
    for (std::size_t i = 0; i < many.size(); ++i) {
        // Wraps past 32767: i = 886 gives 32782, stored as -32754. All values differ, so a sample
        // dropped, repeated or moved shows.
        many[i] = static_cast<std::int16_t>(i * 37);
    }
    const Bytes file = PcmWav(many);
    for (std::size_t block : {1u, 2u, 4096u, 20000u}) {
        // Reading uses up the samples, so each block size starts with a new source and reader.
        MemorySource source(file);
        WavReader reader(source);
        EXPECT_EQ(ReadAll(reader, block), many) << "block of " << block;
    }
}

// Refusals are checked end to end, with their messages, in ConverterProgramTest;
// here only that each fault is a refusal and not a crash or a read error.
TEST(WavReader, RefusesWithTheRefusedStatus)
{
    // In the last file LIST claims 100 bytes but has 4; unlike an overlong data chunk, this is
    // refused, not trimmed.
    const Bytes files[] = {
        {},
        Wav({{"fmt ", FormatBody()}}),
        Wav({{"data", PcmBody(kSamples)}}),
        Wav({{"fmt ", FormatBody({.tag = 3})}, {"data", PcmBody(kSamples)}}),
        Wav({{"LIST", Odd(4), 100}, {"fmt ", FormatBody()}, {"data", PcmBody(kSamples)}}),
    };
    for (const Bytes& file : files) {
        MemorySource source(file);
        try {
            WavReader reader(source);
            // Records the failure without stopping, so the remaining files are still tried.
            ADD_FAILURE() << "accepted a file of " << file.size() << " bytes";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.Status(), ExitStatus::InputRefused) << e.what();
        }
    }
}

}  // namespace
}  // namespace tonvelk

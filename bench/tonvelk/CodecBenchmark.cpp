// Micro-benchmarks of the converter's inner loops, in memory: what the codec
// and the WAV reader cost without the file system.

#include "codec/Adpcm.h"
#include "codec/SearchEncoder.h"
#include "input/ByteSource.h"
#include "input/WavReader.h"
#include "support/Encoding.h"
#include "support/Signals.h"
#include "support/WavBuilder.h"

#include <benchmark/benchmark.h>

namespace {

// One minute at 8000 Hz, 480,000 samples.
constexpr std::size_t kSamples = 8000 * 60;

// The input and the output buffer are made before the loop, so their cost is not measured. Each
// iteration starts with a new encoder, so that all encode from the same initial state;
// DoNotOptimize and ClobberMemory keep the compiler from dropping work whose result is not used.
void BM_Encode(benchmark::State& state)
{
    const auto samples = tonvelk::fixtures::SpeechLike(kSamples);
    std::vector<std::uint8_t> out(tonvelk::AdpcmEncoder::MaxEncodedSize(samples.size()));
    for (auto _ : state) {
        tonvelk::AdpcmEncoder encoder;
        benchmark::DoNotOptimize(encoder.Encode(samples, out));
        benchmark::ClobberMemory();
    }
    // Counting samples as items makes the reported rate samples per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSamples));
}
BENCHMARK(BM_Encode);

// The search encoder on ten seconds of speech-like audio, by number of paths.
void BM_SearchEncode(benchmark::State& state)
{
    const auto samples = tonvelk::fixtures::SpeechLike(8000 * 10);
    const auto paths = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        tonvelk::SearchEncoder encoder(paths);
        benchmark::DoNotOptimize(tonvelk::fixtures::EncodeAll(encoder, samples));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
// Each Arg makes a separate benchmark, whose value arrives as state.range(0).
BENCHMARK(BM_SearchEncode)
    ->Arg(tonvelk::SearchEncoder::kHighPaths)
    ->Arg(tonvelk::SearchEncoder::kBestPaths)
    ->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state)
{
    // A byte holds two 4-bit codes, so 240,000 bytes fill the 480,000 samples of out.
    const std::vector<std::uint8_t> bytes(kSamples / 2, 0x5A);
    std::vector<std::int16_t> out(kSamples);
    for (auto _ : state) {
        tonvelk::AdpcmDecoder decoder;
        decoder.Decode(bytes, out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSamples));
}
BENCHMARK(BM_Decode);

void BM_ReadWav(benchmark::State& state)
{
    const auto file = tonvelk::fixtures::PcmWav(tonvelk::fixtures::SpeechLike(kSamples));
    std::vector<std::int16_t> block(32768);
    for (auto _ : state) {
        // Source and reader are made anew in each iteration because the loop below reads them to
        // the end; used again, they would have nothing left to deliver.
        tonvelk::MemorySource source(file);
        tonvelk::WavReader reader(source);
        while (reader.ReadSamples(block) != 0) {
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSamples));
}
BENCHMARK(BM_ReadWav);

}  // namespace

BENCHMARK_MAIN();

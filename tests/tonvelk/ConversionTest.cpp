// A conversion as one unit: RunConversion's outcome instead of exceptions,
// the share of the work it reports, several at once on threads, and the
// check that --normalize's and --trim's second read finds the audio the first
// one measured.

#include "conversion/Conversion.h"
#include "stages/Blocks.h"
#include "support/Signals.h"
#include "support/SoundFile.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

namespace tonvelk {
namespace {

using namespace fixtures;

// The second read must find the signal the first one measured: a file that
// changed in between is refused, not cut, padded or encoded from other audio.
// The change is made by the progress callback once the first read is done,
// so the second read sees it every time.
TEST(TwoReads, RefuseAFileThatChangedBetweenThem)
{
    for (const std::string option : {"--normalize", "--trim"}) {
        for (const std::size_t samples : {std::size_t{800}, std::size_t{3 * kBlockSamples}}) {
            TempDir dir;
            const std::string input = dir / "in.wav";
            std::vector<std::int16_t> tone = Sweep(samples);
            WriteFile(input, PcmWav(tone));
            ConversionRequest request;
            request.input = input;
            request.output = dir / "out.raw";
            if (option == "--normalize") {
                request.options.level = NormalizeLevel{};
            } else {
                request.options.trim = TrimChoice{};
            }
            bool changed = false;
            const ConversionOutcome outcome = RunConversion(request, [&](double done) {
                if (done >= 0.5 && !changed) {
                    // The same size, one sample different, written in place.
                    tone[samples / 2] = static_cast<std::int16_t>(tone[samples / 2] + 1);
                    const Bytes wav = PcmWav(tone);
                    std::fstream file(input, std::ios::in | std::ios::out | std::ios::binary);
                    file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
                    changed = true;
                }
            });
            EXPECT_TRUE(changed);
            EXPECT_EQ(outcome.status, ExitStatus::InputUnreadable) << option << " " << samples;
            EXPECT_EQ(outcome.reason, "changed while it was read");
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.wav"}) << "nothing written";
        }
    }
}

// The share of the work done: known for every input, never going back, the
// first read of two its first half, and 1 at the end.
TEST(Progress, RisesToOneThroughEveryRead)
{
    TempDir dir;
    WriteFile(dir / "exact.wav", PcmWav(Sweep(3 * kBlockSamples)));
    fixtures::WriteSound(dir / "stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                         fixtures::Sound{44100, 2, std::vector<float>(2 * 44100 * 3, 0.25f)});
    for (const std::string name : {"exact.wav", "stereo.flac"}) {
        for (const bool normalize : {false, true}) {
            ConversionRequest request;
            request.input = dir / name;
            request.output = dir / "out.raw";
            if (normalize) {
                request.options.level = NormalizeLevel{};
            }
            std::vector<double> told;
            const ConversionOutcome outcome = RunConversion(request, [&told](double done) { told.push_back(done); });
            ASSERT_EQ(outcome.status, ExitStatus::Success) << outcome.reason;
            ASSERT_GE(told.size(), 3u) << name;
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << name;
            EXPECT_EQ(told.front(), 0.0);
            EXPECT_EQ(told.back(), 1.0);
            if (normalize) {
                EXPECT_NE(std::find(told.begin(), told.end(), 0.5), told.end()) << name << ": the first read's end";
            }
        }
    }
}

// Conversions share nothing: run side by side on threads, each writes what
// it writes alone.
TEST(Conversions, RunSideBySideOnThreads)
{
    TempDir dir;
    constexpr int kCount = 4;
    std::vector<ConversionRequest> requests(kCount);
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        WriteFile(dir / (name + ".wav"), PcmWav(SpeechLike(20000, static_cast<unsigned>(i + 1))));
        requests[static_cast<std::size_t>(i)].input = dir / (name + ".wav");
        requests[static_cast<std::size_t>(i)].output = dir / (name + ".alone");
        if (i % 2 != 0) {
            requests[static_cast<std::size_t>(i)].options.trim = TrimChoice{};
        }
        ASSERT_EQ(RunConversion(requests[static_cast<std::size_t>(i)]).status, ExitStatus::Success);
    }
    std::vector<ConversionOutcome> outcomes(kCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCount; ++i) {
        threads.emplace_back([&, i] {
            ConversionRequest request = requests[static_cast<std::size_t>(i)];
            request.output = dir / ("in" + std::to_string(i) + ".together");
            outcomes[static_cast<std::size_t>(i)] = RunConversion(request);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "in" + std::to_string(i);
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)].status, ExitStatus::Success);
        EXPECT_EQ(ReadFile(dir / (name + ".together")), ReadFile(dir / (name + ".alone"))) << name;
    }
}

}  // namespace
}  // namespace tonvelk

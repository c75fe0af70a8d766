/*
 * Runs the converter as a child process on WAV files written into the setup's folder and compares
 * pairs of ways to run it. Both benchmarks follow one path: write the inputs, repeat the runs,
 * keep the lowest times and, for batches, the highest memory peak, print the comparison and delete
 * the files. The progress benchmark sends half its runs through a helper that gives the child a
 * pipe and drains it from a thread. The batch benchmark must finish its single runs first, because
 * their total time, highest peak and output bytes are what the batch is judged against.
 */
#include "BatchBenchmark.h"

#include "cli/BatchConversion.h"
#include "output/WavWriter.h"
#include "support/RunProgram.h"
#include "support/Signals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tonvelk::bench {
namespace {

namespace fs = std::filesystem;

// Judged when there are two or more processors; with one, the speed-up is printed without a
// verdict.
constexpr double kGoalSpeedUp = 1.8;
// Also the divisor that turns a batch's total CPU time into the time per file.
constexpr int kBatchFiles = 28;

// `seconds` of 16-bit mono 8000 Hz WAV: a 10-second piece of speech-like
// sound, over and over.
void WriteExactWav(const fs::path& path, std::size_t seconds)
{
    // 80000 samples, so 160000 bytes once split below. Building the piece once keeps an hour of
    // input from having to be held in memory.
    const std::vector<std::int16_t> piece = fixtures::SpeechLike(10 * 8000);
    std::vector<std::uint8_t> bytes;
    for (const std::int16_t s : piece) {
        // Low byte first, as WAV stores 16-bit samples: -2 is 0xFFFE and becomes FE, FF.
        bytes.push_back(static_cast<std::uint8_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    std::ofstream out(path, std::ios::binary);
    // The header comes first, so the data size is worked out in advance and must match what the
    // loop writes: 3600 s give 57,600,000 bytes, well within 32 bits.
    const auto header = PcmWavHeader(static_cast<std::uint32_t>(seconds * 8000 * 2));
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (std::size_t done = 0; done < seconds; done += 10) {
        // The last piece is cut when the length is no multiple of ten: 25 seconds are written as
        // 160000, 160000 and 80000 bytes.
        const std::size_t take = std::min<std::size_t>(10, seconds - done) * 8000 * 2;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(take));
    }
}

// One run with the side channel on a pipe that a thread here drains, as the
// window program would.
fixtures::RunResult RunWithSideChannel(const std::string& converter, const std::vector<std::string>& args)
{
    // With O_CLOEXEC neither of these two descriptors stays open in a program that is executed, so
    // the child is meant to hold the pipe through descriptor 3 alone.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    // Draining keeps the child from blocking on a full pipe, which would be timed as a cost of
    // progress. What is read is thrown away. The loop ends when read returns 0, which happens once
    // every write end is closed, or on an error.
    std::thread reader([fd = fds[0]] {
        char buffer[4096];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    });
    fixtures::RunOptions options;
    options.descriptor3 = fds[1];
    options.environment = {"TONVELK_PROGRESS_FD=3"};
    // Start and Wait are used separately because this process has to close its own write end in
    // between. While that end stays open the reader never sees the end of the pipe, and the join
    // below would wait for ever.
    const fixtures::Child child = fixtures::Start(converter, args, options);
    ::close(fds[1]);
    const fixtures::RunResult result = fixtures::Wait(child);
    reader.join();
    ::close(fds[0]);
    return result;
}

// Reads in binary mode, so the comparison is byte for byte. A file that cannot be opened gives an
// empty string.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace

// Both ways write to the same output path, so neither has a file of its own to favour it. A failed
// run prints a message and ends the whole benchmark, since a minimum that includes it would mean
// nothing.
void BenchmarkProgressCost(const Setup& setup)
{
    const fs::path hour = setup.dir / "progress-hour.wav";
    const fs::path minute = setup.dir / "progress-minute.wav";
    WriteExactWav(hour, 3600);
    WriteExactWav(minute, 60);
    const std::string out = (setup.dir / "progress.bin").string();
    // The expected difference is small, so at least five runs are made even when fewer were asked
    // for.
    const int runs = std::max(setup.runs, 5);
    std::printf("The cost of progress on the exact path, best of %d runs taking turns; goal: within noise\n", runs);
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"--fast, 1 hour", {"--fast", hour.string(), out}},
        {"high, 1 minute", {minute.string(), out}},
    };
    for (const auto& c : cases) {
        fixtures::RunResult plain;
        fixtures::RunResult channel;
        // Larger than any real time, so the first run replaces it.
        plain.seconds = plain.cpuSeconds = channel.seconds = channel.cpuSeconds = 1e300;
        for (int run = 0; run < runs; ++run) {
            // Each first by turns, so that neither always finds the caches warm.
            const bool plainFirst = run % 2 == 0;
            // Runs 0, 2, 4 start with the plain conversion, runs 1, 3 with the side channel. The
            // references a and b then undo the swap: a is the plain run and b the one with the
            // channel, whichever came first.
            const fixtures::RunResult first =
                plainFirst ? fixtures::Run(setup.converter, c.args) : RunWithSideChannel(setup.converter, c.args);
            const fixtures::RunResult second =
                plainFirst ? RunWithSideChannel(setup.converter, c.args) : fixtures::Run(setup.converter, c.args);
            const fixtures::RunResult& a = plainFirst ? first : second;
            const fixtures::RunResult& b = plainFirst ? second : first;
            if (a.exitStatus != 0 || b.exitStatus != 0) {
                std::printf("  %s: tonvelk.exe failed\n", c.what);
                return;
            }
            // Each minimum is kept on its own, so the wall time and the CPU time printed may come
            // from different runs.
            plain.seconds = std::min(plain.seconds, a.seconds);
            plain.cpuSeconds = std::min(plain.cpuSeconds, a.cpuSeconds);
            channel.seconds = std::min(channel.seconds, b.seconds);
            channel.cpuSeconds = std::min(channel.cpuSeconds, b.cpuSeconds);
        }
        // The percentage compares wall times: 1.02 s with the channel against 1.00 s without
        // prints +2.0 %, and a negative figure means the channel's best run was the faster one.
        std::printf("  %-16s no one listening %7.3f s (%.3f s CPU), side channel %7.3f s (%.3f s CPU): %+.1f %%\n",
                    c.what, plain.seconds, plain.cpuSeconds, channel.seconds, channel.cpuSeconds,
                    100.0 * (channel.seconds / plain.seconds - 1.0));
    }
    std::printf("\n");
    for (const fs::path& file : {hour, minute, fs::path(out)}) {
        fs::remove(file);
    }
}

bool BenchmarkBatch(const Setup& setup)
{
    // One song written, the rest copies: the same work for every file.
    std::vector<std::string> inputs;
    // The first pass puts the generated song into the list, so inputs.front() exists when the
    // later passes copy it.
    for (int i = 0; i < kBatchFiles; ++i) {
        const fs::path in = setup.dir / ("batch-" + std::to_string(i) + ".wav");
        if (i == 0) {
            WriteCdAudio(in, 60);
        } else {
            fs::copy_file(inputs.front(), in, fs::copy_options::overwrite_existing);
        }
        inputs.push_back(in.string());
    }
    const fs::path single = setup.dir / "single";
    const fs::path batch = setup.dir / "batch";
    fs::create_directories(single);
    fs::create_directories(batch);
    const unsigned processors = AvailableProcessors();
    // Other work on the machine takes the processors a batch would use.
    double load = 0.0;
    // The first number in this file is the load average over the last minute. It is printed to
    // help judge the timings and does not change a verdict; if it cannot be read, 0 is shown.
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = 0.0;
        }
        std::fclose(file);
    }
    std::printf("%d one-minute 44.1 kHz stereo files at the default setting on %u processors: one run after\n"
                "another against --batch; goals: at least %.1f x faster on 2 processors, peak memory at most\n"
                "jobs x one run's, the same bytes (load average before: %.1f)\n",
                kBatchFiles, processors, kGoalSpeedUp, load);

    double oneByOne = 0.0;
    double singleCpu = 0.0;
    double singlePeak = 0.0;
    // One clock spans the whole loop, so starting a process for each file counts, as it would for
    // a user. This series is run once, while each batch below is the best of several runs.
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& in : inputs) {
        // The whole input name plus .bin, such as batch-3.wav.bin. The comparison of the outputs
        // looks for this same name in both folders.
        const std::string out = (single / (fs::path(in).filename().string() + ".bin")).string();
        const fixtures::RunResult r = fixtures::Run(setup.converter, {in, out});
        if (r.exitStatus != 0) {
            std::printf("  tonvelk.exe failed with status %d\n\n", r.exitStatus);
            return false;
        }
        singlePeak = std::max(singlePeak, r.peakMiB);
        singleCpu += r.cpuSeconds;
    }
    oneByOne = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // --jobs 1, 2, 4 and one for each processor, each the best of its runs.
    std::vector<unsigned> jobCounts = {1};
    // Keeps the list rising, without duplicates, and ending in the number of processors: 1 gives
    // {1}, 2 gives {1, 2}, 4 gives {1, 2, 4} and 6 gives {1, 2, 4, 6}. The code below relies on
    // the first entry being one job and the last being the widest.
    for (const unsigned jobs : {2u, 4u, processors}) {
        if (jobs <= processors && jobs > jobCounts.back()) {
            jobCounts.push_back(jobs);
        }
    }
    std::vector<fixtures::RunResult> best(jobCounts.size());
    for (std::size_t k = 0; k < jobCounts.size(); ++k) {
        best[k].seconds = best[k].cpuSeconds = 1e300;
        std::vector<std::string> args = {"--batch", "--jobs", std::to_string(jobCounts[k]), "--into", batch.string()};
        args.insert(args.end(), inputs.begin(), inputs.end());
        for (int run = 0; run < setup.runs; ++run) {
            const fixtures::RunResult r = fixtures::Run(setup.converter, args);
            if (r.exitStatus != 0) {
                std::printf("  tonvelk.exe --batch failed with status %d: %s\n\n", r.exitStatus, r.err.c_str());
                return false;
            }
            // Times keep their minimum, as other work can only slow a run down, but memory keeps
            // its maximum, so that the goal holds for the worst run.
            best[k].seconds = std::min(best[k].seconds, r.seconds);
            best[k].cpuSeconds = std::min(best[k].cpuSeconds, r.cpuSeconds);
            best[k].peakMiB = std::max(best[k].peakMiB, r.peakMiB);
        }
    }
    // Every batch run writes into the same folder, so this compares what the last one, with the
    // most jobs, left there.
    bool same = true;
    for (const std::string& in : inputs) {
        const std::string name = fs::path(in).filename().string() + ".bin";
        same = same && Contents(single / name) == Contents(batch / name);
    }
    const fixtures::RunResult& widest = best.back();
    const unsigned jobs = jobCounts.back();
    const double speedUp = oneByOne / widest.seconds;
    const bool speedOk = processors < 2 || speedUp >= kGoalSpeedUp;
    // The allowance grows with the jobs: if the largest single run took 5 MiB, two jobs may take
    // 10 MiB together.
    const bool memoryOk = widest.peakMiB <= jobs * singlePeak;
    std::printf("  one after another %7.2f s (%.2f s CPU), --batch --jobs %u %7.2f s (%.2f s CPU): %.2f x %s\n",
                oneByOne, singleCpu, jobs, widest.seconds, widest.cpuSeconds, speedUp,
                processors < 2 ? "(one processor: no goal)"
                : speedOk      ? "goal met"
                               : "GOAL MISSED");
    std::printf("  best of %d runs each; speed-up over --jobs 1 (1 x each job would be %u x), CPU time per file:\n",
                setup.runs, jobs);
    for (std::size_t k = 0; k < jobCounts.size(); ++k) {
        // Here the base is the batch with one job, not the separate runs, which shows how well the
        // jobs scale apart from the saved process starts: 12 s with one job and 6 s with two print
        // 2.00 x.
        std::printf("    --jobs %-3u %7.2f s  %5.2f x  %.3f s CPU a file  peak %.1f MiB\n", jobCounts[k],
                    best[k].seconds, best[0].seconds / best[k].seconds, best[k].cpuSeconds / kBatchFiles,
                    best[k].peakMiB);
    }
    std::printf("  peak memory: one run %.1f MiB, --batch (%u at once) %.1f MiB %s\n", singlePeak, jobs, widest.peakMiB,
                memoryOk ? "goal met" : "GOAL MISSED");
    std::printf("  outputs: %s\n\n", same ? "the same bytes" : "DIFFERENT BYTES");
    for (const std::string& in : inputs) {
        fs::remove(in);
    }
    fs::remove_all(single);
    fs::remove_all(batch);
    return speedOk && memoryOk && same;
}

}  // namespace tonvelk::bench

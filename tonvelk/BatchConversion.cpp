/*
 * Converts many files at once and reports on them in the order given. BatchOutputs pairs each
 * input with an output path, BatchClashes gives one reason per pair, empty where nothing collides,
 * and RunBatch hands out indices to worker threads while the calling thread prints and shows
 * progress. An index means the same file throughout. Results and finished flags change under the
 * mutex; the progress shares are atomics that workers update without it.
 */
#include "BatchConversion.h"

#include "system/Paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tonvelk {
namespace {

namespace fs = std::filesystem;

// Where a path leads, for telling whether two paths are the same file: its
// folder with every link and ".." resolved, and its own name as it is (an
// output that is a link is replaced, not followed).
fs::path Place(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(PathOf(path), error).lexically_normal();
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute : folder / absolute.filename();
}

}  // namespace

std::vector<BatchFile> BatchOutputs(std::span<const std::string> inputs, const std::string& into)
{
    std::vector<BatchFile> files;
    for (const std::string& input : inputs) {
        // With no folder, "a/x.wav" gives "a/x.wav.bin"; with the folder "out" it gives
        // "out/x.wav.bin". The input's own folder is dropped there, so "b/x.wav" would get the
        // same output, which BatchClashes detects.
        const std::string name = into.empty() ? input : NameOf(PathOf(into) / PathOf(input).filename());
        files.push_back({input, name + ".bin"});
    }
    return files;
}

std::vector<std::string> BatchClashes(std::span<const BatchFile> files)
{
    std::vector<std::string> reasons(files.size());
    std::map<fs::path, std::size_t> outputs;
    std::map<fs::path, std::size_t> inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs.emplace(Place(files[i].input), i);
    }
    // The first reason found for a file stays. With three files for one output, the first keeps
    // naming the second, and the third names the first.
    const auto refuse = [&reasons](std::size_t i, const std::string& reason) {
        if (reasons[i].empty()) {
            reasons[i] = reason;
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path place = Place(files[i].output);
        const std::string& output = files[i].output;
        if (const auto [first, isNew] = outputs.emplace(place, i); !isNew) {
            const std::size_t other = first->second;
            refuse(other, "would write " + files[other].output + ", as " + files[i].input +
                              " would too; neither is converted");
            refuse(i, "would write " + output + ", as " + files[other].input + " would too; neither is converted");
        }
        // Inputs "a" and "a.bin" meet here: the output of the first is the second, so both are
        // refused whichever comes first.
        if (const auto reader = inputs.find(place); reader != inputs.end()) {
            const std::size_t other = reader->second;
            refuse(i, "would write over " + files[other].input + ", which is to be converted too; neither is");
            refuse(other, "would be written over by the output of " + files[i].input + "; neither is converted");
        }
    }
    return reasons;
}

BatchOutcome RunBatch(std::span<const BatchFile> files, unsigned jobs, const FileConversion& convert,
                      const std::function<void(std::size_t index, const FileLines&)>& print,
                      const std::function<void(std::size_t filesDone, double done)>& progress)
{
    const std::size_t count = files.size();
    // Each file weighs its size: a minute of music counts for more than a
    // click. A little for every file, so that empty ones count too.
    std::vector<double> weights(count);
    double total = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(PathOf(files[i].input), error);
        // Sizes 0 and 12288 weigh 4096 and 16384, so finishing only the first gives 4096 / 20480 =
        // 0.2. A file whose size cannot be read weighs 4096 as well.
        weights[i] = 4096.0 + (error ? 0.0 : static_cast<double>(size));
        total += weights[i];
    }

    const auto shares = std::make_unique<std::atomic<double>[]>(count);
    std::vector<FileLines> results(count);
    // vector<bool> packs its flags together, so even writes to different indices need the mutex.
    std::vector<bool> finished(count, false);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < count;) {
            FileLines lines = convert(i, [&shares, i](double done) { shares[i].store(done, std::memory_order_relaxed); });
            shares[i].store(1.0, std::memory_order_relaxed);
            const std::lock_guard lock(mutex);
            results[i] = std::move(lines);
            finished[i] = true;
            changed.notify_one();
        }
    };

    // Declared after everything the workers use, so the joins in its destructor come before that
    // state is destroyed, also when print or progress throws.
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < std::max(jobs, 1u) && j < count; ++j) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // as many at once as the system allows
        }
    }
    if (workers.empty()) {
        work();
    }

    BatchOutcome outcome;
    std::unique_lock lock(mutex);
    for (std::size_t printed = 0; printed < count;) {
        // Waits for the next file in order, even if later ones are done; the timeout keeps
        // progress moving meanwhile.
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished[printed]; });
        for (; printed < count && finished[printed]; ++printed) {
            FileLines lines = std::move(results[printed]);
            // Printing runs unlocked so that workers can store results meanwhile; the worker is
            // through with this entry once its flag is set.
            lock.unlock();
            outcome.status = std::max(outcome.status, lines.status);
            outcome.failed += lines.status != 0 ? 1 : 0;
            print(printed, lines);
            lock.lock();
        }
        double done = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            done += weights[i] * shares[i].load(std::memory_order_relaxed);
        }
        const auto filesDone = static_cast<std::size_t>(std::count(finished.begin(), finished.end(), true));
        lock.unlock();
        progress(filesDone, done / total);
        lock.lock();
    }
    return outcome;
}

}  // namespace tonvelk

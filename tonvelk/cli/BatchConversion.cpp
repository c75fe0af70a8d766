#include "cli/BatchConversion.h"

#include "contract/Names.h"

#include "common/ConversionError.h"
#include "system/FileIdentity.h"
#include "system/AtomicOutputFile.h"
#include "system/Files.h"
#include "system/Paths.h"
#include "system/StandardStreams.h"
#include "system/Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <system_error>
#include <thread>

namespace tonvelk {
namespace {

namespace fs = std::filesystem;

// Which file a path leads to, following links, or with `follow` false the
// entry itself; nothing when there is none.
std::optional<FileIdentity> FileAt(const std::string& path, bool follow = true)
{
    FileFacts file;
    if (!FactsAt(path, follow, file)) {
        return std::nullopt;
    }
    return file.identity;
}

// Whether `path` is, or is a link to, something written into as a stream
// rather than replaced: a FIFO, a character device, a socket.
bool IsStream(const std::string& path)
{
    FileFacts file;
    return FactsAt(path, true, file) &&
           (file.kind == FileKind::Fifo || file.kind == FileKind::CharacterDevice || file.kind == FileKind::Socket);
}

// Where a path leads, for telling whether two paths are the same place
// however they are spelled, through links and bind mounts: the file it is,
// for a stream, which is written into; otherwise its folder, as the file it
// is, and its own name there (an output is replaced, not followed).
using Place = std::tuple<std::uint64_t, std::uint64_t, std::string>;

Place PlaceOf(const std::string& path)
{
    if (const auto stream = FileAt(path); stream && IsStream(path)) {
        return {stream->device, stream->inode, {}};
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(PathOf(path), error).lexically_normal();
    if (const auto folder = FileAt(FolderOf(path))) {
        return {folder->device, folder->inode, NameOf(absolute.filename())};
    }
    return {0, 0, NameOf(absolute)};  // no such folder: the path as it is
}

// The file itself, for what is replaced: a hard link or a bind-mounted name
// of an input is that input, whatever its place.
Place FileOf(const std::string& path, bool follow)
{
    const auto file = FileAt(path, follow);
    return file ? Place{file->device, file->inode, {}} : Place{0, 0, path};
}

}  // namespace

std::vector<std::string> BatchClashes(std::span<const BatchFile> files, bool report)
{
    std::vector<std::string> reasons(files.size());
    std::map<Place, std::size_t> outputs;
    std::map<Place, std::size_t> inputs;
    std::map<Place, std::size_t> inputFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        inputs.emplace(PlaceOf(files[i].input), i);
        inputFiles.emplace(FileOf(files[i].input, true), i);
    }
    const auto refuse = [&reasons](std::size_t i, const std::string& reason) {
        if (reasons[i].empty()) {
            reasons[i] = reason;
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& output = files[i].output;
        if (output.empty()) {
            continue;  // a FILE that stands for nothing to convert: refused on its own
        }
        // The report lines would land in the data, or in a file replaced.
        if (report && IsStandardOutput(output)) {
            refuse(i, "would write " + output + ", the file standard output writes into, where --report prints; "
                      "it is not converted");
        }
        const Place place = PlaceOf(output);
        if (const auto [first, isNew] = outputs.emplace(place, i); !isNew) {
            const std::size_t other = first->second;
            refuse(other, "would write " + files[other].output + ", as " + files[i].input +
                              " would too; neither is converted");
            refuse(i, "would write " + output + ", as " + files[other].input + " would too; neither is converted");
        }
        auto reader = inputs.find(place);
        if (reader == inputs.end() && std::get<2>(place).size() > 0) {
            // The same file by another name: a hard link, a bind mount.
            if (const auto byFile = inputFiles.find(FileOf(output, false)); byFile != inputFiles.end() && byFile->second != i) {
                reader = inputs.find(PlaceOf(files[byFile->second].input));
            }
        }
        if (reader != inputs.end()) {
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
        weights[i] = 4096.0 + (error ? 0.0 : static_cast<double>(size));
        total += weights[i];
    }

    const auto shares = std::make_unique<std::atomic<double>[]>(count);
    std::vector<FileLines> results(count);
    std::vector<bool> finished(count, false);
    std::mutex mutex;
    std::condition_variable changed;
    // A file that ran out of memory while others were being converted waits
    // for one of them to end, then is tried again; each end lets one waiting
    // file try, so they do not all run out again together. One that runs out
    // with none under way is left for the end: once every thread has ended
    // (their stacks and what they hold given back), the calling thread
    // converts those left one by one. Only a file that runs out of memory
    // there, alone, fails. All under `mutex`.
    std::size_t converting = 0;  // files under way
    std::size_t waiting = 0;     // files waiting to be tried again
    std::size_t turns = 0;       // of them, how many may be tried again now
    std::size_t running = 0;     // threads still taking files
    const auto retryAfterAnother = [&](std::unique_lock<std::mutex>& lock) {
        if (converting == 0) {
            return false;
        }
        ++waiting;
        changed.wait(lock, [&] { return turns > 0 || converting == 0; });
        --waiting;
        turns -= turns > 0 ? 1 : 0;
        return true;
    };
    const auto convertOne = [&](std::size_t i) {
        return convert(i, [&shares, i](double done) { shares[i].store(done, std::memory_order_relaxed); });
    };
    const auto finish = [&](std::size_t i, FileLines lines) {
        shares[i].store(1.0, std::memory_order_relaxed);
        results[i] = std::move(lines);
        finished[i] = true;
    };
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<std::size_t> next = 0;
    const std::function<void()> work = [&] {
        std::unique_lock lock(mutex);
        for (std::size_t i; (i = next++) < count;) {
            FileLines lines;
            do {
                ++converting;
                lock.unlock();
                lines = convertOne(i);
                lock.lock();
                --converting;
            } while (lines.status == static_cast<int>(ExitStatus::OutOfMemory) && retryAfterAnother(lock));
            if (lines.status != static_cast<int>(ExitStatus::OutOfMemory) ||
                std::this_thread::get_id() == caller) {
                finish(i, std::move(lines));
            }
            turns += waiting > turns ? 1 : 0;
            changed.notify_all();
        }
        --running;
        changed.notify_all();
    };

    const auto threads = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), count));
    SizeAllocatorArenas(threads);
    Workers workers;
    {
        const std::lock_guard lock(mutex);
        for (unsigned j = 0; j < threads && workers.Start(work); ++j) {
            ++running;  // as many at once as the system allows
        }
    }
    if (workers.Empty()) {
        running = 1;
        work();
    }

    BatchOutcome outcome;
    std::unique_lock lock(mutex);
    for (std::size_t printed = 0; printed < count;) {
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished[printed] || running == 0; });
        if (!finished[printed] && running == 0) {
            // Left for the end: every thread has ended, and its stack is gone.
            lock.unlock();
            workers.JoinAll();
            ReturnFreeMemory();
            FileLines lines = convertOne(printed);
            lock.lock();
            finish(printed, std::move(lines));
        }
        for (; printed < count && finished[printed]; ++printed) {
            FileLines lines = std::move(results[printed]);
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

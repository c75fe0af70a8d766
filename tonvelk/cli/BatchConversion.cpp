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
    return FactsAt(path, true, file) && file.IsStream();
}

// Where a path leads, for telling whether two paths are the same place
// however they are spelled, through links and bind mounts: the file it is,
// for a stream, which is written into; otherwise its folder, as the file it
// is, and its own name there (an output is replaced, not followed).
using Place = std::tuple<std::uint64_t, std::uint64_t, std::string>;

Place PlaceOf(const std::string& path)
{
    if (const auto stream = FileAt(path); stream && IsStream(path)) {
        return {stream->volume, stream->file, {}};
    }
    // The name as given: on Windows the full path of a name such as aux.wav
    // is the device's.
    if (const auto folder = FileAt(FolderOf(path))) {
        return {folder->volume, folder->file, NameOf(PathOf(path).lexically_normal().filename())};
    }
    std::error_code error;
    return {0, 0, NameOf(fs::absolute(PathOf(path), error).lexically_normal())};  // no such folder: the path as it is
}

// The file itself, for what is replaced: a hard link or a bind-mounted name
// of an input is that input, whatever its place.
Place FileOf(const std::string& path, bool follow)
{
    const auto file = FileAt(path, follow);
    return file ? Place{file->volume, file->file, {}} : Place{0, 0, path};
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
            refuse(i, "would write " + output +
                          ", the file standard output writes into, where --report prints; "
                          "it is not converted");
        }
        const Place place = PlaceOf(output);
        if (const auto [first, isNew] = outputs.emplace(place, i); !isNew) {
            const std::size_t other = first->second;
            const std::string wayOut = "; neither is converted: convert one of them on its own, or give them "
                                       "outputs of their own (--name, --into)";
            refuse(other, "would write " + files[other].output + ", as " + files[i].input + " would too" + wayOut);
            refuse(i, "would write " + output + ", as " + files[other].input + " would too" + wayOut);
        }
        auto reader = inputs.find(place);
        if (reader == inputs.end() && std::get<2>(place).size() > 0) {
            // The same file by another name: a hard link, a bind mount.
            if (const auto byFile = inputFiles.find(FileOf(output, false));
                byFile != inputFiles.end() && byFile->second != i) {
                reader = inputs.find(PlaceOf(files[byFile->second].input));
            }
        }
        if (reader != inputs.end()) {
            const std::size_t other = reader->second;
            const std::string wayOut = "; write the outputs elsewhere with --into DIR";
            refuse(i, "would write over " + files[other].input + ", which is to be converted too; neither is" + wayOut);
            refuse(other,
                   "would be written over by the output of " + files[i].input + "; neither is converted" + wayOut);
        }
    }
    return reasons;
}

namespace {

// Each file's weight in the progress of the whole: its size, so that a
// minute of music counts for more than a click, and a little for every
// file, so that empty ones count too.
std::vector<double> WeightsOf(std::span<const BatchFile> files)
{
    std::vector<double> weights(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(PathOf(files[i].input), error);
        weights[i] = 4096.0 + (error ? 0.0 : static_cast<double>(size));
    }
    return weights;
}

// What the workers converting the files and the thread printing them
// share: how far each file is, its lines once it is finished, and the turns
// of the files that ran out of memory.
class BatchRun {
public:
    BatchRun(std::size_t count, const FileConversion& convert)
        : count_(count),
          convert_(convert),
          shares_(std::make_unique<std::atomic<double>[]>(count)),
          results_(count),
          finished_(count, false)
    {
    }

    // Starts up to `jobs` workers (as many as the system allows), or works
    // on the calling thread when it allows none.
    void Start(unsigned jobs);
    // On the calling thread: hands each file's lines to `print` in order, as
    // soon as they and those before them are there, and tells `progress`
    // how far the whole is a few times a second.
    BatchOutcome PrintInOrder(const std::vector<double>& weights,
                              const std::function<void(std::size_t index, const FileLines&)>& print,
                              const std::function<void(std::size_t filesDone, double done)>& progress);

private:
    // On each worker: converts the next file not yet taken, until none is left.
    void Work();
    FileLines ConvertOne(std::size_t i);
    void Finish(std::size_t i, FileLines lines);
    bool RetryAfterAnother(std::unique_lock<std::mutex>& lock);

    const std::size_t count_;
    const FileConversion& convert_;
    const std::unique_ptr<std::atomic<double>[]> shares_;
    std::vector<FileLines> results_;
    std::vector<bool> finished_;
    std::atomic<std::size_t> next_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()> work_ = [this] { Work(); };  // outlives the workers
    Workers workers_;
    const std::thread::id caller_ = std::this_thread::get_id();
    // A file that ran out of memory while others were being converted waits
    // for one of them to end, then is tried again; each end lets one waiting
    // file try, so they do not all run out again together. One that runs out
    // with none under way is left for the end: once every thread has ended
    // (their stacks and what they hold given back), the calling thread
    // converts those left one by one. Only a file that runs out of memory
    // there, alone, fails. All under `mutex_`.
    std::size_t converting_ = 0;  // files under way
    std::size_t waiting_ = 0;  // files waiting to be tried again
    std::size_t turns_ = 0;  // of them, how many may be tried again now
    std::size_t running_ = 0;  // threads still taking files
};

bool BatchRun::RetryAfterAnother(std::unique_lock<std::mutex>& lock)
{
    if (converting_ == 0) {
        return false;
    }
    ++waiting_;
    changed_.wait(lock, [&] { return turns_ > 0 || converting_ == 0; });
    --waiting_;
    turns_ -= turns_ > 0 ? 1 : 0;
    return true;
}

FileLines BatchRun::ConvertOne(std::size_t i)
{
    return convert_(i, [this, i](double done) { shares_[i].store(done, std::memory_order_relaxed); });
}

void BatchRun::Finish(std::size_t i, FileLines lines)
{
    shares_[i].store(1.0, std::memory_order_relaxed);
    results_[i] = std::move(lines);
    finished_[i] = true;
}

void BatchRun::Work()
{
    std::unique_lock lock(mutex_);
    for (std::size_t i; (i = next_++) < count_;) {
        FileLines lines;
        do {
            ++converting_;
            lock.unlock();
            lines = ConvertOne(i);
            lock.lock();
            --converting_;
        } while (lines.status == static_cast<int>(ExitStatus::OutOfMemory) && RetryAfterAnother(lock));
        if (lines.status != static_cast<int>(ExitStatus::OutOfMemory) || std::this_thread::get_id() == caller_) {
            Finish(i, std::move(lines));
        }
        turns_ += waiting_ > turns_ ? 1 : 0;
        changed_.notify_all();
    }
    --running_;
    changed_.notify_all();
}

void BatchRun::Start(unsigned jobs)
{
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), count_));
    SizeAllocatorArenas(threads);
    {
        const std::lock_guard lock(mutex_);
        for (unsigned j = 0; j < threads && workers_.Start(work_); ++j) {
            ++running_;  // as many at once as the system allows
        }
    }
    if (workers_.Empty()) {
        running_ = 1;
        Work();
    }
}

BatchOutcome BatchRun::PrintInOrder(const std::vector<double>& weights,
                                    const std::function<void(std::size_t index, const FileLines&)>& print,
                                    const std::function<void(std::size_t filesDone, double done)>& progress)
{
    double total = 0.0;
    for (const double weight : weights) {
        total += weight;
    }
    BatchOutcome outcome;
    std::unique_lock lock(mutex_);
    for (std::size_t printed = 0; printed < count_;) {
        changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished_[printed] || running_ == 0; });
        if (!finished_[printed] && running_ == 0) {
            // Left for the end: every thread has ended, and its stack is gone.
            lock.unlock();
            workers_.JoinAll();
            ReturnFreeMemory();
            FileLines lines = ConvertOne(printed);
            lock.lock();
            Finish(printed, std::move(lines));
        }
        for (; printed < count_ && finished_[printed]; ++printed) {
            FileLines lines = std::move(results_[printed]);
            lock.unlock();
            outcome.status = std::max(outcome.status, lines.status);
            outcome.failed += lines.status != 0 ? 1 : 0;
            print(printed, lines);
            lock.lock();
        }
        double done = 0.0;
        for (std::size_t i = 0; i < count_; ++i) {
            done += weights[i] * shares_[i].load(std::memory_order_relaxed);
        }
        const auto filesDone = static_cast<std::size_t>(std::count(finished_.begin(), finished_.end(), true));
        lock.unlock();
        progress(filesDone, done / total);
        lock.lock();
    }
    return outcome;
}

}  // namespace

BatchOutcome RunBatch(std::span<const BatchFile> files, unsigned jobs, const FileConversion& convert,
                      const std::function<void(std::size_t index, const FileLines&)>& print,
                      const std::function<void(std::size_t filesDone, double done)>& progress)
{
    const std::vector<double> weights = WeightsOf(files);
    BatchRun run(files.size(), convert);
    run.Start(jobs);
    return run.PrintInOrder(weights, print, progress);
}

}  // namespace tonvelk

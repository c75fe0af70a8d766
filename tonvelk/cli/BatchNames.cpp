/*
 * Turns the FILE arguments of a batch into entries of input and output names, and makes the
 * folders those outputs need. BatchEntries takes the arguments in order: a folder goes through
 * AddFolder and Collect, anything else becomes one entry directly, and both get their output name
 * from OutputOf. A failure is not thrown but kept as an entry with a refusal and a status, so the
 * other arguments still go ahead. BatchEntries makes no folder itself; MakeOutputFolder does that
 * later, one output at a time.
 */
#include "cli/BatchNames.h"

#include "conversion/Conversion.h"
#include "common/ConversionError.h"
#include "contract/Names.h"
#include "system/Paths.h"
#include "system/StandardInput.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tonvelk {
namespace {

namespace fs = std::filesystem;

int Status(ExitStatus status)
{
    return static_cast<int>(status);
}

// The output of `input`, found as `relative` under a folder argument (or,
// given itself, its own file name).
std::string OutputOf(const fs::path& input, const fs::path& relative, const BatchNaming& naming)
{
    // With `into` "out", a file found as a/b.wav gets out/a/b.wav as its base; without `into`,
    // `relative` plays no part.
    const fs::path base = naming.into.empty() ? input : PathOf(naming.into) / relative;
    const std::string extension = naming.decode ? ".wav" : kOutputSuffix;
    // stem() drops the last extension alone: take.1.wav becomes take.1, then take.1.bin.
    const fs::path name = naming.replaceExtension ? base.stem() : base.filename();
    return NameOf(base.parent_path() / name) + extension;
}

bool Hidden(const fs::path& path)
{
    return NameOf(path.filename()).starts_with('.');
}

// The files in `folder` that the conversion takes, relative to it and in
// the order of their names, and whether it has subfolders left unread.
struct FolderFiles {
    std::vector<fs::path> files;
    // Set with or without recursion, but not for hidden folders; AddFolder needs it for its hint.
    bool subfolders = false;
};

template <typename Iterator>
FolderFiles Collect(const fs::path& folder, const BatchNaming& naming, std::error_code& error)
{
    const auto action = naming.decode ? ConversionRequest::Action::Decode : ConversionRequest::Action::Encode;
    FolderFiles found;
    Iterator it(folder, fs::directory_options::skip_permission_denied, error);
    // increment() reports through `error` instead of throwing, and a failure ends the loop with
    // the files found so far still in `found`.
    for (; !error && it != Iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code ignored;
        if (Hidden(entry.path())) {
            if constexpr (std::is_same_v<Iterator, fs::recursive_directory_iterator>) {
                // This has to come before the next increment, which would otherwise step into the
                // hidden folder and take its files.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (entry.is_directory(ignored)) {
            found.subfolders = true;
        } else if (entry.is_regular_file(ignored) && TakesAsInput(NameOf(entry.path()), action)) {
            found.files.push_back(entry.path().lexically_relative(folder));
        }
    }
    // Directory iterators promise no order. Paths compare part by part, so a/z.wav comes before
    // a-b.wav.
    std::sort(found.files.begin(), found.files.end());
    return found;
}

// The entries a folder argument stands for, or one that says why none.
void AddFolder(const std::string& folder, const BatchNaming& naming, std::vector<BatchEntry>& entries)
{
    std::error_code error;
    const FolderFiles found = naming.recursive ? Collect<fs::recursive_directory_iterator>(PathOf(folder), naming, error)
                                               : Collect<fs::directory_iterator>(PathOf(folder), naming, error);
    // Files collected before the error are dropped: the folder yields this single refusal.
    if (error) {
        entries.push_back({{folder, {}}, Status(ExitStatus::InputUnreadable), "cannot be read: " + error.message()});
        return;
    }
    if (found.files.empty()) {
        const std::string hint = found.subfolders && !naming.recursive ? " (--recursive takes its subfolders too)" : "";
        entries.push_back({{folder, {}},
                           Status(ExitStatus::InputUnreadable),
                           std::string("is a folder with no file in it to ") + (naming.decode ? "decode" : "convert") +
                               hint});
        return;
    }
    for (const fs::path& relative : found.files) {
        const fs::path input = PathOf(folder) / relative;
        entries.push_back({{NameOf(input), OutputOf(input, relative, naming)}, 0, {}});
    }
}

}  // namespace

std::vector<BatchEntry> BatchEntries(std::span<const std::string> arguments, const BatchNaming& naming)
{
    std::vector<BatchEntry> entries;
    for (const std::string& argument : arguments) {
        std::error_code ignored;
        // A name that does not exist is no folder either: it becomes an ordinary entry, and its
        // conversion reports the failure.
        if (fs::is_directory(PathOf(argument), ignored)) {
            AddFolder(argument, naming, entries);
            continue;
        }
        // Standard input has no name to write beside.
        const fs::path input = argument == kStandardInputName ? fs::path(".") / PathOf(argument) : PathOf(argument);
        // Only the file name goes under `into`, so x/coin.wav and y/coin.wav get the same output;
        // ConvertBatch looks for such clashes.
        entries.push_back({{NameOf(input), OutputOf(input, input.filename(), naming)}, 0, {}});
    }
    // Decoded outputs named like the originals could land on them: a
    // coin.bin made from coin.wav decodes to coin.wav.
    if (naming.decode && naming.replaceExtension) {
        for (BatchEntry& entry : entries) {
            std::error_code ignored;
            // symlink_status does not follow links, so a dangling link at the output counts as
            // existing too. Entries already refused keep their first reason.
            if (entry.refusal.empty() && fs::exists(fs::symlink_status(PathOf(entry.file.output), ignored))) {
                entry.status = Status(ExitStatus::Usage);
                entry.refusal = "would replace the existing " + entry.file.output +
                                ", which --decode with --name=replace never does; remove it, or use --name=append";
            }
        }
    }
    return entries;
}

std::string MakeOutputFolder(const std::string& output)
{
    const fs::path folder = PathOf(output).parent_path();
    std::error_code error;
    // An output without a folder part goes into the current folder, so nothing has to be made.
    if (folder.empty() || fs::is_directory(folder, error)) {
        return {};
    }
    fs::create_directories(folder, error);
    return error ? "cannot make the folder " + NameOf(folder) + ": " + error.message() : std::string();
}

}  // namespace tonvelk

#include "cli/BatchNames.h"

#include "conversion/Conversion.h"
#include "common/ConversionError.h"
#include "contract/Names.h"
#include "system/Files.h"
#include "system/Paths.h"
#include "system/StandardInput.h"

#include <algorithm>
#include <cerrno>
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

// What a walk found in a folder: the files the conversion takes, relative
// to it, and those it had to leave out, each with why (an entry that cannot
// be read, or vanished); in the order of their names. And whether it has
// subfolders left unread.
struct FolderFiles {
    std::vector<std::pair<fs::path, std::string>> files;  // with an empty reason when taken
    // Set with or without recursion, but not for hidden folders; AddFolder needs it for its hint.
    bool subfolders = false;
};

std::string CannotRead(const std::error_code& error)
{
    return "cannot be read: " + error.message();
}

// Walks `relative` under `root`, into its subfolders too with `recursive`
// (links to folders are not followed). A subfolder that cannot be read or
// vanishes loses only itself, and is named; so is every entry that cannot
// be told or read. False, with `error`, when `relative` itself cannot be
// read.
bool Walk(const fs::path& root, const fs::path& relative, const BatchNaming& naming, FolderFiles& found,
          std::error_code& error)
{
    const auto action = naming.decode ? ConversionRequest::Action::Decode : ConversionRequest::Action::Encode;
    fs::directory_iterator it(root / relative, error);
    if (error) {
        return false;
    }
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (Hidden(entry.path())) {
            continue;
        }
        const fs::path name = relative / entry.path().filename();
        // Told by the system room, not the C library: on Windows that one
        // takes aux.wav or nul.wav in any folder for a device.
        const std::string path = NameOf(entry.path());
        FileFacts own;
        if (!FactsAt(path, false, own)) {
            found.files.emplace_back(name, CannotRead(std::error_code(errno, std::generic_category())));
            continue;
        }
        FileFacts target;
        const bool link = own.kind == FileKind::Link;
        if (own.kind == FileKind::Folder || (link && FactsAt(path, true, target) && target.kind == FileKind::Folder)) {
            found.subfolders = true;
            std::error_code inner;
            if (naming.recursive && !link && !Walk(root, name, naming, found, inner)) {
                found.files.emplace_back(name, CannotRead(inner) + " (a folder)");
            }
            continue;
        }
        // Anything but a folder is opened: a link to nothing or a FIFO is
        // named as what cannot be read, a file no reader takes is left out.
        std::string unreadable;
        if (TakesAsInput(path, action, &unreadable)) {
            found.files.emplace_back(name, "");
        } else if (!unreadable.empty()) {
            found.files.emplace_back(name, unreadable);
        }
    }
    if (error) {
        // Part of the folder was read: what is missing is named by it.
        found.files.emplace_back(relative.empty() ? fs::path(".") : relative,
                                 CannotRead(error) + " (a folder, read in part)");
        error.clear();
    }
    return true;
}

// The entries a folder argument stands for, or one that says why none.
void AddFolder(const std::string& folder, const BatchNaming& naming, std::vector<BatchEntry>& entries)
{
    std::error_code error;
    FolderFiles found;
    if (!Walk(PathOf(folder), {}, naming, found, error)) {
        entries.push_back({{folder, {}}, Status(ExitStatus::InputUnreadable), CannotRead(error) + " (a folder)"});
        return;
    }
    std::sort(found.files.begin(), found.files.end());
    if (found.files.empty()) {
        const std::string hint = found.subfolders && !naming.recursive ? " (--recursive takes its subfolders too)" : "";
        entries.push_back(
            {{folder, {}},
             Status(ExitStatus::InputUnreadable),
             std::string("is a folder with no file in it to ") + (naming.decode ? "decode" : "convert") + hint});
        return;
    }
    for (const auto& [relative, reason] : found.files) {
        const fs::path input = PathOf(folder) / relative;
        if (reason.empty()) {
            entries.push_back({{NameOf(input), OutputOf(input, relative, naming)}, 0, {}});
        } else {
            // Left out, and said so: the count at the end and the status include it.
            entries.push_back({{NameOf(input), {}}, Status(ExitStatus::InputUnreadable), reason});
        }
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

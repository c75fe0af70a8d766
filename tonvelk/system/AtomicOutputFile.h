#pragma once

#include "common/OutputFile.h"

#include <memory>
#include <string>

namespace tonvelk {

// The folder `path` is in: where its temporary file goes.
std::string FolderOf(const std::string& path);

// An output file that appears complete or not at all. The data goes to a
// temporary file in the output's folder, made at once, so a folder that is
// missing or cannot be written in, a name too long for it, and an existing
// output the rename could not replace (see ReplaceChecks.h) show before any
// work is done. Everything happens relative to the folder's descriptor, so
// only the name, not the folder's path, is bound by the system's limits.
//
// Where the file system allows it (O_TMPFILE: ext4, xfs, btrfs, tmpfs...)
// the temporary file has no name while it is written, so nothing is left
// behind whatever ends the program, SIGKILL included; Commit() gives it a
// hidden name (.tonvelk-XXXXXX) only once it is complete and synced, and at
// once renames it over the output. Elsewhere it is a named .tonvelk-XXXXXX
// file from the start, which a signal the program can catch removes (see
// SignalCleanup.h) but SIGKILL leaves.
//
// On Windows the temporary file is named from the start and marked for
// deletion while it is written, so the system removes it however the program
// ends; Commit() keeps it and moves it over the output.
//
// The rename replaces a symbolic link at the output instead of writing
// through it. Until then an existing output stays untouched, and destroying
// the object without Commit() leaves no file.
//
// With `neverReplace` (why, in words that follow "and "), Commit() puts the
// file in place only where nothing is, in the one step that moves it there
// (renameat2 with RENAME_NOREPLACE, or link and unlink where the file system
// has no such rename; MoveFileExW without MOVEFILE_REPLACE_EXISTING), so a
// file that appeared at the output meanwhile stays as it is and Commit()
// fails (status 4) saying so.
class AtomicOutputFile final : public OutputFile {
public:
    explicit AtomicOutputFile(std::string path, std::string neverReplace = {});
    ~AtomicOutputFile() override;

    void Write(std::span<const std::uint8_t> bytes) override;
    void Commit() override;
    bool Restartable() const override { return true; }
    void Restart() override;

private:
    // What one system alone keeps about the file (on Linux the folder's
    // descriptor, the signal handlers' slot, what went to the disk so far),
    // defined with that system's implementation.
    struct SystemState;

    void OpenFolder();
    void CheckNameLength();
    void CreateNamed();
    void Discard() noexcept;

    [[noreturn]] void ThrowAppeared() const;
    void PutInPlaceOfNothing();

    std::string path_;
    std::string neverReplace_;
    std::string folder_;
    std::string name_;  // the output's name in its folder
    int fd_ = -1;
    std::string tempName_;  // the temporary file's name, once it has one
    std::unique_ptr<SystemState> system_;
};

}  // namespace tonvelk

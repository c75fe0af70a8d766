#pragma once

#include "output/OutputFile.h"

#include <string>

namespace tonvelk {

// The folder `path` is in: where its temporary file goes.
std::string FolderOf(const std::string& path);

// An output file that appears complete or not at all. The data goes to a
// temporary file in the output's folder, made at once, so a folder that is
// missing or cannot be written in, or a name too long for it, shows before
// any work is done. Commit() syncs it and renames it over the output, which
// replaces a symbolic link there instead of writing through it. Until then an
// existing output stays untouched, and destroying the object without
// Commit() removes the temporary file; so does a signal that ends the program
// (see SignalCleanup.h).
class AtomicOutputFile final : public OutputFile {
public:
    explicit AtomicOutputFile(std::string path);
    ~AtomicOutputFile() override;

    void Write(std::span<const std::uint8_t> bytes) override;
    void Commit() override;
    bool Restartable() const override { return true; }
    void Restart() override;

private:
    void CheckNameLength(const std::string& folder);
    void StartWriteBack();
    void Discard() noexcept;

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t writeBackStart_ = 0;
};

}  // namespace tonvelk

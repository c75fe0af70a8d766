#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tonvelk {

// An output file that appears complete or not at all. The data goes to a
// temporary file in the output's directory; Commit() syncs it and renames it
// over the output, which replaces a symbolic link there instead of writing
// through it. Until then an existing output stays untouched, and destroying
// the object without Commit() removes the temporary file.
class AtomicOutputFile {
public:
    explicit AtomicOutputFile(std::string path);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    void Write(std::span<const std::uint8_t> bytes);
    void Commit();

    // Makes SIGINT, SIGTERM and SIGHUP remove the temporary file before the
    // program ends by that signal. Call once at start-up.
    static void RemoveTemporaryOnSignals();

private:
    void StartWriteBack();
    void Discard() noexcept;

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t writeBackStart_ = 0;
};

}  // namespace tonvelk

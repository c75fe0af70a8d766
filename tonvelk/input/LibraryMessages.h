#pragma once

namespace tonvelk {

// The libraries under libsndfile print messages of their own (an MP3
// decoder's warnings, for example) on standard error, where the program's
// one-line reason must stay alone.

// Makes LibraryMessagesSilenced send those messages to /dev/null. Called once
// at start-up by the program; tests and fuzzers leave standard error as it is.
void SilenceLibraryMessages();

// Points standard error at /dev/null for as long as it lives, once
// SilenceLibraryMessages has been called; does nothing otherwise.
class LibraryMessagesSilenced {
public:
    LibraryMessagesSilenced();
    ~LibraryMessagesSilenced();
    LibraryMessagesSilenced(const LibraryMessagesSilenced&) = delete;
    LibraryMessagesSilenced& operator=(const LibraryMessagesSilenced&) = delete;
};

}  // namespace tonvelk

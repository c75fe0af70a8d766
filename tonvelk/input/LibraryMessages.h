#pragma once

#include <ostream>

namespace tonvelk {

// The libraries under libsndfile print messages of their own (an MP3
// decoder's warnings, for example) on standard error, where the program's
// one-line reason must stay alone.
//
// Standard error is one descriptor for the whole process, so while any
// thread has it silenced, it is silenced for all. The program's own messages
// therefore never go through descriptor 2: they go to ProgramMessages(), a
// duplicate of standard error taken at start-up, which no silencing touches.

// Makes LibraryMessagesSilenced send those messages to /dev/null, and
// ProgramMessages() write to the duplicate. Called once at start-up by the
// program, before any other thread runs; tests and fuzzers leave standard
// error as it is.
void SilenceLibraryMessages();

// Where the program writes its own messages: standard error as it was at
// start-up. std::cerr until SilenceLibraryMessages() has been called.
std::ostream& ProgramMessages();

// Points standard error at /dev/null for as long as it lives, once
// SilenceLibraryMessages has been called; does nothing otherwise. Several
// may live at once, on any threads: standard error comes back when the last
// one ends.
class LibraryMessagesSilenced {
public:
    LibraryMessagesSilenced();
    ~LibraryMessagesSilenced();
    LibraryMessagesSilenced(const LibraryMessagesSilenced&) = delete;
    LibraryMessagesSilenced& operator=(const LibraryMessagesSilenced&) = delete;
};

}  // namespace tonvelk

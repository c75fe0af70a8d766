#pragma once

#include "cli/BatchConversion.h"

#include <span>
#include <string>
#include <vector>

namespace tonvelk {

// How a batch's FILE arguments become its files and their outputs' names.
struct BatchNaming {
    std::string into;  // the outputs' folder; empty: beside each input
    bool replaceExtension = false;  // coin.wav into coin.bin, not coin.wav.bin
    bool decode = false;  // the outputs are .wav, the inputs 4-bit ADPCM
    bool recursive = false;  // a folder stands for its subfolders' files too
};

// One file of a batch, or a FILE that cannot stand for any: with a refusal
// and its exit status it is not converted.
struct BatchEntry {
    BatchFile file;
    int status = 0;
    std::string refusal;
};

// The files `arguments` stand for, in their order. A file is itself ("-" is
// the file ./-). A folder stands for the files in it that the conversion
// takes (see TakesAsInput: what a reader opens, whatever the name's
// extension), in the order of their names, leaving out those whose names
// start with a dot; with `recursive`, those of its subfolders too (links to
// folders are not followed). Each file's output is its own path with .bin
// (.wav with `decode`) appended, or its extension replaced; with `into`, in
// that folder under the file's name, or for a file found in a folder, under
// its path relative to that folder.
std::vector<BatchEntry> BatchEntries(std::span<const std::string> arguments, const BatchNaming& naming);

// Makes the folder that `output` is to be written in, and the folders on
// the way, where missing. Why it could not, or empty.
std::string MakeOutputFolder(const std::string& output);

}  // namespace tonvelk

#pragma once

#include "conversion/Conversion.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonvelk {

// What a command line asks for.
struct Arguments {
    // Analyze: measure the input (each FILE) and print one line on it, in
    // JSON with `json`; no output.
    enum class Action { Encode, Decode, Analyze, Help, Version };

    Action action = Action::Encode;
    EncodeOptions encode;
    bool report = false;  // print one line on what came out
    bool json = false;
    bool failOnWarning = false;  // a warning fails the conversion
    bool force = false;  // what is refused to keep a file from harm is done all the same
    std::string input;
    std::string output;
    // With --batch: the files, and where their outputs go (empty: beside
    // each) and how many are converted at once (0: one per processor).
    bool batch = false;
    std::vector<std::string> inputs;
    std::string into;
    unsigned jobs = 0;
    // A FILE that is a folder stands for its subfolders' files too.
    bool recursive = false;
    // Each output's name: FILE's with .bin (.wav with --decode) appended,
    // or with its extension replaced.
    bool replaceExtension = false;
};

// An option of the command line, for the parser and for --help.
struct OptionDescription {
    std::string_view name;
    std::string_view meaning;  // lines separated by '\n'
    std::string_view value = {};  // what follows the option, if anything
};

std::span<const OptionDescription> OptionDescriptions();

// A command line it cannot follow, and why.
struct UsageError {
    std::string reason;  // empty when the usage line says it all
};

// Reads a command line (the arguments after the program name):
//   [OPTION...] INPUT OUTPUT   or   --help   or   --version
//   or   --batch [OPTION...] FILE...   or   [OPTION...] --analyze INPUT
// (--analyze among the options, before any "--", takes no OUTPUT).
// One parser reads the options of both. In a single run the last two
// arguments are always INPUT and OUTPUT, whatever they look like: the window
// program passes a user's file names unchanged. (One exception: an INPUT that
// reads as an option and names no file means OUTPUT was left out, unless
// "--" came just before.) Every argument before them must be an option, its
// value attached ("--gain=-6") or, unless it is optional, the next argument.
// After --batch, which comes first, every argument starting with '-' (but
// "-" alone) is an option, the others are files, and after "--" all are
// files. Throws UsageError, whose reason names the arguments as given.
Arguments ParseArguments(std::span<const std::string> arguments);

}  // namespace tonvelk

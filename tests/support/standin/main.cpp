// A stand-in for the converter, for the window's tests: copied into a folder
// of its own as tonvelk.exe (see ../StandInConverter.h). It writes the
// arguments it was given to a file "record" beside itself, one NUL after
// each, and the side channel's descriptor number (TONVELK_PROGRESS_FD) to
// "progress-fd", then behaves as its environment tells it,
// in this order:
//   STANDIN_IGNORE_TERM  ignore SIGTERM (only SIGKILL ends it)
//   STANDIN_TELL         side-channel lines separated by '|', each after
//                        STANDIN_PAUSE_MS milliseconds (default 100)
//   STANDIN_GATE         wait until this file exists before going on
//   STANDIN_HOLD         wait until a file INPUT.go exists, so runs on
//                        different inputs end one by one
//   STANDIN_SECONDS      work this many seconds as the real converter does:
//                        a temporary file OUTPUT.part, "progress" lines ten
//                        times a second, the file renamed to OUTPUT at the
//                        end; on SIGTERM the file is removed and it ends by
//                        that signal
//   STANDIN_FLOOD        write "progress" lines as fast as the pipe takes
//                        them, for this many seconds
//   STANDIN_WARNINGS     this many warnings "warning number N"
//   STANDIN_LONG_WARNING one warning of this many characters, written in
//                        pieces of 777 bytes, so the reads fall anywhere
//   STANDIN_SIDE         at the end, write this to the side channel as it is
//   STANDIN_STDERR       write this to standard error
//   STANDIN_CRASH        end by a segmentation fault
//   STANDIN_STATUS       exit with this status (0 when unset)
#include "contract/SideChannel.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

int side = -1;
std::string partPath;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void WriteAll(int fd, const std::string& bytes, std::size_t piece = std::string::npos)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t size = std::min(piece, bytes.size() - done);
        const ssize_t wrote = ::write(fd, bytes.data() + done, size);
        if (wrote <= 0)
            return;
        done += std::size_t(wrote);
    }
}

// One line on the side channel: formatted by the converter's own rules
// (contract/), or as a test script spells it, wrong on purpose perhaps.
void Tell(const std::string& line)
{
    if (side >= 0)
        WriteAll(side, line + '\n');
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void OnTerm(int)
{
    if (!partPath.empty())
        ::unlink(partPath.c_str());
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
}

void Record(int argc, char** argv)
{
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(argv[i]) + '\0';
    const std::string temporary = folder + "record." + std::to_string(::getpid());
    WriteFile(temporary, arguments);
    std::rename(temporary.c_str(), (folder + "record").c_str());
    WriteFile(folder + "progress-fd", Env(tonvelk::side::kVariable));
}

void Work(int seconds, const std::string& output)
{
    partPath = output + ".part";
    WriteFile(partPath, {});
    Tell(tonvelk::side::Format(tonvelk::side::Progress{0.0}));
    const int steps = seconds * 10;
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(100ms);
        Tell(tonvelk::side::Format(tonvelk::side::Progress{double(step) / steps}));
    }
    std::rename(partPath.c_str(), output.c_str());
    partPath.clear();
}

void Flood(int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += tonvelk::side::Format(tonvelk::side::Progress{i / 1000.0}) + '\n';
    while (std::chrono::steady_clock::now() < end)
        WriteAll(side, lines);
}

void TellEach(const std::string& lines, int pauseMs)
{
    std::size_t from = 0;
    while (from <= lines.size()) {
        const std::size_t bar = std::min(lines.find('|', from), lines.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        const std::string line = lines.substr(from, bar - from);
        Tell(line);
        from = bar + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Env("STANDIN_IGNORE_TERM").empty())
        std::signal(SIGTERM, SIG_IGN);
    else
        std::signal(SIGTERM, OnTerm);
    Record(argc, argv);
    if (const std::string fd = Env(tonvelk::side::kVariable); !fd.empty())
        side = std::atoi(fd.c_str());

    if (const std::string lines = Env("STANDIN_TELL"); !lines.empty()) {
        const std::string pause = Env("STANDIN_PAUSE_MS");
        TellEach(lines, pause.empty() ? 100 : std::atoi(pause.c_str()));
    }
    if (const std::string gate = Env("STANDIN_GATE"); !gate.empty()) {
        while (::access(gate.c_str(), F_OK) != 0)
            std::this_thread::sleep_for(20ms);
    }
    if (!Env("STANDIN_HOLD").empty() && argc > 1) {
        while (::access((std::string(argv[1]) + ".go").c_str(), F_OK) != 0)
            std::this_thread::sleep_for(20ms);
    }
    if (const std::string seconds = Env("STANDIN_SECONDS"); !seconds.empty() && argc > 2)
        Work(std::atoi(seconds.c_str()), argv[2]);
    if (const std::string seconds = Env("STANDIN_FLOOD"); !seconds.empty() && side >= 0)
        Flood(std::atoi(seconds.c_str()));
    if (const int count = std::atoi(Env("STANDIN_WARNINGS").c_str()); count > 0) {
        for (int i = 1; i <= count; ++i)
            Tell(tonvelk::side::Format(tonvelk::side::Warning{"number " + std::to_string(i)}));
    }
    if (const int length = std::atoi(Env("STANDIN_LONG_WARNING").c_str()); length > 0 && side >= 0)
        WriteAll(side, tonvelk::side::Format(tonvelk::side::Warning{std::string(std::size_t(length), 'w')}) + '\n',
                 777);
    if (const std::string text = Env("STANDIN_SIDE"); !text.empty() && side >= 0)
        WriteAll(side, text);
    if (const std::string text = Env("STANDIN_STDERR"); !text.empty())
        WriteAll(2, text);
    if (!Env("STANDIN_CRASH").empty())
        std::raise(SIGSEGV);
    return std::atoi(Env("STANDIN_STATUS").c_str());
}

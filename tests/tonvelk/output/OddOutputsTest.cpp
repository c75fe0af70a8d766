// What the converter does with an OUTPUT that is not a plain new file: it
// writes into what takes a stream (standard output, a FIFO, a character
// device, a socket) and replaces none of them; it refuses the rest before it
// reads any audio, with one line naming the real culprit.

#include "support/Expected.h"
#include "support/RunProgram.h"
#include "support/Signals.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tonvelk {
namespace {

using namespace fixtures;
using Names = std::vector<std::string>;

// A file descriptor the test owns.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) { }
    ~Fd() { Reset(); }
    Fd& operator=(Fd&& other) noexcept
    {
        Reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    int Get() const { return fd_; }
    void Reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Everything that can be read from `fd` now, without waiting.
Bytes ReadAvailable(int fd)
{
    Bytes bytes;
    std::uint8_t buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// Where one case happens: OUTPUT is made in `dir`, where the converter runs.
struct Scene {
    ~Scene()
    {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            (*it)();
        }
    }

    TempDir dir;
    Fd reader;  // the reading end of a FIFO, or a listening socket
    bool listening = false;
    std::vector<std::function<void()>> undo;  // what must be undone before the folder can go

    // What the converter sent to the reader.
    Bytes Received()
    {
        if (!listening) {
            return ReadAvailable(reader.Get());
        }
        // The converter has ended: its connection waits in the backlog, its
        // bytes in the socket.
        const Fd connection(::accept4(reader.Get(), nullptr, nullptr, SOCK_NONBLOCK));
        return ReadAvailable(connection.Get());
    }
};

void MakeFifoWithReader(Scene& s, const std::string& name)
{
    ASSERT_EQ(::mkfifo((s.dir / name).c_str(), 0600), 0);
    // Open before the converter: its open for writing then finds a reader.
    s.reader = Fd(::open((s.dir / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(s.reader.Get(), 0);
}

void MakeListeningSocket(Scene& s, const std::string& name)
{
    s.reader = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = s.dir / name;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(s.reader.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(s.reader.Get(), 1), 0);
    s.listening = true;
}

// A device node of our own, so nothing of the system's is at stake: a twin
// of /dev/null, or a block device (never opened) numbered like a loop device.
void MakeDeviceNode(Scene& s, const std::string& name, mode_t kind)
{
    struct stat null { };
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const std::string path = s.dir / name;
    if (::mknod(path.c_str(), kind | 0600, S_ISCHR(kind) ? null.st_rdev : makedev(7, 0)) != 0) {
        GTEST_SKIP() << "cannot make device nodes here: " << std::strerror(errno);
    }
    if (S_ISCHR(kind) && Fd(::open(path.c_str(), O_WRONLY)).Get() < 0) {
        GTEST_SKIP() << "device nodes do not open in the temporary folder: " << std::strerror(errno);
    }
}

void MakeFolder(Scene& s, const std::string& name)
{
    ASSERT_EQ(::mkdir((s.dir / name).c_str(), 0755), 0);
}

// A folder only root could write in, with a file that anyone may write.
void MakeLockedFolder(Scene& s)
{
    if (const std::string why = WhyPermissionsCannotBeTested(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    MakeFolder(s, "locked");
    WriteFile(s.dir / "locked/old.bin", kPrevious);
    ::chmod((s.dir / "locked/old.bin").c_str(), 0666);
    ::chmod((s.dir / "locked").c_str(), 0555);
}

// A folder anyone may write in (with `folderMode`), holding root's old.bin
// with `fileMode`: what the final rename would replace, though "nobody" must
// not replace it.
void MakeOthersFile(Scene& s, const std::string& folder, mode_t folderMode, mode_t fileMode)
{
    if (const std::string why = WhyPermissionsCannotBeTested(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    MakeFolder(s, folder);
    WriteFile(s.dir / (folder + "/old.bin"), kPrevious);
    ::chmod((s.dir / (folder + "/old.bin")).c_str(), fileMode);
    ::chmod((s.dir / folder).c_str(), folderMode);
}

// old.bin with a file attribute (chattr), cleared again afterwards.
void MakeFileWithAttribute(Scene& s, int attribute)
{
    const std::string path = s.dir / "old.bin";
    WriteFile(path, kPrevious);
    const Fd file(::open(path.c_str(), O_RDONLY));
    int flags = 0;
    if (::ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) != 0) {
        GTEST_SKIP() << "no file attributes here: " << std::strerror(errno);
    }
    flags |= attribute;
    if (::ioctl(file.Get(), FS_IOC_SETFLAGS, &flags) != 0) {
        GTEST_SKIP() << "cannot set file attributes here: " << std::strerror(errno);
    }
    s.undo.push_back([path] {
        const Fd again(::open(path.c_str(), O_RDONLY));
        int cleared = 0;
        ::ioctl(again.Get(), FS_IOC_SETFLAGS, &cleared);
    });
}

// old.bin with another file bind-mounted on it.
void MakeBindMountedFile(Scene& s)
{
    WriteFile(s.dir / "old.bin", kPrevious);
    WriteFile(s.dir / "source.bin", kPrevious);
    if (::mount((s.dir / "source.bin").c_str(), (s.dir / "old.bin").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    }
    s.undo.push_back([path = s.dir / "old.bin"] { ::umount2(path.c_str(), MNT_DETACH); });
}

// Folders nested so deep that OUTPUT's path is just under the system's
// limit (4096): the folder's path plus a temporary name would not fit.
const std::vector<std::string> kDeepFolders = [] {
    std::vector<std::string> names(16, std::string(250, 'd'));
    names.emplace_back(68, 'e');
    return names;
}();
const std::string kDeepOutput = [] {
    std::string path;
    for (const std::string& name : kDeepFolders) {
        path += name + "/";
    }
    return path + "o.bin";
}();

void MakeDeepFolders(Scene& s)
{
    std::string path = s.dir.Path();
    const Fd top(::open(path.c_str(), O_PATH | O_DIRECTORY));
    std::vector<int> folders = {top.Get()};
    for (const std::string& name : kDeepFolders) {
        ASSERT_EQ(::mkdirat(folders.back(), name.c_str(), 0755), 0);
        folders.push_back(::openat(folders.back(), name.c_str(), O_PATH | O_DIRECTORY));
    }
    for (std::size_t i = folders.size() - 1; i > 0; --i) {
        ::close(folders[i]);
    }
    // The whole path is too long for the usual removal: undone step by step.
    s.undo.push_back([top = s.dir.Path().string()] {
        std::vector<int> fds = {::open(top.c_str(), O_PATH | O_DIRECTORY)};
        for (const std::string& name : kDeepFolders) {
            fds.push_back(::openat(fds.back(), name.c_str(), O_PATH | O_DIRECTORY));
        }
        ::unlinkat(fds.back(), "o.bin", 0);
        for (std::size_t i = kDeepFolders.size(); i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], kDeepFolders[i - 1].c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    });
}

enum class Receives { Nothing, Reader, StandardOutput };

struct OddOutput {
    const char* name;
    std::string output;  // as given to the converter, which runs in the scene's folder
    std::function<void(Scene&)> make;
    int status;
    std::string reason;  // of the one line on standard error; none on success
    Names after;  // what the scene's folder holds afterwards, each entry of the kind it was
    Receives receives = Receives::Nothing;
    bool asNobody = false;
    std::string kept{};  // a file in the scene that must keep what it held (kPrevious)
    bool closedStandardOutput = false;  // started with standard output closed
};

void PrintTo(const OddOutput& value, std::ostream* out)
{
    *out << value.name;
}

std::map<std::string, mode_t> KindsOfEntries(const TempDir& dir)
{
    std::map<std::string, mode_t> kinds;
    for (const std::string& name : dir.Entries()) {
        struct stat info { };
        ::lstat((dir / name).c_str(), &info);
        kinds[name] = info.st_mode & S_IFMT;
    }
    return kinds;
}

class ConverterOutput : public testing::TestWithParam<OddOutput> {
protected:
    static void SetUpTestSuite()
    {
        inputs = new TempDir;
        ::chmod(inputs->Path().c_str(), 0755);
        WriteFile(*inputs / "small.wav", PcmWav(kKnownSamples));
        // A sparse gigabyte of silence: minutes of work at the default
        // setting, so a refusal that waited for the conversion would time out.
        Bytes head = Wav({{"fmt ", FormatBody()}, {"data", {}, 1u << 30}});
        head.resize(44);
        WriteFile(*inputs / "big.wav", head);
        ::truncate((*inputs / "big.wav").c_str(), (1 << 30) + 44);
        ::chmod((*inputs / "big.wav").c_str(), 0644);
    }
    static void TearDownTestSuite() { delete inputs; }

    static TempDir* inputs;
};
TempDir* ConverterOutput::inputs = nullptr;

TEST_P(ConverterOutput, IsWrittenIntoOrRefusedBeforeAnyAudioIsRead)
{
    const OddOutput& c = GetParam();
    Scene scene;
    ::chmod(scene.dir.Path().c_str(), 0755);
    if (c.make) {
        c.make(scene);
    }
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const auto kindsBefore = KindsOfEntries(scene.dir);

    const std::string input = *inputs / (c.status == 0 ? "small.wav" : "big.wav");
    RunOptions options;
    options.workingDirectory = scene.dir.Path().string();
    options.asUnprivilegedUser = c.asNobody;
    options.closeStandardOutput = c.closedStandardOutput;
    const Names args = c.status == 0 ? Names{"--fast", input, c.output} : Names{input, c.output};
    const RunResult r = RunConverter(args, options);

    EXPECT_EQ(r.exitStatus, c.status) << "signal " << r.signal;
    EXPECT_EQ(r.err, c.reason.empty() ? "" : Line(input, c.reason));
    if (c.status != 0) {
        // Measuring the sound for --normalize or --trim reads all of it: the
        // output is refused before that too.
        const RunResult measured = RunConverter({"--normalize", "--trim", input, c.output}, options);
        EXPECT_EQ(measured.exitStatus, c.status) << "signal " << measured.signal;
        EXPECT_EQ(measured.err, r.err);
    }
    EXPECT_EQ(scene.dir.Entries(), c.after) << "no temporary file left, nothing added";
    EXPECT_EQ(KindsOfEntries(scene.dir), kindsBefore) << "nothing replaced";
    switch (c.receives) {
    case Receives::Reader:
        EXPECT_EQ(scene.Received(), kKnownBytes);
        break;
    case Receives::StandardOutput:
        EXPECT_EQ(r.out, std::string(kKnownBytes.begin(), kKnownBytes.end()));
        break;
    case Receives::Nothing:
        EXPECT_EQ(r.out, "");
        break;
    }
    if (!c.kept.empty()) {
        EXPECT_EQ(ReadFile(scene.dir / c.kept), kPrevious);
        if (const auto slash = c.kept.find('/'); slash != std::string::npos) {
            EXPECT_EQ(scene.dir.Entries(c.kept.substr(0, slash)), Names{c.kept.substr(slash + 1)});
        }
    }
}

const std::string kLongName(256, 'a');

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConverterOutput,
    testing::Values(
        OddOutput{"fifo_with_reader",
                  "fifo",
                  [](Scene& s) { MakeFifoWithReader(s, "fifo"); },
                  0,
                  "",
                  {"fifo"},
                  Receives::Reader},
        OddOutput{"link_to_fifo",
                  "link",
                  [](Scene& s) {
                      MakeFifoWithReader(s, "fifo");
                      ASSERT_EQ(::symlink("fifo", (s.dir / "link").c_str()), 0);
                  },
                  0,
                  "",
                  {"fifo", "link"},
                  Receives::Reader},
        OddOutput{"socket_with_listener",
                  "socket",
                  [](Scene& s) { MakeListeningSocket(s, "socket"); },
                  0,
                  "",
                  {"socket"},
                  Receives::Reader},
        OddOutput{"character_device", "null", [](Scene& s) { MakeDeviceNode(s, "null", S_IFCHR); }, 0, "", {"null"}},
        OddOutput{"standard_output", "-", {}, 0, "", {}, Receives::StandardOutput},
        OddOutput{"link_to_standard_output", "/dev/stdout", {}, 0, "", {}, Receives::StandardOutput},
        OddOutput{"block_device",
                  "disk",
                  [](Scene& s) { MakeDeviceNode(s, "disk", S_IFBLK); },
                  4,
                  "cannot write disk: it is a block device",
                  {"disk"}},
        OddOutput{"folder",
                  "folder",
                  [](Scene& s) { MakeFolder(s, "folder"); },
                  4,
                  "cannot write folder: it is a folder",
                  {"folder"}},
        OddOutput{"folder_with_slash",
                  "folder/",
                  [](Scene& s) { MakeFolder(s, "folder"); },
                  4,
                  "cannot write folder/: it is a folder",
                  {"folder"}},
        OddOutput{"current_folder", ".", {}, 4, "cannot write .: it is a folder", {}},
        OddOutput{"root_folder", "/", {}, 4, "cannot write /: it is a folder", {}},
        OddOutput{"empty_name", "", {}, 4, "cannot write the output: its name is empty", {}},
        OddOutput{
            "missing_folder",
            "missing/out.bin",
            {},
            4,
            "cannot write in missing: No such file or directory; make the folder first, or name one that is there",
            {}},
        OddOutput{"file_as_folder",
                  "file/out.bin",
                  [](Scene& s) { WriteFile(s.dir / "file", kPrevious); },
                  4,
                  "cannot write in file: Not a directory",
                  {"file"}},
        OddOutput{"name_too_long", kLongName, {}, 4, "cannot write " + kLongName + ": File name too long", {}},
        OddOutput{"unwritable_folder",
                  "locked/old.bin",
                  MakeLockedFolder,
                  4,
                  "cannot write in locked: Permission denied",
                  {"locked"},
                  Receives::Nothing,
                  true,
                  "locked/old.bin"},
        OddOutput{"write_protected",
                  "open/old.bin",
                  [](Scene& s) { MakeOthersFile(s, "open", 0777, 0644); },
                  4,
                  "cannot write open/old.bin: it is write-protected",
                  {"open"},
                  Receives::Nothing,
                  true,
                  "open/old.bin"},
        OddOutput{"others_in_sticky_folder",
                  "sticky/old.bin",
                  [](Scene& s) { MakeOthersFile(s, "sticky", 01777, 0666); },
                  4,
                  "cannot write sticky/old.bin: it belongs to another user in a sticky folder",
                  {"sticky"},
                  Receives::Nothing,
                  true,
                  "sticky/old.bin"},
        OddOutput{"immutable",
                  "old.bin",
                  [](Scene& s) { MakeFileWithAttribute(s, FS_IMMUTABLE_FL); },
                  4,
                  "cannot write old.bin: it is immutable",
                  {"old.bin"},
                  Receives::Nothing,
                  false,
                  "old.bin"},
        OddOutput{"append_only",
                  "old.bin",
                  [](Scene& s) { MakeFileWithAttribute(s, FS_APPEND_FL); },
                  4,
                  "cannot write old.bin: it is append-only",
                  {"old.bin"},
                  Receives::Nothing,
                  false,
                  "old.bin"},
        OddOutput{"bind_mounted",
                  "old.bin",
                  MakeBindMountedFile,
                  4,
                  "cannot write old.bin: something is mounted on it, so it cannot be replaced",
                  {"old.bin", "source.bin"},
                  Receives::Nothing,
                  false,
                  "old.bin"},
        OddOutput{"folder_path_near_the_limit", kDeepOutput, MakeDeepFolders, 0, "", {kDeepFolders[0]}},
        OddOutput{
            "closed_standard_output", "-", {}, 4, "standard output is closed", {}, Receives::Nothing, false, "", true},
        OddOutput{"link_to_closed_standard_output",
                  "/dev/stdout",
                  {},
                  4,
                  "standard output is closed",
                  {},
                  Receives::Nothing,
                  false,
                  "",
                  true}),
    [](const testing::TestParamInfo<OddOutput>& p) { return std::string(p.param.name); });

// A cut-off recording is converted with a warning; when the output then
// fails, the one line is the error alone.
TEST(ConverterOutputRefused, PrintsTheErrorWithoutTheWarningBeforeIt)
{
    TempDir dir;
    WriteFile(dir / "in.wav", Wav({{"fmt ", FormatBody()}, {"data", PcmBody(kKnownSamples), 0xFFFFFFFFu}}));
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    const RunResult r = RunConverter({dir / "in.wav", dir / "folder"});
    EXPECT_EQ(r.exitStatus, 4);
    EXPECT_EQ(r.err, Line(dir / "in.wav", "cannot write " + (dir / "folder") + ": it is a folder"));
}

// A stream cannot be taken back: a reader that goes away part-way is a write
// error, status 4 and its one line, not a silent end by SIGPIPE.
TEST(ConverterOutputStream, ReportsAReaderThatGoesAwayAsAWriteError)
{
    Scene scene;
    const std::string input = scene.dir / "in.wav";
    // 200 KB of output: more than a pipe holds, so the converter is still
    // writing when the reader leaves.
    WriteFile(input, PcmWav(SpeechLike(400000)));
    MakeFifoWithReader(scene, "fifo");
    const Child child = Start(ConverterPath(), {"--fast", input, scene.dir / "fifo"});
    pollfd ready{scene.reader.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 60000), 1) << "the converter never wrote";
    scene.reader.Reset();
    const RunResult r = Wait(child);

    EXPECT_EQ(r.exitStatus, 4) << "signal " << r.signal;
    EXPECT_EQ(r.err, Line(input, "cannot write " + (scene.dir / "fifo") + ": Broken pipe"));
    EXPECT_EQ(KindsOfEntries(scene.dir), (std::map<std::string, mode_t>{{"fifo", S_IFIFO}, {"in.wav", S_IFREG}}));
}

// The system's own links are never replaced: one in /dev that leads to a
// stream is written into as ever, one that leads to a file or nowhere is
// refused. Run in a mount namespace of its own over a /dev of its own, so a
// fault cannot replace the system's /dev/stdin.
// Binary data garbles a terminal: refused there, as standard output or by
// its name, unless --force.
TEST(ConverterOutputTerminal, IsRefusedWithoutForce)
{
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    WriteFile(dir / "in.bin", kKnownBytes);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    RunOptions onTerminal;
    onTerminal.standardOutputPath = terminal;
    const std::string garbled = ": it is a terminal, which binary data would garble; redirect it to a file or a "
                                "pipe, or add --force";
    const struct {
        Names args;
        int status;
        std::string err;
    } cases[] = {
        {{"--fast", dir / "in.wav", "-"}, 4, Line(dir / "in.wav", "cannot write standard output" + garbled)},
        {{"--fast", dir / "in.wav", terminal}, 4, Line(dir / "in.wav", "cannot write " + terminal + garbled)},
        {{"--decode", dir / "in.bin", "-"}, 4, Line(dir / "in.bin", "cannot write standard output" + garbled)},
        {{"--fast", "--force", dir / "in.wav", "-"}, 0, ""},
    };
    for (const auto& c : cases) {
        const RunResult r = RunConverter(c.args, onTerminal);
        EXPECT_EQ(r.exitStatus, c.status) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    ::close(slave);
    ::close(master);
}

TEST(ConverterOutputInSystemFolder, IsWrittenIntoAsAStreamOrRefused)
{
    if (!OnPath("unshare") || fixtures::Run("unshare", {"--mount", "true"}).exitStatus != 0) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    TempDir dir;
    WriteFile(dir / "in.wav", PcmWav(kKnownSamples));
    const std::string in = dir / "in.wav";
    const struct {
        const char* name;
        std::string output;
        int status;
        std::string reason;
    } cases[] = {
        {"standard_input_from_a_file", "/dev/stdin", 4,
         "cannot write /dev/stdin: it is a link in a system folder that leads to no stream, and such a link is never "
         "replaced; name the file to write instead"},
        {"link_to_nothing", "/dev/gone", 4,
         "cannot write /dev/gone: it is a link in a system folder that leads to no stream, and such a link is never "
         "replaced; name the file to write instead"},
        {"link_to_a_stream", "/dev/sink", 0, ""},
    };
    for (const auto& c : cases) {
        // The converter runs with standard input from in.wav; afterwards the
        // kind of the link's entry is printed ("symbolic link").
        const std::string script =
            "mount -t tmpfs none /dev && mknod /dev/null c 1 3 && ln -s /proc/self/fd/0 /dev/stdin && "
            "ln -s /nowhere /dev/gone && ln -s null /dev/sink && "
            "\"$0\" --normalize \"$1\" \"$2\" < \"$1\"; echo \"status $?\"; stat -c %F \"$2\"";
        const RunResult r = fixtures::Run(
            "unshare", {"--mount", "--propagation", "private", "sh", "-c", script, ConverterPath(), in, c.output});
        EXPECT_EQ(r.out, "status " + std::to_string(c.status) + "\nsymbolic link\n") << c.name;
        EXPECT_EQ(r.err, c.reason.empty() ? "" : Line(in, c.reason)) << c.name;
    }
    EXPECT_EQ(ReadFile(dir / "in.wav"), PcmWav(kKnownSamples));
}

}  // namespace
}  // namespace tonvelk

// What the Windows tests ask of Windows itself, run under wine beside the
// programs:
//   probe hold FILE READY STOP   opens FILE as another program would, not
//                                letting others delete or rename it, makes
//                                READY, and holds it until STOP exists (at
//                                most a minute)
//   probe rect CAPTION           the outer and client rectangles of the
//                                top-level window of that caption, in screen
//                                coordinates: "outer X Y W H client X Y W H"
//   probe channel PROGRAM ARG... runs PROGRAM with a pipe handle inherited
//                                and named in TONVELK_PROGRESS_FD, as the
//                                window does, and prints what comes through
//                                it; its exit status is the program's
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.pop_back();
    return wide;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Hold(const char* file, const char* ready, const char* stop)
{
    const HANDLE handle = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "probe: cannot open %s\n", file);
        return 1;
    }
    CloseHandle(CreateFileW(Wide(ready).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (int i = 0; i < 3000 && !Exists(Wide(stop)); ++i) {
        Sleep(20);
    }
    CloseHandle(handle);
    return 0;
}

int Rect(const char* caption)
{
    const HWND window = FindWindowW(nullptr, Wide(caption).c_str());
    RECT outer{};
    RECT client{};
    if (window == nullptr || !GetWindowRect(window, &outer) || !GetClientRect(window, &client)) {
        std::fprintf(stderr, "probe: no window \"%s\"\n", caption);
        return 1;
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("outer %ld %ld %ld %ld client %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, origin.x, origin.y, client.right, client.bottom);
    return 0;
}

int Channel(int argc, char* argv[])
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) {
        return 1;
    }
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableW(L"TONVELK_PROGRESS_FD",
                            std::to_wstring(reinterpret_cast<std::uintptr_t>(write)).c_str());
    std::wstring command;
    for (int i = 2; i < argc; ++i) {
        command += (i > 2 ? L" \"" : L"\"") + Wide(argv[i]) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "probe: cannot start %s\n", argv[2]);
        return 1;
    }
    CloseHandle(write);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::fwrite(buffer, 1, got, stdout);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold" && argc == 5) {
        return Hold(argv[2], argv[3], argv[4]);
    }
    if (command == "rect" && argc == 3) {
        return Rect(argv[2]);
    }
    if (command == "channel" && argc >= 3) {
        return Channel(argc, argv);
    }
    std::fprintf(stderr, "usage: probe hold FILE READY STOP | probe rect CAPTION | probe channel PROGRAM ARG...\n");
    return 2;
}

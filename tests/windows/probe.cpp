// What the Windows tests ask of Windows itself, run under wine beside the
// programs:
//   probe hold FILE READY STOP [delete|none]
//                                opens FILE as another program would, not
//                                letting others delete or rename it (with
//                                `delete`: letting them; with `none`: not
//                                even read it), makes READY, and
//                                holds it until STOP exists (at most a
//                                minute)
//   probe rect CAPTION           the outer and client rectangles of the
//                                top-level window of that caption, in screen
//                                coordinates: "outer X Y W H client X Y W H"
//   probe channel PROGRAM ARG... runs PROGRAM with a pipe handle inherited
//                                and named in TONVELK_PROGRESS_FD, as the
//                                window does, and prints what comes through
//                                it; its exit status is the program's
//   probe dialog                 the caption of the system's dialog (window
//                                class #32770) that is open, if one is
//   probe shortcut LINK          the program a shortcut (.lnk) starts
//   probe version FILE           the version resource's strings, as
//                                Explorer's Properties show them: one
//                                "Name: value" line each
//   probe manifest FILE          the manifest built into FILE
#include <windows.h>
#include <shlobj.h>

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

int Hold(const char* file, const char* ready, const char* stop, const std::string& sharing)
{
    const DWORD share = sharing == "none"     ? 0
                        : sharing == "delete" ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                              : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE handle =
        CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, 0, nullptr);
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
    SetEnvironmentVariableW(L"TONVELK_PROGRESS_FD", std::to_wstring(reinterpret_cast<std::uintptr_t>(write)).c_str());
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

int Dialog()
{
    const HWND window = FindWindowW(L"#32770", nullptr);
    if (window == nullptr || !IsWindowVisible(window)) {
        return 1;
    }
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    char narrow[1024];
    WideCharToMultiByte(CP_UTF8, 0, caption, -1, narrow, sizeof narrow, nullptr, nullptr);
    std::printf("%s\n", narrow);
    return 0;
}

int Shortcut(const char* link)
{
    ::CoInitialize(nullptr);
    IShellLinkW* shell = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&shell)))) {
        return 1;
    }
    IPersistFile* file = nullptr;
    wchar_t target[MAX_PATH] = {};
    const bool read = SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                      SUCCEEDED(file->Load(Wide(link).c_str(), STGM_READ)) &&
                      SUCCEEDED(shell->GetPath(target, MAX_PATH, nullptr, 0));
    if (file != nullptr) {
        file->Release();
    }
    shell->Release();
    if (!read) {
        std::fprintf(stderr, "probe: cannot read the shortcut %s\n", link);
        return 1;
    }
    char narrow[4 * MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, target, -1, narrow, sizeof narrow, nullptr, nullptr);
    std::printf("%s\n", narrow);
    return 0;
}

int Version(const char* file)
{
    const std::wstring name = Wide(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    std::string data(size, '\0');
    if (size == 0 || !GetFileVersionInfoW(name.c_str(), 0, size, data.data())) {
        std::fprintf(stderr, "probe: no version resource in %s\n", file);
        return 1;
    }
    for (const char* field : {"ProductName", "ProductVersion", "FileVersion", "FileDescription", "CompanyName",
                              "LegalCopyright", "OriginalFilename"}) {
        const std::wstring path = L"\\StringFileInfo\\040904B0\\" + Wide(field);
        wchar_t* value = nullptr;
        UINT length = 0;
        if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && length > 0) {
            char narrow[1024];
            WideCharToMultiByte(CP_UTF8, 0, value, -1, narrow, sizeof narrow, nullptr, nullptr);
            std::printf("%s: %s\n", field, narrow);
        }
    }
    return 0;
}

int Manifest(const char* file)
{
    const HMODULE module = LoadLibraryExW(Wide(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC resource =
        module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
    const HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    if (loaded == nullptr) {
        std::fprintf(stderr, "probe: no manifest in %s\n", file);
        return 1;
    }
    std::fwrite(LockResource(loaded), 1, SizeofResource(module, resource), stdout);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold" && argc >= 5 && argc <= 6) {
        return Hold(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
    }
    if (command == "rect" && argc == 3) {
        return Rect(argv[2]);
    }
    if (command == "channel" && argc >= 3) {
        return Channel(argc, argv);
    }
    if (command == "dialog" && argc == 2) {
        return Dialog();
    }
    if (command == "shortcut" && argc == 3) {
        return Shortcut(argv[2]);
    }
    if (command == "version" && argc == 3) {
        return Version(argv[2]);
    }
    if (command == "manifest" && argc == 3) {
        return Manifest(argv[2]);
    }
    std::fprintf(
        stderr, "usage: probe hold FILE READY STOP [delete|none] | probe rect CAPTION | probe channel PROGRAM ARG... | "
                "probe dialog | probe shortcut LINK | probe version FILE | probe manifest FILE\n");
    return 2;
}

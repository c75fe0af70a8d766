// What the Windows tests ask of Windows itself, run under wine beside the
// programs:
//   probe hold FILE READY STOP   opens FILE as another program would, not
//                                letting others delete or rename it, makes
//                                READY, and holds it until STOP exists (at
//                                most a minute)
//   probe rect CAPTION           the outer and client rectangles of the
//                                top-level window of that caption, in screen
//                                coordinates: "outer X Y W H client X Y W H"
#include <windows.h>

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
    std::fprintf(stderr, "usage: probe hold FILE READY STOP | probe rect CAPTION\n");
    return 2;
}

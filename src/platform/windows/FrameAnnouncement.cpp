#include "platform/FrameAnnouncement.h"

// On Windows the system draws a frame fixed by the window's style, and Qt
// reckons it from the native window as soon as that exists, hidden or not:
// creating the native window early is all it takes.

namespace FrameAnnouncement {

bool Available()
{
    return true;
}

void Request(QWindow*)
{
}

std::optional<QMargins> Announced(QWindow*)
{
    return std::nullopt;
}

}  // namespace FrameAnnouncement

#pragma once

#include <QMargins>

#include <optional>

class QWindow;

// What the window system says of a window's frame before the window is
// mapped, for the frame keeper (WindowFrame.h). One implementation per
// window system: X11 asks the window manager; Windows needs no asking, since
// Qt reckons the frame from the native window's style once it exists.
namespace FrameAnnouncement {

// Whether a frame can be known before the window is mapped, once its native
// window exists.
bool Available();

// Asks for the frame the window will get; the answer comes later.
void Request(QWindow* window);

// The frame the window system announced for the window, if it has; nothing
// where Qt's own reckoning (QWindow::frameMargins) is the answer.
std::optional<QMargins> Announced(QWindow* window);

}  // namespace FrameAnnouncement

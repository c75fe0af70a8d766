#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Window descriptions are laid out for a text height of 13 pixels (an 8 point
// font at 96 pixels per inch). These pure functions turn stored values into
// the ones used on the running system.
namespace Geometry {

// The text height the descriptions were laid out for.
inline constexpr int DesignTextHeight = 13;
// The pixel density the descriptions were laid out for.
inline constexpr int DesignDpi = 96;

// length * numerator / denominator in integers, rounded half away from zero,
// so scaling never drifts by truncation and a negative offset scales like a
// positive one.
int MulDiv(int length, int numerator, int denominator);

// A stored position or size scaled by the actual text height over 13.
int ScaleDesignLength(int length, int textHeight);
QRect ScaleDesignRect(const QRect& rect, int textHeight);
QSize ScaleDesignSize(const QSize& size, int textHeight);

// A size laid out for one text height, rescaled for another (a window moved
// to a screen of another density): length * to / from on each axis.
QSize Rescale(const QSize& size, int fromTextHeight, int toTextHeight);

// The character height in pixels of a font of the given point size on a
// screen of the given density: 8 points at 96 dpi give 11 pixels.
int FontPixelSize(int pointSize, int dpi);

// The client size of a window whose outer size is `outer`, once the window
// system reports its frame, but never below `needed` (what the controls
// reach into the client area) nor below 1 x 1: a frame thicker than the one
// a window was laid out for grows the window rather than hiding controls.
QSize ClientSizeForOuter(const QSize& outer, const QMargins& frame, const QSize& needed = {});

}  // namespace Geometry

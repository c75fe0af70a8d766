#pragma once

#include <QColor>

// Colour contrast as the Web Content Accessibility Guidelines measure it, so
// that a coloured text stays readable on whatever palette the desktop uses.
namespace Contrast {

// The least contrast for normal-sized text.
inline constexpr double ReadableRatio = 4.5;

// The relative luminance of an sRGB colour: 0 for black, 1 for white.
double RelativeLuminance(const QColor& colour);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter colour's luminance: from
// 1 (the same) to 21 (black on white).
double Ratio(const QColor& a, const QColor& b);

// `wanted` itself if it has at least `ratio` against `background`; else the
// nearest colour of the same hue that has, made darker (towards black) or
// lighter (towards white), whichever needs the smaller change.
QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio = ReadableRatio);

}  // namespace Contrast

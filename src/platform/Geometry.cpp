/*
 * Scaling of lengths, rectangles, sizes and fonts all ends in MulDiv, so everything rounds alike;
 * ClientSizeForOuter only subtracts and clamps.
 */
#include "platform/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace Geometry {

int MulDiv(int length, int numerator, int denominator)
{
    // Widened first, since the product of two ints can overflow an int.
    const std::int64_t product = std::int64_t{length} * numerator;
    const std::int64_t half = denominator / 2;
    // Division truncates towards zero, so the half takes the product's sign: -10 * 16 / 13 gives
    // -166 / 13 = -12, where adding it would give -11.
    const std::int64_t rounded = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

int ScaleDesignLength(int length, int textHeight)
{
    return MulDiv(length, textHeight, DesignTextHeight);
}

QRect ScaleDesignRect(const QRect& rect, int textHeight)
{
    if (textHeight == DesignTextHeight)
        return rect;
    return {ScaleDesignLength(rect.x(), textHeight), ScaleDesignLength(rect.y(), textHeight),
            ScaleDesignLength(rect.width(), textHeight), ScaleDesignLength(rect.height(), textHeight)};
}

QSize ScaleDesignSize(const QSize& size, int textHeight)
{
    return {ScaleDesignLength(size.width(), textHeight), ScaleDesignLength(size.height(), textHeight)};
}

QSize Rescale(const QSize& size, int fromTextHeight, int toTextHeight)
{
    // The old text height is the divisor and must not be zero.
    return {MulDiv(size.width(), toTextHeight, fromTextHeight), MulDiv(size.height(), toTextHeight, fromTextHeight)};
}

int FontPixelSize(int pointSize, int dpi)
{
    // 72 points to the inch.
    return MulDiv(pointSize, dpi, 72);
}

QSize ClientSizeForOuter(const QSize& outer, const QMargins& frame, const QSize& needed)
{
    // With outer width 300, frame sides of 4 and 295 needed, 292 is left, so 295 wins.
    return {std::max({1, needed.width(), outer.width() - frame.left() - frame.right()}),
            std::max({1, needed.height(), outer.height() - frame.top() - frame.bottom()})};
}

}  // namespace Geometry

#include "platform/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A step of t (0 to 1) of the way from `from` to `to`, in whole 8-bit steps.
QColor Towards(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()), from.alpha());
}

}  // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double Ratio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double ratio)
{
    const QColor from = wanted.toRgb();
    if (Ratio(from, background) >= ratio)
        return from;
    // One of black and white always reaches 4.58 against any background, so
    // the search ends by t = 1 for any ratio up to that.
    constexpr int steps = 255;
    QColor best = from;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QColor darker = Towards(from, Qt::black, t);
        const QColor lighter = Towards(from, Qt::white, t);
        const double darkRatio = Ratio(darker, background);
        const double lightRatio = Ratio(lighter, background);
        if (darkRatio >= ratio || lightRatio >= ratio)
            return darkRatio >= lightRatio ? darker : lighter;
        best = darkRatio >= lightRatio ? darker : lighter;
    }
    return best;
}

}  // namespace Contrast

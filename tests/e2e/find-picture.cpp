// Finds a picture in a screenshot, pixel for pixel, and prints where its
// top-left corner is as X,Y. Used to check that a window shows the About
// picture whole and unscaled (sharp), on any screen. The picture's first two
// rows and columns are left out: the frame around it is drawn over them (one
// pixel, two at twice the scale). A small difference per channel is allowed,
// for decoders that round differently.
// Usage: find-picture SCREENSHOT PICTURE      exit 1 if it is not there
#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Tolerance = 8;

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= Tolerance && std::abs(qGreen(a) - qGreen(b)) <= Tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= Tolerance;
}

constexpr int Skip = 2;

bool MatchesAt(const QImage &screen, const QImage &picture, int left, int top)
{
    for (int y = Skip; y < picture.height(); ++y) {
        const auto *screenRow = reinterpret_cast<const QRgb *>(screen.constScanLine(top + y));
        const auto *pictureRow = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = Skip; x < picture.width(); ++x) {
            if (!Near(screenRow[left + x], pictureRow[x]))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);   // no display needed
    if (argc != 3) {
        std::fprintf(stderr, "usage: find-picture SCREENSHOT PICTURE\n");
        return 2;
    }
    const QImage screen = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull() || picture.isNull() || picture.width() <= Skip || picture.height() <= Skip) {
        std::fprintf(stderr, "find-picture: cannot read the pictures\n");
        return 2;
    }
    for (int top = 0; top + picture.height() <= screen.height(); ++top) {
        for (int left = 0; left + picture.width() <= screen.width(); ++left) {
            if (MatchesAt(screen, picture, left, top)) {
                std::printf("%d,%d\n", left, top);
                return 0;
            }
        }
    }
    std::fprintf(stderr, "find-picture: the picture is not in the screenshot\n");
    return 1;
}

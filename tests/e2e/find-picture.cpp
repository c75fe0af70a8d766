// Finds a picture in a screenshot, pixel for pixel, and prints where its
// top-left corner is as X,Y. Used to check that a window shows the About
// picture whole and unscaled (sharp), on any screen. The picture's first two
// rows and columns are left out: the frame around it is drawn over them (one
// pixel, two at twice the scale). A small difference per channel is allowed,
// for decoders that round differently.
// Given sizes, it looks for the picture drawn at each of them in turn the
// way the program draws a picture at another scale (smoothly, with Qt's
// painter), and prints the size found too.
// Usage: find-picture SCREENSHOT PICTURE [WIDTHxHEIGHT...]
//        exit 1 if it is not there
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int Tolerance = 8;

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= Tolerance && std::abs(qGreen(a) - qGreen(b)) <= Tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= Tolerance;
}

constexpr int Skip = 2;

bool MatchesAt(const QImage& screen, const QImage& picture, int left, int top)
{
    for (int y = Skip; y < picture.height(); ++y) {
        const auto* screenRow = reinterpret_cast<const QRgb*>(screen.constScanLine(top + y));
        const auto* pictureRow = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = Skip; x < picture.width(); ++x) {
            if (!Near(screenRow[left + x], pictureRow[x]))
                return false;
        }
    }
    return true;
}

// The picture drawn at the size given, as the program draws it there.
QImage DrawnAt(const QImage& picture, const QSize& size)
{
    QImage drawn(size, QImage::Format_RGB32);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return drawn;
}

bool Find(const QImage& screen, const QImage& picture)
{
    for (int top = 0; top + picture.height() <= screen.height(); ++top) {
        for (int left = 0; left + picture.width() <= screen.width(); ++left) {
            if (MatchesAt(screen, picture, left, top)) {
                std::printf("%d,%d\n", left, top);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);  // no display needed
    if (argc < 3) {
        std::fprintf(stderr, "usage: find-picture SCREENSHOT PICTURE [WIDTHxHEIGHT...]\n");
        return 2;
    }
    const QImage screen = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull() || picture.isNull() || picture.width() <= Skip || picture.height() <= Skip) {
        std::fprintf(stderr, "find-picture: cannot read the pictures\n");
        return 2;
    }
    if (argc == 3) {
        if (Find(screen, picture))
            return 0;
    }
    for (int i = 3; i < argc; ++i) {
        const QStringList size = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        if (size.size() == 2 && Find(screen, DrawnAt(picture, QSize(size[0].toInt(), size[1].toInt())))) {
            std::printf("%s\n", argv[i]);
            return 0;
        }
    }
    std::fprintf(stderr, "find-picture: the picture is not in the screenshot\n");
    return 1;
}

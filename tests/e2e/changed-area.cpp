// Where two screenshots of the same screen differ: prints the smallest
// rectangle that holds the rows and the columns in which many pixels
// changed, as X Y WIDTH HEIGHT. Taken before and after a window appears, it
// is where the window went, whatever the compositor did with it; a blinking
// text cursor (a pixel or two wide, a line high) is no window.
// Usage: changed-area BEFORE AFTER      exit 1 if nothing changed
#include <QImage>
#include <QList>

#include <cstdio>

namespace {

// Fewer changed pixels than this in a row or a column are not a window's.
constexpr int Many = 32;

// The first and last index whose count is Many or more; {-1, -1} if none.
std::pair<int, int> Span(const QList<int>& counts)
{
    int first = -1, last = -1;
    for (int i = 0; i < counts.size(); ++i) {
        if (counts[i] >= Many) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: changed-area BEFORE AFTER\n");
        return 2;
    }
    const QImage before = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage after = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (before.isNull() || after.isNull() || before.size() != after.size()) {
        std::fprintf(stderr, "changed-area: two screenshots of one size are needed\n");
        return 2;
    }
    QList<int> inRow(before.height()), inColumn(before.width());
    for (int y = 0; y < before.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (a[x] != b[x]) {
                ++inRow[y];
                ++inColumn[x];
            }
        }
    }
    const auto [top, bottom] = Span(inRow);
    const auto [left, right] = Span(inColumn);
    if (top < 0 || left < 0)
        return 1;
    std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    return 0;
}

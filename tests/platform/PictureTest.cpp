#include "MessageBoxCatcher.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "TestMain.h"

#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The About picture as compiled into the program.
static const QString AboutPicture = QStringLiteral(":/about/about.jpg");

static QByteArray AboutPictureBytes(const QString& name = AboutPicture)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The same picture with a header that reads fine but data that cannot be
// decoded: the frame header makes the first component use quantisation
// table 3, which the file never defines. That is only found out when the
// pixels are decoded.
static QByteArray UndecodablePicture()
{
    QByteArray bytes = AboutPictureBytes();
    for (qsizetype i = 2; i + 4 < bytes.size();) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        const int length = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
        if (marker == 0xC0) {  // baseline frame header
            // 4 = marker and length, 6 = precision, height, width, count;
            // each component is id, sampling factors, table: the table is +2.
            bytes[i + 4 + 6 + 2] = 3;
            return bytes;
        }
        i += 2 + length;
    }
    return {};
}

class PictureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aboutPictureEncoding_data();
    void aboutPictureEncoding();
    void doubleSizeName_data();
    void doubleSizeName();
    void sharpAtTheScreensPixelRatio();
    void headerReadWithoutDecoding();
    void decodedOnceAtFirstPaint();
    void unreadableHeaderReportedAtCreation_data();
    void unreadableHeaderReportedAtCreation();
    void undecodableDataReportedOnceAtFirstPaint();

private:
    QString WriteFile(const QByteArray& bytes);
    QTemporaryDir dir;
    int files = 0;
};

QString PictureTest::WriteFile(const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("picture%1.jpg").arg(++files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The About picture is drawn by resources/about/make-logo; the window relies
// on its encoding: JFIF, baseline, 8 bits per sample, three components none
// of which is subsampled, 307 x 149 pixels, and 614 x 298 for the same
// drawing at twice the size.
void PictureTest::aboutPictureEncoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x") << AboutPicture << QSize(307, 149);
    QTest::newRow("2x") << QStringLiteral(":/about/about@2x.jpg") << QSize(614, 298);
}

void PictureTest::aboutPictureEncoding()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QByteArray bytes = AboutPictureBytes(name);
    const auto byte = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const auto word = [&byte](qsizetype i) { return (byte(i) << 8) | byte(i + 1); };
    QVERIFY(bytes.size() > 20);
    QCOMPARE(word(0), 0xFFD8);  // start of image
    QCOMPARE(word(2), 0xFFE0);  // APP0 ...
    QCOMPARE(bytes.mid(6, 5), QByteArray("JFIF\0", 5));  // ... the JFIF header

    bool sawFrame = false;
    for (qsizetype i = 2; i + 4 <= bytes.size() && !sawFrame;) {
        const int marker = word(i);
        QVERIFY2(marker != 0xFFDA, "scan before any frame header");
        // Progressive, lossless, hierarchical or arithmetic-coded frames.
        QVERIFY2(marker < 0xFFC1 || marker > 0xFFCF || marker == 0xFFC4 || marker == 0xFFCC,
                 qPrintable(QString::number(marker, 16)));
        if (marker == 0xFFC0) {  // baseline frame: precision, height, width, components
            QCOMPARE(int(byte(i + 4)), 8);
            QCOMPARE(word(i + 5), size.height());
            QCOMPARE(word(i + 7), size.width());
            QCOMPARE(int(byte(i + 9)), 3);
            for (int c = 0; c < 3; ++c)
                QCOMPARE(int(byte(i + 10 + 3 * c + 1)), 0x11);  // 1x1 sampling
            sawFrame = true;
        }
        i += 2 + word(i + 2);
    }
    QVERIFY(sawFrame);
}

void PictureTest::doubleSizeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("doubled");
    QTest::newRow("resource") << AboutPicture << QStringLiteral(":/about/about@2x.jpg");
    QTest::newRow("dots in the folder") << QStringLiteral("/a.b/logo.jpeg") << QStringLiteral("/a.b/logo@2x.jpeg");
    QTest::newRow("no suffix") << QStringLiteral("/pictures/logo") << QStringLiteral("/pictures/logo@2x");
}

void PictureTest::doubleSizeName()
{
    QFETCH(QString, name);
    QFETCH(QString, doubled);
    QCOMPARE(TImage::DoubleSizeName(name), doubled);
}

// Run at Qt scale factors 1, 1.5 and 2 (see CMakeLists.txt). On a screen of
// more than one device pixel per pixel the picture is drawn from the 2x
// drawing: pixel for pixel at 2, smoothly reduced at 1.5, never blown up
// from the 1x one. Only the picture the screen needs is decoded: the other
// one is a copy whose data cannot be decoded, and no error shows.
void PictureTest::sharpAtTheScreensPixelRatio()
{
    TImage probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    const qreal ratio = probe.devicePixelRatioF();
    const bool doubled = ratio > 1.0;

    const QString normal = dir.filePath(QStringLiteral("ratio.jpg"));
    const QString twice = dir.filePath(QStringLiteral("ratio@2x.jpg"));
    QFile::remove(normal);
    QFile::remove(twice);
    for (const auto& [path, bytes] :
         {std::pair{normal, doubled ? UndecodablePicture() : AboutPictureBytes()},
          std::pair{twice,
                    doubled ? AboutPictureBytes(QStringLiteral(":/about/about@2x.jpg")) : UndecodablePicture()}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }

    MessageBoxCatcher boxes;
    TImage image;
    image.setFileName(normal);
    image.resize(313, 161);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    const QImage shot = image.grab(QRect(0, 0, 307, 149)).toImage();
    QTest::qWait(0);
    QVERIFY(image.isDecoded());
    QVERIFY2(boxes.shown.isEmpty(), "the picture this screen does not need was decoded");

    const QSize device(qRound(307 * ratio), qRound(149 * ratio));
    QCOMPARE(shot.size(), device);

    // How far the shot is from a picture brought to the screen's size: the
    // mean difference per colour channel.
    const auto distance = [&shot, &device](const QString& name) {
        QImage picture = QImageReader(name).read();
        if (picture.size() != device)
            picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        qint64 sum = 0;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = picture.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        return double(sum) / (3.0 * device.width() * device.height());
    };
    const double fromNormal = distance(AboutPicture);
    const double fromDouble = distance(QStringLiteral(":/about/about@2x.jpg"));
    qInfo("pixel ratio %g: mean distance %.2f from the 1x picture, %.2f from the 2x one", ratio, fromNormal,
          fromDouble);
    if (!doubled) {
        QCOMPARE(fromNormal, 0.0);
    } else if (device == QSize(614, 298)) {
        QCOMPARE(fromDouble, 0.0);
    } else {
        // Between the two sizes: the 2x drawing reduced, which keeps edges
        // the 1x one, blown up, has lost.
        QVERIFY(2 * fromDouble < fromNormal);
    }
}

void PictureTest::headerReadWithoutDecoding()
{
    MessageBoxCatcher boxes;
    TImage image;
    image.setFileName(AboutPicture);
    QCOMPARE(image.pictureSize(), QSize(307, 149));
    QVERIFY(!image.isDecoded());
    QVERIFY(boxes.shown.isEmpty());
}

void PictureTest::decodedOnceAtFirstPaint()
{
    // A copy on disk, taken away once painted: decoding it again would fail,
    // and say so in the error box.
    const QString path = WriteFile(AboutPictureBytes());
    QVERIFY(!path.isEmpty());
    MessageBoxCatcher boxes;
    TImage image;
    image.setFileName(path);
    image.resize(313, 161);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QTRY_VERIFY(image.isDecoded());
    QVERIFY(QFile::remove(path));

    image.repaint();
    image.update();
    QTest::qWait(0);
    image.repaint();
    QTest::qWait(0);
    QVERIFY2(boxes.shown.isEmpty(), "the picture was decoded again");
    const QImage picture = QImageReader(AboutPicture).read();
    QCOMPARE(image.grab().toImage().pixel(150, 70), picture.pixel(150, 70));
}

void PictureTest::unreadableHeaderReportedAtCreation_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16);
    QTest::newRow("cut inside the header") << AboutPictureBytes().left(40);
}

void PictureTest::unreadableHeaderReportedAtCreation()
{
    QFETCH(QByteArray, bytes);
    const QString path = WriteFile(bytes);
    QVERIFY(!path.isEmpty());

    MessageBoxCatcher boxes;
    TImage image;
    image.setFileName(path);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.shown.first().text.contains(path), qPrintable(boxes.shown.first().text));
    QVERIFY(image.pictureSize().isEmpty());

    // The control stays empty and painting it is harmless.
    image.resize(313, 161);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    image.repaint();
    QVERIFY(!image.isDecoded());
    QCOMPARE(boxes.shown.size(), 1);
}

void PictureTest::undecodableDataReportedOnceAtFirstPaint()
{
    const QByteArray bytes = UndecodablePicture();
    QVERIFY(!bytes.isEmpty());
    const QString path = WriteFile(bytes);

    MessageBoxCatcher boxes;
    TImage image;
    image.setFileName(path);
    QCOMPARE(image.pictureSize(), QSize(307, 149));
    QVERIFY2(boxes.shown.isEmpty(), "the header alone must not fail");

    image.resize(313, 161);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.shown.first().text.contains(path), qPrintable(boxes.shown.first().text));
    QVERIFY(!image.isDecoded());

    // Later paints neither retry nor report again.
    image.repaint();
    QTest::qWait(0);
    QCOMPARE(boxes.shown.size(), 1);
}

// The application object registers the picture's resource too.
TONVELK_TEST_MAIN(PictureTest)

#include "PictureTest.moc"

// The pure rules behind the windows, as tables: the application title, the
// error box's full stop, scaling, frames and readable colours.
#include "platform/Contrast.h"
#include "platform/Geometry.h"
#include "platform/Text.h"

#include <QTest>

// Pairs a table with each rule that has many cases; halvesRoundAwayFromZero and
// clientSizeIsOuterLessFrame hold their few cases directly. No state is shared between the slots,
// so rows can be added or moved freely.
class PlatformRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applicationTitle_data();
    void applicationTitle();
    void fullStop_data();
    void fullStop();
    void designScaling_data();
    void designScaling();
    void halvesRoundAwayFromZero();
    void fontPixelSize_data();
    void fontPixelSize();
    void clientSizeIsOuterLessFrame();
    void contrastRatio_data();
    void contrastRatio();
    void readableColour_data();
    void readableColour();
};

// The title is the last path part up to its first dot, with the letters after the first one in
// lower case. The first letter is left as it is.
void PlatformRulesTest::applicationTitle_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    QTest::newRow("the window program") << "/usr/bin/GUITonvelk"
                                        << "Guitonvelk";
    // The backslash has to count as a separator on whichever platform the test runs, not just the
    // native one.
    QTest::newRow("windows path and extension") << R"(C:\Program Files\GUITonvelk.exe)"
                                                << "Guitonvelk";
    QTest::newRow("cut at the first dot") << "/opt/My.App.exe"
                                          << "My";
    QTest::newRow("first letter kept in lower case") << "gUITONVELK"
                                                     << "guitonvelk";
    // The folder must be removed before the cut at the dot; the other way round, this path would
    // end at v1.
    QTest::newRow("dot in the folder only") << "/opt/v1.0/Tool"
                                            << "Tool";
    QTest::newRow("non-ASCII") << "/bin/ÆRØ"
                               << "Ærø";
    QTest::newRow("nothing before the dot") << "/bin/.hidden"
                                            << "";
}

void PlatformRulesTest::applicationTitle()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(Text::ApplicationTitle(executable), title);
}

// A full stop is added after letters and digits but not after the listed closing marks, a blank or
// nothing at all. The slash (0x2F) and the hyphen (0x2D) sit on either side of the full stop
// (0x2E), and pin where the character codes divide.
void PlatformRulesTest::fullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("digit") << "Error 42"
                           << "Error 42.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("bracket") << "Failed (3)"
                             << "Failed (3)";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("blank") << "Trailing "
                           << "Trailing ";
    QTest::newRow("slash, just above the full stop") << "C:/"
                                                     << "C:/.";
    QTest::newRow("hyphen, just below") << "x-"
                                        << "x-";
    // There is no last character to look at, so empty text must be caught first and stays empty.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("non-ASCII letter") << "Ærø"
                                      << "Ærø.";
}

void PlatformRulesTest::fullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Text::WithFullStop(text), shown);
}

void PlatformRulesTest::designScaling_data()
{
    QTest::addColumn<QRect>("design");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<QRect>("scaled");
    QTest::newRow("design height leaves it") << QRect(304, 72, 75, 25) << 13 << QRect(304, 72, 75, 25);
    // Each of the four numbers is scaled by itself: 72 gives 88.6 and so 89, 25 gives 30.8 and so
    // 31. Scaling the bottom edge 97 instead would give 119, not 89 + 31 = 120.
    QTest::newRow("16 of 13") << QRect(304, 72, 75, 25) << 16 << QRect(374, 89, 92, 31);
    // 9 * 14 / 13 = 9.69 and 13 * 14 / 13 = 14: rounded, not truncated.
    QTest::newRow("14 of 13 rounds") << QRect(9, 12, 50, 13) << 14 << QRect(10, 13, 54, 14);
    QTest::newRow("smaller text") << QRect(72, 8, 225, 21) << 11 << QRect(61, 7, 190, 18);
    // Offsets may be negative, and doubling the text height doubles them with their sign kept.
    QTest::newRow("negative offset") << QRect(-13, -7, 0, 0) << 26 << QRect(-26, -14, 0, 0);
}

void PlatformRulesTest::designScaling()
{
    QFETCH(QRect, design);
    QFETCH(int, textHeight);
    QFETCH(QRect, scaled);
    QCOMPARE(Geometry::ScaleDesignRect(design, textHeight), scaled);
}

// The rounding must be symmetric: 1/2 becomes 1 and -1/2 becomes -1. Adding a half and cutting off
// would turn the negative case into 0.
void PlatformRulesTest::halvesRoundAwayFromZero()
{
    QCOMPARE(Geometry::MulDiv(1, 1, 2), 1);
    QCOMPARE(Geometry::MulDiv(-1, 1, 2), -1);
    QCOMPARE(Geometry::MulDiv(5, 3, 4), 4);  // 3.75
    QCOMPARE(Geometry::MulDiv(5, 1, 4), 1);  // 1.25
}

// A point is 1/72 inch, so the size is points * dpi / 72, rounded: 8 * 96 / 72 = 10.67 gives 11,
// and 8 * 120 / 72 = 13.33 gives 13.
void PlatformRulesTest::fontPixelSize_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8 pt at 96 dpi") << 8 << 96 << 11;
    QTest::newRow("8 pt at 120 dpi") << 8 << 120 << 13;
    QTest::newRow("8 pt at 144 dpi") << 8 << 144 << 16;
    QTest::newRow("8 pt at 72 dpi") << 8 << 72 << 8;
}

void PlatformRulesTest::fontPixelSize()
{
    QFETCH(int, points);
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    QCOMPARE(Geometry::FontPixelSize(points, dpi), pixels);
}

void PlatformRulesTest::clientSizeIsOuterLessFrame()
{
    QCOMPARE(Geometry::ClientSizeForOuter({389, 131}, {}), QSize(389, 131));
    // Left and right take 8 from the width, top and bottom 23 + 4 = 27 from the height.
    QCOMPARE(Geometry::ClientSizeForOuter({389, 131}, {4, 23, 4, 4}), QSize(381, 104));
    // The frame would leave -30 on each axis. The result is held at 1, so a client size is never
    // empty or negative.
    QCOMPARE(Geometry::ClientSizeForOuter({10, 10}, {20, 20, 20, 20}), QSize(1, 1));
    // A frame thicker than the window was laid out for (Qt's own decorations
    // on Wayland) grows the window rather than hiding its controls.
    QCOMPARE(Geometry::ClientSizeForOuter({389, 131}, {3, 30, 3, 3}, {379, 101}), QSize(383, 101));
    // The minimum is only a lower limit: 387 x 106 already exceeds 379 x 101 and is returned
    // unchanged.
    QCOMPARE(Geometry::ClientSizeForOuter({389, 131}, {1, 20, 1, 5}, {379, 101}), QSize(387, 106));
    // Scaled with the text height, the outer size keeps its room around the
    // controls.
    QCOMPARE(Geometry::ScaleDesignSize({389, 131}, 13), QSize(389, 131));
    QCOMPARE(Geometry::ScaleDesignSize({389, 131}, 26), QSize(778, 262));
    // 389 * 16 / 13 = 478.8 and 131 * 16 / 13 = 161.2. The next line goes back from the rounded
    // values and must find the first size again, so changing the text height there and back does
    // not make this window creep.
    QCOMPARE(Geometry::Rescale({389, 131}, 13, 16), QSize(479, 161));
    QCOMPARE(Geometry::Rescale({479, 161}, 16, 13), QSize(389, 131));
}

// Contrast by the WCAG formula, and the colour a text takes to reach 4.5 : 1
// on a window colour: its own where it reads, else the nearest of its hue.
void PlatformRulesTest::contrastRatio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // The largest possible ratio: white over black is (1 + 0.05) / (0 + 0.05) = 21.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
    QTest::newRow("red on white") << QColor(Qt::red) << QColor(Qt::white) << 3.998;
    QTest::newRow("red on light grey") << QColor(Qt::red) << QColor(0xef, 0xef, 0xef) << 3.478;
    QTest::newRow("red on dark grey") << QColor(Qt::red) << QColor(0x35, 0x35, 0x35) << 3.068;
    QTest::newRow("red on black") << QColor(Qt::red) << QColor(Qt::black) << 5.252;
}

void PlatformRulesTest::contrastRatio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected ratios are given to three decimals, so a difference below 0.001 passes; a
    // failure prints the computed ratio.
    QVERIFY2(std::abs(Contrast::Ratio(a, b) - ratio) < 0.001, qPrintable(QString::number(Contrast::Ratio(a, b))));
    // The lighter colour has to be found inside the function, since callers may pass text and
    // background in either order.
    QCOMPARE(Contrast::Ratio(a, b), Contrast::Ratio(b, a));
}

void PlatformRulesTest::readableColour_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("expected");
    // Red on black has 5.252, above the limit, so the wanted colour comes back unchanged.
    QTest::newRow("red on black stays red") << QColor(Qt::red) << QColor(Qt::black) << QColor(Qt::red);
    QTest::newRow("red on light grey: darker red") << QColor(Qt::red) << QColor(0xef, 0xef, 0xef) << QColor(0xdc, 0, 0);
    // White is lighter than the grey above, so less darkening is needed: 0xee here against 0xdc
    // there. One step brighter, 0xef, would fall just short of 4.5.
    QTest::newRow("red on white: darker red") << QColor(Qt::red) << QColor(Qt::white) << QColor(0xee, 0, 0);
    // Even black reaches only about 1.7 on this grey, so darkening cannot help. Green and blue are
    // raised together, which makes the red lighter and keeps its hue.
    QTest::newRow("red on dark grey: lighter red")
        << QColor(Qt::red) << QColor(0x35, 0x35, 0x35) << QColor(0xff, 0x6e, 0x6e);
    QTest::newRow("black on white stays") << QColor(Qt::black) << QColor(Qt::white) << QColor(Qt::black);
}

void PlatformRulesTest::readableColour()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(QColor, expected);
    const QColor readable = Contrast::ReadableOn(wanted, background);
    // Names are compared because QColor's own equality also looks at the colour model and 16-bit
    // channels, which may differ for the same visible colour.
    QCOMPARE(readable.name(), expected.name());
    // Measured on the returned colour itself, so rounding to whole channel values may not drop it
    // below the limit.
    QVERIFY(Contrast::Ratio(readable, background) >= Contrast::ReadableRatio);
}

QTEST_APPLESS_MAIN(PlatformRulesTest)
#include "PlatformRulesTest.moc"

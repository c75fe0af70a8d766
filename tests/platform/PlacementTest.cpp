/*
 * Checks window placement and frame arithmetic on plain rectangles, so no window is opened and no
 * real screen is asked. Most checks are tables: a slot ending in _data declares columns and adds
 * rows, and the slot of the same name then runs once for each row, fetching the columns by name.
 * The placement cases go from centring on one monitor, through choosing among monitors and
 * returning to an old place, to keeping clear of other windows and inside screen edges. The frame
 * cases turn client rectangles into outer ones and back. The monitor lists and the window size are
 * shared constants, so changing one alters the numbers several tables expect.
 */
#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QTest>

// The About window's outer size, and the screens it is tried on.
static const QSize About(340, 364);

// Qt Test finds the private slots through the meta-object and calls a _data slot itself before its
// partner. The names must match exactly, or the table is not used. onScreenOfItsMonitor and
// frameArithmetic have no table, so they run once and end at their first failed comparison.
class PlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void centredOn_data();
    void centredOn();
    void monitorOf_data();
    void monitorOf();
    void firstShow_data();
    void firstShow();
    void laterShow_data();
    void laterShow();
    void dialogPosition_data();
    void dialogPosition();
    void beside_data();
    void beside();
    void onScreen_data();
    void onScreen();
    void onScreenOfItsMonitor();
    void frameArithmetic();
    void refitted_data();
    void refitted();
};

// Each axis is centred on its own, and an axis on which the window is too large starts at the
// monitor's edge, so the top-left corner stays visible.
void PlacementTest::centredOn_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");

    // Half of the room left over: (1024 - 340) / 2 = 342 across and (768 - 364) / 2 = 202 down.
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << About << QPoint(342, 202);
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << About << QPoint(230, 118);
    // The odd sizes leave 685 and 405 pixels, whose halves 342.5 and 202.5 must both go down, not
    // to the nearest even or upper pixel.
    QTest::newRow("half pixel dropped") << QRect(0, 0, 1025, 769) << About << QPoint(342, 202);
    QTest::newRow("exactly the window") << QRect(0, 0, 340, 364) << About << QPoint(0, 0);
    // Plain centring would give (320 - 340) / 2 = -10 across. That axis is held at 0 while the
    // other is still centred at 202.
    QTest::newRow("narrower than the window") << QRect(0, 0, 320, 768) << About << QPoint(0, 202);
    QTest::newRow("lower than the window") << QRect(0, 0, 1024, 300) << About << QPoint(342, 0);
    QTest::newRow("smaller on both axes") << QRect(0, 0, 200, 200) << About << QPoint(0, 0);
    QTest::newRow("monitor with its own origin")
        << QRect(1024, -100, 1280, 1024) << About << QPoint(1024 + 470, -100 + 330);
    // The clamp is to the monitor's own left edge. Holding the result at 0 instead would put the
    // window outside this monitor, which spans x from -640 up to -320.
    QTest::newRow("small monitor clamps to its origin") << QRect(-640, 0, 320, 240) << About << QPoint(-640, 0);
}

void PlacementTest::centredOn()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    QCOMPARE(Placement::CentredOn(monitor, window), expected);
}

// Two 1024 x 768 monitors side by side, and two stacked, the primary first.
static const QList<QRect> SideBySide{QRect(0, 0, 1024, 768), QRect(1024, 0, 1024, 768)};
static const QList<QRect> Stacked{QRect(0, 0, 1024, 768), QRect(0, 768, 1024, 768)};
// The second monitor ends at x = 0, where the primary begins, and spans y from -256 to 768. Its
// negative origin exposes arithmetic that takes a monitor's corner to be 0, 0.
static const QList<QRect> LeftOfPrimary{QRect(0, 0, 1024, 768), QRect(-1280, -256, 1280, 1024)};

// The result is an index into the list. Its column is qsizetype, and the row values are cast to it
// because Qt Test requires the streamed type to be the column's declared type, without converting.
void PlacementTest::monitorOf_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("inside the primary") << SideBySide << QRect(10, 10, 100, 100) << qsizetype(0);
    QTest::newRow("inside the second") << SideBySide << QRect(1100, 10, 100, 100) << qsizetype(1);
    // The left edge is still on the primary, but only 24 of the 100 columns are; 76 lie past x =
    // 1024. The shared area decides, not the corner. In the next row the split is 64 to 36 and the
    // answer flips.
    QTest::newRow("mostly on the second") << SideBySide << QRect(1000, 10, 100, 100) << qsizetype(1);
    QTest::newRow("mostly on the primary") << SideBySide << QRect(960, 10, 100, 100) << qsizetype(0);
    QTest::newRow("mostly below the seam") << Stacked << QRect(10, 740, 100, 100) << qsizetype(1);
    // No overlap with either monitor, so distance decides: the rectangle starts at 2200, 152
    // pixels right of the second monitor's end at 2048.
    QTest::newRow("off every monitor, nearest is the second")
        << SideBySide << QRect(2200, 100, 100, 100) << qsizetype(1);
    QTest::newRow("off every monitor, nearest is the primary")
        << SideBySide << QRect(100, -500, 100, 100) << qsizetype(0);
    // With nothing to choose from the answer is -1, so a caller must test the index before using
    // it on the list.
    QTest::newRow("no monitors") << QList<QRect>{} << QRect(0, 0, 10, 10) << qsizetype(-1);
}

void PlacementTest::monitorOf()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, rect);
    QFETCH(qsizetype, expected);
    QCOMPARE(Placement::MonitorOf(monitors, rect), expected);
}

// The first show centres the About window on the monitor that holds the active window. The active
// window picks the monitor only; its exact place there does not matter.
void PlacementTest::firstShow_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("activeWindow");
    QTest::addColumn<QPoint>("expected");

    const QRect mainOnPrimary(315, 233, 389, 131);
    QTest::newRow("one monitor") << QList<QRect>{QRect(0, 0, 1024, 768)} << mainOnPrimary << QPoint(342, 202);
    // A null rectangle stands for no active window. It must not keep the window from being centred
    // on the one monitor there is.
    QTest::newRow("one monitor, no active window")
        << QList<QRect>{QRect(0, 0, 1024, 768)} << QRect() << QPoint(342, 202);
    QTest::newRow("one monitor, main window off screen")
        << QList<QRect>{QRect(0, 0, 1024, 768)} << QRect(3000, 3000, 389, 131) << QPoint(342, 202);
    QTest::newRow("side by side, main on primary") << SideBySide << mainOnPrimary << QPoint(342, 202);
    QTest::newRow("side by side, main on the second")
        << SideBySide << QRect(1339, 233, 389, 131) << QPoint(1024 + 342, 202);
    QTest::newRow("stacked, main below") << Stacked << QRect(315, 1000, 389, 131) << QPoint(342, 768 + 202);
    QTest::newRow("second monitor left of and above the primary")
        << LeftOfPrimary << QRect(-900, 100, 389, 131) << QPoint(-1280 + 470, -256 + 330);
    // Without monitors there is no area to centre on, and the expected fallback is the origin
    // rather than a failure.
    QTest::newRow("no monitors") << QList<QRect>{} << mainOnPrimary << QPoint(0, 0);
    QTest::newRow("second monitor too small for the window")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 320, 240)} << QRect(1030, 10, 200, 100)
        << QPoint(1024, 0);
}

void PlacementTest::firstShow()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, activeWindow);
    QFETCH(QPoint, expected);
    QCOMPARE(Placement::FirstShowPosition(monitors, activeWindow, About), expected);
}

// A later show keeps the offset the window had from its old monitor's corner and applies it on the
// active window's monitor. Only a move between monitors pulls it back inside; a window that stays
// on its monitor keeps its place untouched.
void PlacementTest::laterShow_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("activeWindow");
    QTest::addColumn<QRect>("lastLeft");
    QTest::addColumn<QPoint>("expected");

    const QRect mainOnPrimary(315, 233, 389, 131);
    const QRect mainOnSecond(1339, 233, 389, 131);
    QTest::newRow("one monitor, stays where it was moved")
        << QList<QRect>{QRect(0, 0, 1024, 768)} << mainOnPrimary << QRect(QPoint(10, 20), About) << QPoint(10, 20);
    // The window would end at 900 + 340 = 1240, beyond the 1024 pixels of the monitor, and is
    // still left alone because the monitor has not changed.
    QTest::newRow("one monitor, even partly off screen")
        << QList<QRect>{QRect(0, 0, 1024, 768)} << mainOnPrimary << QRect(QPoint(900, 600), About) << QPoint(900, 600);
    QTest::newRow("same monitor as the main window")
        << SideBySide << mainOnSecond << QRect(QPoint(1100, 50), About) << QPoint(1100, 50);
    // The old place is 100, 50 from the second monitor's corner at x = 1024, so on the primary it
    // becomes 100, 50.
    QTest::newRow("left on the second, main on primary: same offset")
        << SideBySide << mainOnPrimary << QRect(QPoint(1024 + 100, 50), About) << QPoint(100, 50);
    QTest::newRow("left on primary, main on the second: same offset")
        << SideBySide << mainOnSecond << QRect(QPoint(100, 50), About) << QPoint(1024 + 100, 50);
    QTest::newRow("stacked, moved down to the main window's monitor")
        << Stacked << QRect(315, 1000, 389, 131) << QRect(QPoint(30, 40), About) << QPoint(30, 768 + 40);
    // The offset of 900 was fine on the monitor 1280 wide, but 900 + 340 = 1240 is too far on the
    // one 1024 wide. Across it becomes 1024 - 340 = 684; the offset of 100 down still fits.
    QTest::newRow("right edge pulled back onto the monitor")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)} << mainOnPrimary
        << QRect(QPoint(1024 + 900, 100), About) << QPoint(1024 - 340, 100);
    QTest::newRow("bottom edge pulled back onto the monitor")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)} << mainOnPrimary
        << QRect(QPoint(1024 + 100, 600), About) << QPoint(100, 768 - 364);
    QTest::newRow("both edges pulled back")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)} << mainOnPrimary
        << QRect(QPoint(1024 + 900, 650), About) << QPoint(1024 - 340, 768 - 364);
    // Pulling in the right edge would give 1024 + 320 - 340 = 1004, left of this monitor. The
    // top-left limit therefore has to win over the bottom-right one.
    QTest::newRow("monitor smaller than the window: pinned to its top-left")
        << QList<QRect>{QRect(0, 0, 1024, 768), QRect(1024, 0, 320, 240)} << QRect(1030, 10, 200, 100)
        << QRect(QPoint(200, 100), About) << QPoint(1024, 0);
    QTest::newRow("monitor with a negative origin") << LeftOfPrimary << QRect(-900, 100, 389, 131)
                                                    << QRect(QPoint(100, 50), About) << QPoint(-1280 + 100, -256 + 50);
}

void PlacementTest::laterShow()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, activeWindow);
    QFETCH(QRect, lastLeft);
    QFETCH(QPoint, expected);
    QCOMPARE(Placement::LaterShowPosition(monitors, activeWindow, lastLeft), expected);
}

// Across, the dialog is centred; down, a third of the spare height goes above it. For the first
// row that is (1024 - 424) / 2 = 300 and (768 - 468) / 3 = 100.
void PlacementTest::dialogPosition_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("a third above, centred across") << QRect(0, 0, 1024, 768) << QSize(424, 468) << QPoint(300, 100);
    QTest::newRow("second monitor") << QRect(1024, 0, 1280, 1024) << QSize(480, 424) << QPoint(1424, 200);
    // The area's own top must be added: (570 - 270) / 3 = 100, plus 30 for the panel, gives 130.
    QTest::newRow("work area below a panel") << QRect(0, 30, 800, 570) << QSize(400, 270) << QPoint(200, 130);
    QTest::newRow("larger than the monitor") << QRect(0, 0, 640, 480) << QSize(800, 600) << QPoint(0, 0);
}

void PlacementTest::dialogPosition()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, position);
    QCOMPARE(Placement::DialogPosition(monitor, dialog), position);
}

// The last rule of every placement: where the window lies wholly on the
// area, it stays; otherwise it moves just enough.
void PlacementTest::beside_data()
{
    // The main window's outer rectangle at its designed place, and the runs'
    // window's size; two pixels are left between them.
    const QRect main(315, 233, 389, 131);
    const QRect screen(0, 0, 1024, 768);
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("expected");
    // The owner ends at 233 + 131 = 364, and the gap of two pixels puts the window at 366 with the
    // left edges aligned.
    QTest::newRow("below") << screen << main << QList<QRect>() << QSize(480, 100) << QRect(315, 366, 480, 100);
    // Starting at 315, a width of 800 would end at 1115. The window slides to 1024 - 800 = 224,
    // which cannot make it overlap because it lies below the owner.
    QTest::newRow("below, slid left onto the area")
        << screen << main << QList<QRect>() << QSize(800, 100) << QRect(224, 366, 800, 100);
    // The sides are tried in the order below, right, left, above. Here the owner reaches the
    // bottom of the screen, so the window goes to 389 + 2 = 391 with the tops aligned.
    QTest::newRow("no room below: right")
        << screen << QRect(0, 600, 389, 168) << QList<QRect>() << QSize(480, 100) << QRect(391, 600, 480, 100);
    QTest::newRow("no room below or right: left")
        << screen << QRect(600, 600, 424, 168) << QList<QRect>() << QSize(480, 100) << QRect(118, 600, 480, 100);
    // Either side has 298 pixels, too few for 480, so the window goes above at 600 - 2 - 100 =
    // 498.
    QTest::newRow("no room below or on the sides: above")
        << screen << QRect(300, 600, 424, 168) << QList<QRect>() << QSize(480, 100) << QRect(300, 498, 480, 100);
    // The rectangle to avoid ends at 202 + 364 = 566, lower than the owner, so the gap is counted
    // from there and the window starts at 568.
    QTest::newRow("past the About window below")
        << screen << main << QList<QRect>{QRect(342, 202, 340, 364)} << QSize(480, 100) << QRect(315, 568, 480, 100);
    // Below, 768 - 568 leaves 200 pixels, and above the avoided rectangle there are also 202 - 2 =
    // 200. The sides are too narrow for 480. The height is cut from 400 to 200, and below is the
    // expected choice between the equal rooms.
    QTest::newRow("too tall for any side: cut to the most room, over nothing")
        << screen << main << QList<QRect>{QRect(342, 202, 340, 364)} << QSize(480, 400) << QRect(315, 568, 480, 200);
    QTest::newRow("a small screen: cut to the room above")
        << QRect(0, 0, 400, 300) << QRect(9, 169, 391, 131) << QList<QRect>() << QSize(380, 250)
        << QRect(9, 0, 380, 167);
    // The avoided rectangle fills the space above the owner, so the window gets what lies below:
    // 300 - 202 = 98 pixels of height.
    QTest::newRow("only a thin room below")
        << QRect(0, 0, 400, 300) << QRect(0, 100, 400, 100) << QList<QRect>{QRect(0, 0, 400, 99)} << QSize(380, 250)
        << QRect(0, 202, 380, 98);
}

void PlacementTest::beside()
{
    QFETCH(QRect, area);
    QFETCH(QRect, owner);
    QFETCH(QList<QRect>, avoid);
    QFETCH(QSize, wanted);
    QFETCH(QRect, expected);
    const QRect place = Placement::Beside(area, owner, avoid, wanted);
    QCOMPARE(place, expected);
    // Besides the exact place, no row may overlap the owner or an avoided rectangle, so a wrong
    // expected value in a new row is caught here too.
    QVERIFY(!place.intersects(owner));
    for (const QRect& other : avoid)
        QVERIFY(!place.intersects(other));
}

void PlacementTest::onScreen_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QPoint>("expected");
    QTest::addColumn<qreal>("ratio");  // Qt's scale

    const QRect screen(0, 0, 1024, 768);
    QTest::newRow("fits: the designed place stays")
        << screen << QRect(315, 233, 389, 131) << QPoint(315, 233) << qreal(1);
    // 635 + 389 = 1024 and 637 + 131 = 768: edges that only touch the border count as inside, so
    // nothing moves.
    QTest::newRow("touching the right and bottom edges")
        << screen << QRect(635, 637, 389, 131) << QPoint(635, 637) << qreal(1);
    QTest::newRow("scale 1.5: past the right edge")
        << QRect(0, 0, 683, 512) << QRect(315, 233, 389, 131) << QPoint(294, 233) << qreal(1);
    QTest::newRow("scale 2: past the right edge")
        << QRect(0, 0, 512, 384) << QRect(315, 233, 389, 131) << QPoint(123, 233) << qreal(1);
    QTest::newRow("192 dpi fonts: twice the size")
        << screen << QRect(315, 233, 778, 262) << QPoint(246, 233) << qreal(1);
    QTest::newRow("past the bottom") << screen << QRect(100, 600, 340, 364) << QPoint(100, 404) << qreal(1);
    QTest::newRow("left of and above the area") << screen << QRect(-50, -20, 340, 364) << QPoint(0, 0) << qreal(1);
    QTest::newRow("below a panel") << QRect(0, 30, 1024, 738) << QRect(342, 10, 340, 364) << QPoint(342, 30)
                                   << qreal(1);
    // Only the axis that is too large goes to the area's edge; 200 + 364 = 564 fits in 768, so the
    // top stays at 200.
    QTest::newRow("wider than the area: its left edge")
        << QRect(0, 0, 300, 768) << QRect(100, 200, 340, 364) << QPoint(0, 200) << qreal(1);
    QTest::newRow("larger than the area: its top-left corner")
        << QRect(0, 0, 300, 300) << QRect(100, 200, 340, 364) << QPoint(0, 0) << qreal(1);
    QTest::newRow("area with its own origin") << QRect(1024, -100, 1280, 1024) << QRect(2200, 850, 340, 364)
                                              << QPoint(1024 + 1280 - 340, -100 + 1024 - 364) << qreal(1);
    // In device pixels: at 1.5 the 1024-pixel screen is 683 wide, and 294
    // and 389 round to 441 and 584, which would end at 1025.
    QTest::newRow("scale 1.5: rounded past the screen's last pixel")
        << QRect(0, 0, 683, 512) << QRect(315, 233, 389, 131) << QPoint(293, 233) << qreal(1.5);
    // 293 and 389 scale to 439.5 and 583.5, which round to 440 and 584 and end exactly at 1024.
    // One unit further left than 294 is thus enough.
    QTest::newRow("scale 1.5: a window that ends on the last pixel stays")
        << QRect(0, 0, 683, 512) << QRect(293, 233, 389, 131) << QPoint(293, 233) << qreal(1.5);
    QTest::newRow("scale 2: whole pixels, the last one reached")
        << QRect(0, 0, 512, 384) << QRect(315, 233, 389, 131) << QPoint(123, 233) << qreal(2.0);
}

void PlacementTest::onScreen()
{
    QFETCH(QRect, area);
    QFETCH(QRect, window);
    QFETCH(QPoint, expected);
    QFETCH(qreal, ratio);
    QCOMPARE(Placement::OnScreen(Placement::TArea(area, ratio), window), expected);
}

void PlacementTest::onScreenOfItsMonitor()
{
    // Across two monitors it stays; partly off them, it goes onto the one
    // that shows most of it, not the primary one.
    QCOMPARE(Placement::OnScreen(SideBySide, QRect(1900, 100, 340, 364)), QPoint(2048 - 340, 100));
    // Neither monitor holds the window whole, yet together they cover it, so it must not be pulled
    // to one side of the seam.
    QCOMPARE(Placement::OnScreen(SideBySide, QRect(900, 100, 340, 364)), QPoint(900, 100));
    // The bottom at 864 is off both monitors. 216 of the 340 columns are on the second, so the
    // window moves wholly onto that one.
    QCOMPARE(Placement::OnScreen(SideBySide, QRect(900, 500, 340, 364)), QPoint(900 + 124, 768 - 364));
    // 240 columns show on the primary and 100 on the other, so the primary wins here by area and
    // not by its position in the list.
    QCOMPARE(Placement::OnScreen(LeftOfPrimary, QRect(-100, 600, 340, 364)), QPoint(0, 768 - 364));
    QCOMPARE(Placement::OnScreen(SideBySide, QRect(3000, 900, 340, 364)), QPoint(2048 - 340, 768 - 364));
    // An empty list gives no area to fit into, and the window keeps its corner.
    QCOMPARE(Placement::OnScreen(QList<QRect>{}, QRect(3000, 900, 340, 364)), QPoint(3000, 900));
}

// The outer rectangle and the client rectangle, one from the other.
void PlacementTest::frameArithmetic()
{
    const QMargins openbox(1, 21, 1, 4);
    // The margins are left, top, right, bottom: 316 - 1 and 254 - 21 give the corner, 387 + 2 and
    // 106 + 25 the size.
    QCOMPARE(WindowFrame::OuterRect(QRect(316, 254, 387, 106), openbox), QRect(315, 233, 389, 131));
    // The inverse takes the outer corner but the client size, so the margins shift the position
    // and leave the size alone.
    QCOMPARE(WindowFrame::ClientRect(QPoint(315, 233), QSize(387, 106), openbox), QRect(316, 254, 387, 106));
    QCOMPARE(WindowFrame::OuterRect(QRect(315, 233, 389, 131), {}), QRect(315, 233, 389, 131));
    QCOMPARE(WindowFrame::ClientRect(QPoint(-10, -20), QSize(10, 10), {}), QRect(-10, -20, 10, 10));
}

// A window's client rectangle once its frame is known to be another than the
// one it was placed for: the outer top-left corner stays, and so does the
// outer size (a form) or the client size (a box).
void PlacementTest::refitted_data()
{
    using WindowFrame::TKeep;
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("before");
    QTest::addColumn<QMargins>("now");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QSize>("needed");
    QTest::addColumn<QRect>("expected");

    const QMargins openbox(1, 21, 1, 4);
    const QMargins wayland(4, 31, 4, 4);
    // The table holds the choice as int, so the enum is converted here and back again in
    // refitted().
    const int outerSize = int(TKeep::OuterSize);
    const int clientSize = int(TKeep::ClientSize);
    QTest::newRow("no frame predicted, the window manager's measured")
        << QRect(315, 233, 389, 131) << QMargins() << openbox << outerSize << QSize(379, 101)
        << QRect(316, 254, 387, 106);
    QTest::newRow("predicted right: nothing moves")
        << QRect(316, 254, 387, 106) << openbox << openbox << outerSize << QSize(379, 101) << QRect(316, 254, 387, 106);
    // The outer rectangle is 389 x 131 at 315, 233. The new frame leaves 381 x 96, and 96 is
    // raised to the needed 101, so here the outer size grows by 5 instead of being kept.
    QTest::newRow("a thicker frame grows the window rather than hide controls")
        << QRect(316, 254, 387, 106) << openbox << wayland << outerSize << QSize(379, 101) << QRect(319, 264, 381, 101);
    QTest::newRow("a box keeps its client size")
        << QRect(400, 300, 250, 120) << QMargins() << openbox << clientSize << QSize() << QRect(401, 321, 250, 120);
    // Only the bottom margin changes, from 4 to 1. The client rectangle depends on the left and
    // top margins alone, so it stays.
    QTest::newRow("a box's frame thinner than predicted")
        << QRect(401, 321, 250, 120) << openbox << QMargins(1, 21, 1, 1) << clientSize << QSize()
        << QRect(401, 321, 250, 120);
}

void PlacementTest::refitted()
{
    QFETCH(QRect, client);
    QFETCH(QMargins, before);
    QFETCH(QMargins, now);
    QFETCH(int, keep);
    QFETCH(QSize, needed);
    QFETCH(QRect, expected);
    const QRect got = WindowFrame::Refitted(client, before, now, WindowFrame::TKeep(keep), needed);
    QCOMPARE(got, expected);
    // The frame applied once: the outer top-left corner is where it was.
    QCOMPARE(WindowFrame::OuterRect(got, now).topLeft(), WindowFrame::OuterRect(client, before).topLeft());
}

// Runs without an application object, which is enough because the tests use value types only and
// create no widgets.
QTEST_APPLESS_MAIN(PlacementTest)
#include "PlacementTest.moc"

// The form base class on its own: what it does to any window description
// after setupUi, checked with small forms built here.
#include "platform/Form.h"
#include "platform/Geometry.h"

#include <QDialog>
#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

namespace {

// What uic makes of a description, written out: the window's font in
// points, controls at their designed places, the tab order, properties.
class SampleForm : public TForm {
public:
    // Follows the order of a generated setupUi: size, font and properties first, then the
    // controls, and FinishForm last, so that the base class finds everything in place when it
    // takes over. A control added after that call would miss its work.
    explicit SampleForm(int pointSize, const QVariantMap& properties = {})
    {
        resize(300, 120);
        QFont font(QStringLiteral("MS Sans Serif"));
        font.setPointSize(pointSize);
        setFont(font);
        // A name the class does not declare becomes a dynamic property, so a test can pass
        // anything a description might hold. The map iterates in key order, not in the order a
        // test lists the entries.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            setProperty(it.key().toLatin1().constData(), it.value());

        label = new QLabel(QStringLiteral("Name:"), this);
        label->setGeometry(8, 12, 100, 13);
        fixedLabel = new QLabel(QStringLiteral("Fixed"), this);
        fixedLabel->setGeometry(8, 60, 100, 13);
        // The counterpart of the label above: with AutoSize off it keeps its designed 100 x 13,
        // scaled, where the other one shrinks or grows to its text.
        fixedLabel->setProperty("AutoSize", false);
        edit = new QLineEdit(this);
        edit->setGeometry(72, 8, 120, 21);
        // Made before the First button on purpose of contrast: by creation the focus order would
        // be edit, second, first, so only the explicit setTabOrder calls give edit, first, second.
        second = new QPushButton(QStringLiteral("Second"), this);
        second->setGeometry(200, 40, 75, 25);
        first = new QPushButton(QStringLiteral("First"), this);
        first->setGeometry(200, 8, 75, 25);
        owned = new QDialog(this);  // a window of its own, not a control
        setTabOrder(edit, first);
        setTabOrder(first, second);
        FinishForm();
    }

    // Not deleted here: each is made with the form as its parent, so Qt destroys it along with the
    // form.
    QLabel *label, *fixedLabel;
    QLineEdit* edit;
    QPushButton *first, *second;
    QDialog* owned;
};

// Maps through however many parents lie between, because a control need not be a direct child of
// the form. The form must be an ancestor of the control.
QRect InWindow(const QWidget* form, const QWidget* control)
{
    return {control->mapTo(form, QPoint(0, 0)), control->size()};
}

}  // namespace

// Each test builds its own forms on the stack, so no state passes from one to the next.
class FormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsScaledByTextHeight_data();
    void controlsScaledByTextHeight();
    void tabOrderSurvivesTheCanvas();
    void placementAndColour();
    void windowsAmongTheChildrenAreLeftAlone();
    void followsTheScreensDensity();
};

void FormTest::controlsScaledByTextHeight_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("8 pt, the design's") << 8;
    QTest::newRow("12 pt") << 12;
    QTest::newRow("6 pt") << 6;
}

void FormTest::controlsScaledByTextHeight()
{
    QFETCH(int, pointSize);
    SampleForm form(pointSize);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // QFont::pixelSize() is -1 for a font set in points, so this also shows that the form has
    // turned the point size into pixels.
    QCOMPARE(form.font().pixelSize(), Geometry::FontPixelSize(pointSize, form.logicalDpiY()));
    // Measured from the font in use, since the named family may be substituted and its height then
    // differs between machines.
    const int height = QFontMetrics(form.font()).height();
    // Without a height different from the design's, the comparisons below could pass with controls
    // that were never scaled.
    if (pointSize != 8)
        QVERIFY(height != Geometry::DesignTextHeight);

    QCOMPARE(InWindow(&form, form.edit), Geometry::ScaleDesignRect({72, 8, 120, 21}, height));
    QCOMPARE(InWindow(&form, form.first), Geometry::ScaleDesignRect({200, 8, 75, 25}, height));
    QCOMPARE(InWindow(&form, form.fixedLabel), Geometry::ScaleDesignRect({8, 60, 100, 13}, height));
    // Only the corner is compared, hence the zero size: this label's size comes from its text.
    QCOMPARE(InWindow(&form, form.label).topLeft(), Geometry::ScaleDesignRect({8, 12, 0, 0}, height).topLeft());
    QCOMPARE(form.label->size(), form.label->sizeHint());
    QCOMPARE(form.label->font(), form.font());
    // The window's outer size scales with its controls, so that it shows
    // all of them at the size it opens with, whatever the text height.
    QCOMPARE(form.DesignedSize(), QSize(300, 120));
    // 275 is the right edge of the buttons, 200 + 75, the furthest of the controls; the edit ends
    // at 72 + 120 = 192.
    QCOMPARE(form.ControlExtent().width(), Geometry::ScaleDesignLength(275, height));
    QCOMPARE(form.OpeningSize(), Geometry::ScaleDesignSize({300, 120}, height));
    // The opening size includes the window frame, so the room inside can be smaller and is checked
    // separately against the controls.
    QCOMPARE(form.frameGeometry().size(), form.OpeningSize());
    QVERIFY(form.width() >= form.ControlExtent().width());
    QVERIFY(form.height() >= form.ControlExtent().height());
    const auto* scroller = form.findChild<QScrollArea*>();
    QVERIFY(!scroller->horizontalScrollBar()->isVisible());
    QVERIFY(!scroller->verticalScrollBar()->isVisible());
}

void FormTest::tabOrderSurvivesTheCanvas()
{
    SampleForm form(8);
    // Direct neighbours are compared, so a widget slipped in between the two would fail this as
    // well.
    QCOMPARE(form.edit->nextInFocusChain(), form.first);
    QCOMPARE(form.first->nextInFocusChain(), form.second);
}

void FormTest::placementAndColour()
{
    SampleForm designed(8, {{"Position", "poDesigned"}, {"Left", 40}, {"Top", 50}, {"Color", "clWindow"}});
    QVERIFY(designed.Position() == TForm::TPosition::poDesigned);
    QCOMPARE(designed.pos(), QPoint(40, 50));
    QCOMPARE(designed.palette().color(QPalette::Window), designed.palette().color(QPalette::Base));

    // The same Left and Top as above, which must now be ignored, and no Color, which must give the
    // button colour.
    SampleForm elsewhere(8, {{"Position", "poScreenCenter"}, {"Left", 40}, {"Top", 50}});
    QVERIFY(elsewhere.Position() == TForm::TPosition::poScreenCenter);
    QVERIFY(elsewhere.pos() != QPoint(40, 50));
    QCOMPARE(elsewhere.palette().color(QPalette::Window), elsewhere.palette().color(QPalette::Button));
    QVERIFY(!elsewhere.windowIcon().isNull());
}

void FormTest::windowsAmongTheChildrenAreLeftAlone()
{
    SampleForm form(8);
    // The dialog keeps the form itself as its parent instead of being moved along with the
    // controls.
    QCOMPARE(form.owned->parentWidget(), &form);
    QVERIFY(!form.owned->isVisible());
}

// Run with Qt's scaling off on two screens of 96 and 192 dpi (see
// CMakeLists.txt): moved to the other screen, the window takes that screen's
// font size and scales its controls and its size with it, so it still shows
// every control; moved back, it is as it was.
void FormTest::followsTheScreensDensity()
{
    QList<QScreen*> screens = QGuiApplication::screens();
    // Qt lists the primary screen first, whatever its density, so sorting makes index 0 the
    // coarser one.
    std::sort(screens.begin(), screens.end(),
              [](const QScreen* a, const QScreen* b) { return a->logicalDotsPerInchY() < b->logicalDotsPerInchY(); });
    // The size is tested first, so that screens[1] is not read when there is only one screen.
    if (screens.size() < 2 || screens[0]->logicalDotsPerInchY() == screens[1]->logicalDotsPerInchY())
        QSKIP("needs two screens of different density (run with the two-densities screens)");
    QScreen* normal = screens[0];
    QScreen* dense = screens[1];
    const int denseDpi = qRound(dense->logicalDotsPerInchY());

    SampleForm form(8);
    form.move(normal->geometry().topLeft() + QPoint(40, 50));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Moves are handled by the window system in its own time, so the screen is polled. The window
    // handle exists only once the form has been shown.
    QTRY_COMPARE(form.windowHandle()->screen(), normal);
    const QSize size = form.size();
    const QRect edit = InWindow(&form, form.edit);
    const int height = QFontMetrics(form.font()).height();
    const auto* scroller = form.findChild<QScrollArea*>();

    form.move(dense->geometry().topLeft() + QPoint(40, 50));
    QTRY_COMPARE(form.windowHandle()->screen(), dense);
    // The font may change later than the screen does; measuring before it has grown would give the
    // old height.
    QTRY_VERIFY(QFontMetrics(form.font()).height() > height);
    const int denser = QFontMetrics(form.font()).height();
    // At 72 points to the inch, 8 points are about 10.7 pixels at 96 dpi and 21.3 at 192.
    QCOMPARE(form.font().pixelSize(), Geometry::FontPixelSize(8, denseDpi));
    QCOMPARE(InWindow(&form, form.edit), Geometry::ScaleDesignRect({72, 8, 120, 21}, denser));
    // Scaled from the size measured on the first screen, not from the designed 300 x 120, because
    // size() leaves out the frame.
    QCOMPARE(form.size(), Geometry::Rescale(size, height, denser));
    QVERIFY(form.width() >= form.ControlExtent().width());
    QVERIFY(form.height() >= form.ControlExtent().height());
    QTRY_VERIFY(!scroller->horizontalScrollBar()->isVisible());
    QVERIFY(!scroller->verticalScrollBar()->isVisible());

    form.move(normal->geometry().topLeft() + QPoint(40, 50));
    QTRY_COMPARE(form.windowHandle()->screen(), normal);
    QTRY_COMPARE(QFontMetrics(form.font()).height(), height);
    // Exact equality, so rounding errors left over from the trip there and back would show.
    QCOMPARE(InWindow(&form, form.edit), edit);
    QCOMPARE(form.size(), size);
}

QTEST_MAIN(FormTest)
#include "FormTest.moc"

#include "platform/MessageBox.h"

#include "platform/Application.h"
#include "platform/Placement.h"
#include "platform/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>

namespace {

// The box's text as given, before it was wrapped for the screen.
constexpr char WholeTextProperty[] = "WholeText";

// Ctrl+C copies the whole box, caption, text and button, as plain text in
// the layout users know from other systems' message boxes; Qt does this
// only on Windows. It lets a user pass on the converter's reason word for
// word.
//
// It also centres itself by its frame once it has its final size, which Qt
// settles only as the box is shown.
class CopyableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // Where to centre it: the monitors, the active window's rectangle, and
    // the frame it is expected to get.
    void CentreBy(const QList<QRect> &screens, const QRect &active, const QMargins &frame)
    {
        monitors = screens;
        activeRect = active;
        expectedFrame = frame;
        Centre();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        CentreShown();
    }

    // Qt settles the box's size while it is shown, in steps.
    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            CentreShown();
    }

    // Once the window manager has framed the box (which moves it), its own
    // frame is known; where it differs from the one expected (no resize
    // border on a box of fixed size, say), the box is centred again.
    void moveEvent(QMoveEvent *event) override
    {
        QMessageBox::moveEvent(event);
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (isVisible() && !frame.isNull() && frame != expectedFrame) {
            expectedFrame = frame;
            Centre();
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            const QString rule = QStringLiteral("---------------------------\n");
            QString buttons;
            for (const QAbstractButton *button : this->buttons())
                buttons += button->text().remove(QLatin1Char('&')) + QLatin1String("   ");
            QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule
                                                  + property(WholeTextProperty).toString()
                                                  + QLatin1Char('\n') + rule + buttons
                                                  + QLatin1Char('\n') + rule);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    void CentreShown()
    {
        Centre();
        // Before the window is on the screen, a widget's move asks for the
        // client area's position; the native window is told again that the
        // position is its frame's.
        if (windowHandle() && !windowHandle()->isExposed())
            windowHandle()->setFramePosition(pos());
    }

    void Centre()
    {
        move(Placement::FirstShowPosition(monitors, activeRect, size().grownBy(expectedFrame)));
    }

    QList<QRect> monitors;
    QRect activeRect;
    QMargins expectedFrame;
};

void RunBox(QMessageBox::Icon icon, const QString &text)
{
    CopyableMessageBox box(icon, TApplication::Title(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    auto *ok = qobject_cast<QPushButton *>(box.button(QMessageBox::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);

    // The monitor the user is looking at: the active window's.
    const QWidget *active = QApplication::activeWindow();
    const QRect activeRect = active ? active->frameGeometry() : QRect();
    const QList<QRect> monitors = Placement::Monitors();
    const qsizetype monitor = activeRect.isEmpty() ? 0 : Placement::MonitorOf(monitors, activeRect);

    // Wrapped at half that monitor's width, a path too long for a line
    // included; Qt's own wrapping breaks only between words, and a long
    // reason (a deep folder) ran past the screen's edge.
    box.setProperty(WholeTextProperty, text);
    if (monitor >= 0) {
        const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        box.setText(WrapToWidth(text, label ? label->font() : box.font(),
                                monitors[monitor].width() / 2));
    }

    // Centred by its frame, as every window is placed here. The frame is
    // not known before the box is shown; the active window's, drawn by the
    // same window manager, stands in for it. An explicit position is kept
    // by exec().
    box.adjustSize();
    box.CentreBy(monitors, activeRect,
                 active && active->windowHandle() ? active->windowHandle()->frameMargins()
                                                  : QMargins());
    box.exec();
}

} // namespace

QString WrapToWidth(const QString &text, const QFont &font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // A line broken between words ends in the blanks between them.
            if (line.textStart() + line.textLength() < paragraph.size()) {
                while (piece.endsWith(QLatin1Char(' ')) && piece.size() > 1)
                    piece.chop(1);
            }
            lines.append(piece);
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines.append(QString());
    }
    return lines.join(QLatin1Char('\n'));
}

void ShowMessage(const QString &text)
{
    RunBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString &text)
{
    RunBox(QMessageBox::Critical, Text::WithFullStop(text));
}

#include "platform/MessageBox.h"

#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/Placement.h"
#include "platform/Text.h"
#include "platform/WindowFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextLayout>

#include <algorithm>

namespace {

// Shows the label's text wrapped once, at the width given: between words
// where it can, and inside a word too long for a line (a deep folder's
// path), where Qt's label would run past the screen's edge. The label keeps
// the text exactly as given, so a screen reader reads what the converter
// wrote and nothing it did not; the breaks exist only on the screen.
class WrappedText : public QObject {
public:
    WrappedText(QLabel* watched, int width)
        : QObject(watched), label(watched), lines(WrapLines(watched->text(), watched->font(), width))
    {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        for (const QString& line : std::as_const(lines))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QMargins margins = label->contentsMargins();
        label->setFixedSize(margins.left() + Indent() + widest + margins.right(),
                            margins.top() + int(lines.size()) * metrics.lineSpacing() + margins.bottom());
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != label || event->type() != QEvent::Paint)
            return false;
        QPainter painter(label);
        painter.setFont(label->font());
        painter.setPen(label->palette().color(label->foregroundRole()));
        const QFontMetrics metrics(label->font());
        const QRect area = label->contentsRect();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            painter.drawText(
                QPoint(area.left() + Indent(), area.top() + int(i) * metrics.lineSpacing() + metrics.ascent()),
                lines.at(i));
        }
        return true;
    }

private:
    int Indent() const { return std::max(0, label->indent()); }

    QLabel* label;
    QStringList lines;
};

// The platform's simple message box: one OK button, the application title as
// caption, a close button and no other in the title bar, the text wrapped
// once at half the screen's width, the box as large as the text and the
// caption need but never larger than the free area of its monitor: a text too
// long for it scrolls inside the box (Up, Down, Page Up and Page Down scroll
// it while OK keeps the focus), and a caption too wide is elided. It is
// centred on the screen by its frame and wholly on it, and it belongs to the
// main window: transient for it, so it cannot be minimised or lost on its
// own.
//
// Ctrl+C copies the whole box, caption, text and button, as plain text in
// the layout users know from other systems' message boxes; Qt does this
// only on Windows. It lets a user pass on the converter's reason word for
// word.
class MessageBox : public QMessageBox {
public:
    MessageBox(Icon icon, const QString& text)
        : QMessageBox(icon, TApplication::Title(), text, QMessageBox::Ok, nullptr,
                      Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          frame(new TWindowFrame(this, WindowFrame::TKeep::ClientSize)),
          title(TApplication::Title())
    {
        // Modal to the main window and what belongs to it (the About
        // window), which it is made transient for as it shows; the runs'
        // window belongs to neither, so its Cancel buttons keep working.
        const auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
        setWindowModality(app && app->MainForm ? Qt::WindowModal : Qt::ApplicationModal);
        auto* ok = qobject_cast<QPushButton*>(button(QMessageBox::Ok));
        setDefaultButton(ok);
        setEscapeButton(ok);
        setTextFormat(Qt::PlainText);

        // The monitor the user is looking at: the active window's.
        const QRect activeRect = TWindowFrame::ActiveWindowRect();
        const QList<QRect> monitors = Placement::Monitors();
        area = Placement::AreaOf(activeRect.isEmpty() ? monitors.value(0) : activeRect);
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setTextInteractionFlags(Qt::NoTextInteraction);
            const qsizetype monitor = Placement::MonitorOf(monitors, area.rect);
            if (monitor >= 0)
                wrapWidth = monitors.at(monitor).width() / 2;
            Wrap(label);
            ScrollText(label);
        }
        placer = [monitors, activeRect, where = area](QSize outer) {
            return Placement::OnScreen(where, QRect(Placement::FirstShowPosition(monitors, activeRect, outer), outer));
        };
    }

    // A new text in a shown box: wrapped, sized and centred again.
    void Restate(const QString& text)
    {
        setText(text);
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            Wrap(label);
        FitTextAndCaption();
        if (isVisible())
            frame->PlaceBy(placer);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // Qt sizes the box as it is shown, for its own wrapping; it is sized
        // again here for the text as shown and for the caption, and only
        // then placed, before it is mapped.
        //
        // Its native window is made only now, not when the box is built: Qt
        // sizes the box more than once as it is shown, and a native window
        // would take each of those sizes, to report them back late. So it
        // is tied to the main window here, and its frame not asked for (the
        // frame last measured stands in until it is framed).
        QMessageBox::showEvent(event);
        TApplication::BelongToMainForm(this);
        FitTextAndCaption();
        frame->PlaceBy(placer);
        frame->Prepare();
    }

    // Qt sizes a shown box again at every layout request, for its own
    // wrapping and a caption width of its own; this one keeps the size its
    // text as shown and its caption need, without a detour through Qt's.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::LayoutRequest || !isVisible())
            return QMessageBox::event(event);
        const bool handled = QDialog::event(event);
        FitTextAndCaption();
        return handled;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            const QString rule = QStringLiteral("---------------------------\n");
            QString buttons;
            for (const QAbstractButton* button : this->buttons())
                buttons += button->text().remove(QLatin1Char('&')) + QLatin1String("   ");
            QGuiApplication::clipboard()->setText(rule + title + QLatin1Char('\n') + rule + text() + QLatin1Char('\n') +
                                                  rule + buttons + QLatin1Char('\n') + rule);
            return;
        }
        if (Scroll(event->key()))
            return;
        QMessageBox::keyPressEvent(event);
    }

private:
    void Wrap(QLabel* label)
    {
        delete wrapped;
        wrapped = wrapWidth > 0 ? new WrappedText(label, wrapWidth) : nullptr;
    }

    // The text goes into a frameless scroll area in the label's place, which
    // shows it whole wherever it fits.
    void ScrollText(QLabel* label)
    {
        scroller = new QScrollArea(this);
        scroller->setObjectName(QStringLiteral("TMessageScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setFocusPolicy(Qt::NoFocus);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->viewport()->setAutoFillBackground(false);
        delete layout()->replaceWidget(label, scroller);
        scroller->setWidget(label);
        label->setAutoFillBackground(false);
        // Where the caption makes the box wider than the text, the text
        // stays at the left, as in any box.
        layout()->setAlignment(scroller, Qt::AlignLeft | Qt::AlignVCenter);
    }

    bool Scroll(int key)
    {
        QScrollBar* bar = scroller ? scroller->verticalScrollBar() : nullptr;
        if (!bar || !bar->isVisible())
            return false;
        switch (key) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        default:
            return false;
        }
    }

    void FitTextAndCaption()
    {
        // The most the box's client area may take: its monitor's free area
        // less the frame it will have. Under Qt's own scaling a frame side
        // of an odd number of device pixels comes in Qt's units rounded, so
        // a pixel is left to spare on each axis there.
        const int spare = area.ratio == 1 ? 0 : 1;
        // Once shown, the room only ever shrinks (a frame thicker than
        // foreseen): a box that grew for a thinner one would move under the
        // user's eyes for a few pixels of text.
        QSize room =
            area.rect.marginsRemoved(frame->ExpectedFrame()).marginsRemoved(QMargins(0, 0, spare, spare)).size();
        if (roomShown.isValid())
            room = room.boundedTo(roomShown);
        roomShown = room;
        setWindowTitle(TWindowFrame::FittingCaption(title, room.width()));
        if (scroller) {
            // The text whole where it fits; else as much as the room leaves
            // beside the button, with a scroll bar.
            const QSize text = scroller->widget()->size();
            layout()->activate();
            const int rest = layout()->totalMinimumSize().height() - scroller->height();
            const int shown = std::clamp(room.height() - rest, 0, text.height());
            const int bar = shown < text.height() ? scroller->verticalScrollBar()->sizeHint().width() : 0;
            if (scroller->size() != QSize(text.width() + bar, shown))
                scroller->setFixedSize(text.width() + bar, shown);
        }
        layout()->activate();
        const int width = std::min(
            room.width(), std::max(layout()->totalMinimumSize().width(), TWindowFrame::CaptionWidth(windowTitle())));
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        const QSize before = size();
        setFixedSize(width, std::min(height, room.height()));
        // Grown or shrunk once shown (for the frame it really has): centred
        // again.
        if (isVisible() && size() != before)
            frame->PlaceBy(placer);
    }

    TWindowFrame* frame;
    TWindowFrame::TPlacer placer;
    Placement::TArea area;
    QScrollArea* scroller = nullptr;
    WrappedText* wrapped = nullptr;
    int wrapWidth = 0;
    QSize roomShown;
    // The whole caption, which the title bar may show elided.
    QString title;
};

void RunBox(QMessageBox::Icon icon, const QString& text)
{
    MessageBox box(icon, text);
    box.exec();
}

}  // namespace

QStringList WrapLines(const QString& text, const QFont& font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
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
    return lines;
}

void ShowMessage(const QString& text)
{
    RunBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString& text)
{
    RunBox(QMessageBox::Critical, Text::WithFullStop(text));
}

class TQuestion::TBox : public MessageBox {
public:
    TBox(const QString& text, const QString& act, const QString& keep) : MessageBox(QMessageBox::Warning, text)
    {
        setStandardButtons(QMessageBox::NoButton);
        yes = addButton(act, QMessageBox::AcceptRole);
        QPushButton* no = addButton(keep, QMessageBox::RejectRole);
        setDefaultButton(no);
        setEscapeButton(no);
    }
    const QPushButton* yes;
};

TQuestion::TQuestion(const QString& text, const QString& act, const QString& keep)
    : box(std::make_unique<TBox>(text, act, keep))
{
}

TQuestion::~TQuestion() = default;

bool TQuestion::Ask()
{
    box->exec();
    return box->clickedButton() == box->yes;
}

void TQuestion::Restate(const QString& text)
{
    box->Restate(text);
}

void TQuestion::Withdraw()
{
    // As if the user had chosen to keep things as they are, without a
    // button to say so.
    if (box->isVisible())
        box->done(QMessageBox::Rejected);
}

bool AskToConfirm(const QString& text, const QString& act, const QString& keep)
{
    return TQuestion(text, act, keep).Ask();
}

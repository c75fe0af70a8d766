#include "platform/MessageBox.h"

#include "platform/Application.h"
#include "platform/Placement.h"
#include "platform/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

// Ctrl+C copies the whole box, caption, text and button, as plain text in
// the layout users know from other systems' message boxes; Qt does this
// only on Windows. It lets a user pass on the converter's reason word for
// word.
class CopyableMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            const QString rule = QStringLiteral("---------------------------\n");
            QString buttons;
            for (const QAbstractButton *button : this->buttons())
                buttons += button->text().remove(QLatin1Char('&')) + QLatin1String("   ");
            QGuiApplication::clipboard()->setText(rule + windowTitle() + QLatin1Char('\n') + rule
                                                  + text() + QLatin1Char('\n') + rule + buttons
                                                  + QLatin1Char('\n') + rule);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
};

void RunBox(QMessageBox::Icon icon, const QString &text)
{
    CopyableMessageBox box(icon, TApplication::Title(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    auto *ok = qobject_cast<QPushButton *>(box.button(QMessageBox::Ok));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);

    // Centred on the screen the user is looking at rather than on a parent
    // window; an explicit position is kept by exec().
    box.adjustSize();
    const QWidget *active = QApplication::activeWindow();
    box.move(Placement::FirstShowPosition(Placement::Monitors(),
                                          active ? active->frameGeometry() : QRect(), box.size()));
    box.exec();
}

} // namespace

void ShowMessage(const QString &text)
{
    RunBox(QMessageBox::NoIcon, text);
}

void ShowErrorBox(const QString &text)
{
    RunBox(QMessageBox::Critical, Text::WithFullStop(text));
}

#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>

// Answers every message box the moment it is shown, the way a user would (by
// a key press on the box, Enter unless told otherwise), and keeps what it
// showed. Installed on the whole application for its lifetime, so code that
// reports through a modal box runs in a test without a user and without
// sleeps: wait with QTRY_COMPARE(catcher.shown.size(), n). A question box
// can be answered by a click on the button with a given text instead.
class MessageBoxCatcher : public QObject {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::WindowModality modality = Qt::NonModal;
        QRect frame;  // where the box stood, outer rectangle
        int buttonCount = 0;
        bool dismissed = false;  // the key closed the box
        Qt::WindowFlags flags;
        QString labelText;  // what the box's label holds, as a screen reader reads it
        int textWidth = 0;  // how wide the label shows its text
    };

    explicit MessageBoxCatcher(Qt::Key dismissKey = Qt::Key_Enter) : key(dismissKey) { qApp->installEventFilter(this); }
    // Clicks the button whose text, without its & mark, is buttonText.
    explicit MessageBoxCatcher(const QString& buttonText) : MessageBoxCatcher() { answer = buttonText; }
    ~MessageBoxCatcher() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        Shown seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modality = box->windowModality();
        seen.buttonCount = int(box->buttons().size());
        seen.flags = box->windowFlags();
        shown.append(seen);
        const qsizetype index = shown.size() - 1;
        // Answered once the box's own modal loop runs, when it has its place
        // and size. The key goes where a real key press would: to the widget
        // with the focus in the box. The box lives on until its modal loop,
        // which runs this, returns.
        QTimer::singleShot(0, box, [this, box, index] {
            shown[index].frame = box->frameGeometry();
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shown[index].labelText = label->text();
                shown[index].textWidth = label->contentsRect().width() - std::max(0, label->indent());
            }
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                if (!answer.isEmpty() && button->text().remove(QLatin1Char('&')) == answer)
                    chosen = button;
            }
            if (chosen)
                chosen->click();
            else
                QTest::keyClick(target, key);
            if (box->isVisible()) {
                box->done(QMessageBox::Ok);  // the key failed; do not hang
                return;
            }
            shown[index].dismissed = true;
        });
        return false;
    }

private:
    Qt::Key key;
    QString answer;
};

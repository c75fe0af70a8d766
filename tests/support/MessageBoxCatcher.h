#pragma once

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <QTest>
#include <QTimer>

// Answers every message box the moment it is shown, the way a user would (by
// a key press on the box, Enter unless told otherwise), and keeps what it
// showed. Installed on the whole application for its lifetime, so code that
// reports through a modal box runs in a test without a user and without
// sleeps: wait with QTRY_COMPARE(catcher.shown.size(), n).
class MessageBoxCatcher : public QObject {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::WindowModality modality = Qt::NonModal;
        QRect frame;           // where the box stood, outer rectangle
        int buttonCount = 0;
        bool dismissed = false;   // the key closed the box
    };

    explicit MessageBoxCatcher(Qt::Key dismissKey = Qt::Key_Enter) : key(dismissKey)
    {
        qApp->installEventFilter(this);
    }
    ~MessageBoxCatcher() override { qApp->removeEventFilter(this); }

    QList<Shown> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        // The text as given; the box shows it wrapped to the screen's width.
        const QVariant whole = box->property("WholeText");
        shown.append({box->windowTitle(), whole.isValid() ? whole.toString() : box->text(),
                      box->icon(), box->windowModality(),
                      box->frameGeometry(), int(box->buttons().size()), false});
        const qsizetype index = shown.size() - 1;
        // Answered once the box's own modal loop runs. The key goes where a
        // real key press would: to the widget with the focus in the box.
        // The box lives on until its modal loop, which runs this, returns.
        QTimer::singleShot(0, box, [this, box, index] {
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, key);
            if (box->isVisible()) {
                box->done(QMessageBox::Ok);   // the key failed; do not hang
                return;
            }
            shown[index].dismissed = true;
        });
        return false;
    }

private:
    Qt::Key key;
};

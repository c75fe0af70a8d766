#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box the moment it is shown and keeps its text, so a
// test can run code that reports through a modal box without a user.
class BoxCatcher : public QObject {
public:
    BoxCatcher() { qApp->installEventFilter(this); }
    ~BoxCatcher() override { qApp->removeEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && !event->spontaneous()) {
            texts.append(box->text());
            // Dismissed once its own modal loop runs.
            QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        }
        return false;
    }
};

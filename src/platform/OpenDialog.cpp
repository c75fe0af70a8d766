#include "platform/OpenDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QWindow>

TOpenDialog::TOpenDialog(QWidget *owner) : QFileDialog(owner)
{
    setObjectName(QStringLiteral("OpenDialog1"));
    // Qt's own dialog behaves the same on every system and under test.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(true);
}

bool TOpenDialog::Execute()
{
    // selectFile also shows the folder of that name, where the user was.
    selectFile(FileName);
    adjustSize();
    if (const QWidget *owner = parentWidget(); owner && owner->screen()) {
        // Not yet shown, the dialog has no frame; its owner's is the best guess.
        const QMargins frame = owner->windowHandle() ? owner->windowHandle()->frameMargins()
                                                     : QMargins();
        const QSize outer = size().grownBy(frame);
        move(PositionOn(owner->screen()->availableGeometry(), outer));
    }
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return false;
    FileName = QFileInfo(selectedFiles().constFirst()).absoluteFilePath();
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    return true;
}

QPoint TOpenDialog::PositionOn(const QRect &monitor, QSize dialog)
{
    const int freeWidth = std::max(0, monitor.width() - dialog.width());
    const int freeHeight = std::max(0, monitor.height() - dialog.height());
    return {monitor.x() + freeWidth / 2, monitor.y() + freeHeight / 3};
}

#include "platform/OpenDialog.h"

#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>

TOpenDialog::TOpenDialog(QWidget *ownerWindow) : QObject(ownerWindow), owner(ownerWindow)
{
    setObjectName(QStringLiteral("OpenDialog1"));
}

void TOpenDialog::Build()
{
    dialog = new QFileDialog(owner);
    // Qt's own dialog behaves the same on every system and under test.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setSizeGripEnabled(true);
    // No filter means no type list. Qt still shows one, holding only
    // "All Files (*)"; it has no option to leave it out, so it is hidden by
    // the names Qt gives its parts (nothing happens should they change).
    for (const char *part : {"fileTypeCombo", "fileTypeLabel"}) {
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(part)))
            widget->hide();
    }
}

bool TOpenDialog::Execute()
{
    if (!dialog)
        Build();
    // selectFile also shows the folder of that name, where the user was.
    dialog->selectFile(FileName);
    Place();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    FileName = QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    return true;
}

void TOpenDialog::Place()
{
    if (!owner || !owner->screen())
        return;
    if (!frame)
        frame = new TWindowFrame(dialog, WindowFrame::TKeep::ClientSize);
    dialog->adjustSize();
    const QRect area = owner->screen()->availableGeometry();
    frame->PlaceBy([area](QSize outer) {
        return Placement::OnScreen(area, QRect(Placement::DialogPosition(area, outer), outer));
    });
    dialog->winId();   // the native window, whose frame can then be foreseen
    frame->Prepare();
}

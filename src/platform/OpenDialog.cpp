#include "platform/OpenDialog.h"

#include "platform/Placement.h"
#include "platform/WindowFrame.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

TOpenDialog::TOpenDialog(QWidget* ownerWindow) : QObject(ownerWindow), owner(ownerWindow)
{
    setObjectName(QStringLiteral("OpenDialog1"));
}

void TOpenDialog::Build()
{
    dialog = new QFileDialog(owner);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowModality(Qt::ApplicationModal);
#ifndef Q_OS_WIN
    // Qt's own dialog behaves the same on every desktop and under test. On
    // Windows the system's own is used, the one its users know; Windows
    // places and sizes it, and with no filter it lists every file.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setSizeGripEnabled(true);
    // No filter means no type list. Qt still shows one, holding only
    // "All Files (*)"; it has no option to leave it out, so it is hidden by
    // the names Qt gives its parts (nothing happens should they change).
    for (const char* part : {"fileTypeCombo", "fileTypeLabel"}) {
        if (auto* widget = dialog->findChild<QWidget*>(QLatin1String(part)))
            widget->hide();
    }
    frame = new TWindowFrame(dialog, WindowFrame::TKeep::ClientSize);
    frame->Foresee();
#endif
}

bool TOpenDialog::Execute()
{
    if (!dialog)
        Build();
    // selectFile also shows the folder of that name, where the user was.
    dialog->selectFile(FileName);
    Place();
    const int answer = dialog->exec();
    CloseItsPopups();
    if (answer != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    // As the system spells paths (C:\Music\bell.wav on Windows).
    FileName = QDir::toNativeSeparators(QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath());
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    return true;
}

void TOpenDialog::CloseItsPopups()
{
    // Enter in the name box while its completion list is open accepts the
    // dialog, and Qt hides the dialog with the list still open. The list
    // then stays Qt's active popup, which Qt hands every key and which keeps
    // the owner from becoming Qt's active window again: the keyboard would do
    // nothing there until a click on a control. Closed with the dialog, the
    // list gives the activation back to the owner, which the window system
    // activated meanwhile, and the focus to where it was.
    const QList<QCompleter*> completers = dialog->findChildren<QCompleter*>();
    for (QCompleter* completer : completers) {
        if (completer->popup() && completer->popup()->isVisible())
            completer->popup()->close();
    }
}

void TOpenDialog::Place()
{
    if (!owner || !frame)
        return;
    dialog->adjustSize();
    const Placement::TArea area = Placement::AreaOf(TWindowFrame::OuterRectOf(owner));
    frame->PlaceBy([area](QSize outer) {
        return Placement::OnScreen(area, QRect(Placement::DialogPosition(area.rect, outer), outer));
    });
    frame->Prepare();
}

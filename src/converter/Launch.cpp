#include "converter/Launch.h"

#include "converter/ConverterRun.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>

void LaunchConverter(const QString &inputPath)
{
    ConverterRun *run = ConverterRun::Start(inputPath, QCoreApplication::applicationDirPath(),
                                            qEnvironmentVariable("PATH"));
    // Queued, so the message box's own event loop does not run inside the
    // process's signal.
    QObject::connect(
        run, &ConverterRun::Finished, run,
        [run](const QString &message) {
            run->deleteLater();
            ShowMessage(message);
        },
        Qt::QueuedConnection);
}

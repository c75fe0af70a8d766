#include "converter/Launch.h"

#include "converter/ConverterRun.h"
#include "converter/ProgressWindow.h"
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QList>

#include <utility>

namespace {

QList<ConverterRun *> &UnderWay()
{
    static QList<ConverterRun *> runs;
    return runs;
}

// Whether the run was still under way; it is no more, and goes once its
// signal has returned.
bool Forget(ConverterRun *run)
{
    run->deleteLater();
    return UnderWay().removeOne(run);
}

} // namespace

void LaunchConverter(const QString &inputPath)
{
    ConverterRun *run = ConverterRun::Start(inputPath, QCoreApplication::applicationDirPath(),
                                            qEnvironmentVariable("PATH"));
    UnderWay().append(run);
    const auto *app = qobject_cast<TApplication *>(QCoreApplication::instance());
    new ProgressWindow(run, inputPath, app ? app->MainForm.data() : nullptr);
    // Queued, so the message box's own event loop does not run inside the
    // process's signal.
    QObject::connect(
        run, &ConverterRun::Finished, run,
        [run](const QString &message) {
            if (Forget(run))
                ShowMessage(message);
        },
        Qt::QueuedConnection);
    QObject::connect(run, &ConverterRun::Cancelled, run, [run] { Forget(run); });
}

int ConversionsUnderWay()
{
    return int(UnderWay().size());
}

void StopConversions()
{
    for (ConverterRun *run : std::exchange(UnderWay(), {}))
        run->Stop();
}

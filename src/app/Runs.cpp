#include "app/Runs.h"

#include "runs/RunsWindow.h"
#include "converter/ConverterRun.h"
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QPointer>
#include <QTimer>

namespace {

QList<ConverterRun*>& UnderWay()
{
    static QList<ConverterRun*> runs;
    return runs;
}

std::function<void()>& WhenAllStopped()
{
    static std::function<void()> then;
    return then;
}

QWidget* MainForm()
{
    const auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    return app ? app->MainForm.data() : nullptr;
}

// The program's other windows (About), which the runs' window keeps clear of.
QList<QWidget*> OtherForms(const QWidget* owner)
{
    QList<QWidget*> forms;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<TForm*>(window) && window != owner)
            forms.append(window);
    }
    return forms;
}

// The one runs' window, beside the main window; made again for another
// main window (the tests make several, one after another).
TRunsWindow* RunsWindow()
{
    static QPointer<TRunsWindow> window;
    static QPointer<QWidget> owner;
    if (!window || owner != MainForm()) {
        delete window;
        owner = MainForm();
        TRunsWindow::InstallAccessibility();
        window = new TRunsWindow(owner, OtherForms(owner));
    }
    return window;
}

// Whether the run was still under way; it is no more, and goes once its
// signal has returned. The busy pointer goes with the last run.
bool Forget(ConverterRun* run)
{
    run->deleteLater();
    if (!UnderWay().removeOne(run))
        return false;
    QGuiApplication::restoreOverrideCursor();
    Q_EMIT RunsNews().Changed(int(UnderWay().size()));
    if (UnderWay().isEmpty() && WhenAllStopped())
        QTimer::singleShot(0, std::exchange(WhenAllStopped(), {}));
    return true;
}

void TellOutcome(const QString& message)
{
    // A box of a minimised program is not shown until the program is
    // restored: its task-bar entry asks for the user's attention instead.
    if (QWidget* main = MainForm(); main && main->isMinimized())
        QApplication::alert(main);
    ShowMessage(message);
}

}  // namespace

void LaunchConverter(const QString& inputPath)
{
    ConverterRun* run =
        ConverterRun::Start(inputPath, QCoreApplication::applicationDirPath(), qEnvironmentVariable("PATH"));
    UnderWay().append(run);
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    Q_EMIT RunsNews().Changed(int(UnderWay().size()));
    RunsWindow()->Add(run);
    // Queued, so the message box's own event loop does not run inside the
    // process's signal.
    QObject::connect(
        run, &ConverterRun::Finished, run,
        [run](const QString& message) {
            // A run that completed as the program was quitting tells nothing.
            const bool quitting = bool(WhenAllStopped());
            if (Forget(run) && !quitting)
                TellOutcome(message);
        },
        Qt::QueuedConnection);
    QObject::connect(run, &ConverterRun::Cancelled, run, [run] { Forget(run); });
}

TRunsNews& RunsNews()
{
    static TRunsNews news;
    return news;
}

int ConversionsUnderWay()
{
    return int(UnderWay().size());
}

void StopConversions(std::function<void()> then)
{
    WhenAllStopped() = std::move(then);
    if (UnderWay().isEmpty()) {
        QTimer::singleShot(0, std::exchange(WhenAllStopped(), {}));
        return;
    }
    // All asked at once; ConverterRun kills those still going after the one
    // grace, all at the same moment.
    for (ConverterRun* run : QList<ConverterRun*>(UnderWay()))
        run->Cancel();
}

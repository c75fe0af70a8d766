#include "Unit1.h"

#include "Unit2.h"
#include "app/Runs.h"
#include "platform/MessageBox.h"
#include "platform/OpenDialog.h"

#include <QCloseEvent>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    setupUi(this);
    FinishForm();
    OpenDialog1 = new TOpenDialog(this);
}

void TForm1::Button1Click()
{
    if (OpenDialog1->Execute())
        Edit1->setText(OpenDialog1->FileName);
}

void TForm1::Button3Click()
{
    // Form2 starts out null, so the About window must be created before this click.
    Form2->Show();
}

void TForm1::Button2Click()
{
    if (Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    LaunchConverter(Edit1->text());
}

namespace {

QString StopQuestion(int running)
{
    return running == 1 ? QStringLiteral("A conversion is still running.\n\nStop it and quit? "
                                         "Its output file will not be written.")
                        : QStringLiteral("%1 conversions are still running.\n\nStop them and "
                                         "quit? Their output files will not be written.")
                              .arg(running);
}

}  // namespace

void TForm1::closeEvent(QCloseEvent* event)
{
    const int running = ConversionsUnderWay();
    if (running > 0) {
        // Kept true while it is up: restated as runs end, withdrawn once
        // none is left (the window then stays, as with Keep Working).
        TQuestion question(StopQuestion(running), QStringLiteral("&Stop and Quit"), QStringLiteral("&Keep Working"));
        const QMetaObject::Connection news = connect(&RunsNews(), &TRunsNews::Changed, this, [&question](int underWay) {
            if (underWay == 0)
                question.Withdraw();
            else
                question.Restate(StopQuestion(underWay));
        });
        const bool stop = question.Ask();
        disconnect(news);
        if (!stop) {
            event->ignore();
            return;
        }
        // The window stays drawn and answering while the converters end,
        // within one grace for all of them; then it closes again.
        event->ignore();
        setEnabled(false);
        StopConversions([this] { close(); });
        return;
    }
    TForm::closeEvent(event);
}

// The form on a screen of another pixel density.
#include "platform/Form.h"

#include "platform/Geometry.h"
#include "platform/WindowFrame.h"

#include <QShowEvent>
#include <QWindow>

#include <algorithm>

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window may be new at every show, so the hook is set here
    // (never twice). The screen changes in the middle of a move, whose new
    // geometry is still to be applied; the window is rescaled after that.
    connect(windowHandle(), &QWindow::screenChanged, this, &TForm::FollowScreen,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    FollowScreen();
    if (frame)
        frame->Prepare();
}

void TForm::FollowScreen()
{
    // On a screen of another pixel density, without Qt's own scaling, the
    // font takes another pixel size: controls and window scale with it.
    const int before = textHeight;
    ApplyFont();
    if (textHeight == before || !canvas)
        return;
    const QSize extent = ControlExtent();
    const QSize client = size();
    LayOutControls();
    frame->SetNeeded(ControlExtent());
    QSize scaled = Geometry::Rescale(client, before, textHeight);
    if (client.width() >= extent.width())
        scaled.setWidth(std::max(scaled.width(), ControlExtent().width()));
    if (client.height() >= extent.height())
        scaled.setHeight(std::max(scaled.height(), ControlExtent().height()));
    frame->ResizeClient(scaled);
}

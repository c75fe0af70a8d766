#include "platform/Image.h"

#include "platform/MessageBox.h"

#include <QImageReader>
#include <QPainter>
#include <QTimer>

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setFileName(const QString &fileName)
{
    m_fileName = fileName;
    m_pixels = QImage();
    m_decodeAttempted = false;

    // size() reads no more than the header.
    QImageReader reader(fileName);
    m_size = reader.size();
    if (!m_size.isValid()) {
        m_size = QSize();
        ShowErrorBox(tr("Cannot read the picture %1: %2").arg(fileName, reader.errorString()));
    }
    update();
}

void TImage::Decode()
{
    m_decodeAttempted = true;
    QImageReader reader(m_fileName);
    QImage pixels = reader.read();
    if (pixels.isNull()) {
        // Not from inside the paint event: a modal box there would nest
        // painting. The error is reported as soon as this paint is done.
        const QString message =
            tr("Cannot decode the picture %1: %2").arg(m_fileName, reader.errorString());
        QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
        return;
    }
    m_pixels = std::move(pixels);
}

void TImage::paintEvent(QPaintEvent *)
{
    if (!m_size.isValid())
        return;
    // A picture that failed to decode is not tried again on every paint.
    if (!m_decodeAttempted)
        Decode();
    if (m_pixels.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_pixels);
}

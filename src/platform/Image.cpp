#include "platform/Image.h"

#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QString TImage::DoubleSizeName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.chopped(suffix.size() + 1);
    return suffix.isEmpty() ? base + QLatin1String("@2x") : base + QLatin1String("@2x.") + suffix;
}

void TImage::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    m_normal = {fileName, 1, {}, false};
    const QString doubled = DoubleSizeName(fileName);
    m_double = {QFileInfo::exists(doubled) ? doubled : QString(), 2, {}, false};

    // size() reads no more than the header.
    QImageReader reader(fileName);
    m_size = reader.size();
    if (!m_size.isValid()) {
        m_size = QSize();
        ShowErrorBox(tr("Cannot read the picture %1: %2").arg(fileName, reader.errorString()));
    }
    update();
}

QSize TImage::drawnSize() const
{
    return m_size.isValid() ? (QSizeF(m_size) * m_scale).toSize() : QSize();
}

void TImage::SetScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

void TImage::Decode(Pixels& pixels)
{
    pixels.attempted = true;
    QImageReader reader(pixels.file);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        // Not from inside the paint event: a modal box there would nest
        // painting. The error is reported as soon as this paint is done.
        const QString message = tr("Cannot decode the picture %1: %2").arg(pixels.file, reader.errorString());
        QTimer::singleShot(0, this, [message] { ShowErrorBox(message); });
        return;
    }
    pixels.pixels = std::move(decoded);
}

const QImage* TImage::PixelsFor(qreal devicePixelRatio)
{
    // A picture that failed to decode is not tried again on every paint; the
    // other size stands in for it.
    Pixels& wanted = devicePixelRatio > 1.0 && !m_double.file.isEmpty() ? m_double : m_normal;
    Pixels& other = &wanted == &m_normal ? m_double : m_normal;
    for (Pixels* p : {&wanted, &other}) {
        if (p->file.isEmpty())
            continue;
        if (!p->attempted)
            Decode(*p);
        if (!p->pixels.isNull())
            return &p->pixels;
    }
    return nullptr;
}

void TImage::paintEvent(QPaintEvent*)
{
    if (!m_size.isValid())
        return;
    const QImage* pixels = PixelsFor(devicePixelRatioF() * m_scale);
    if (!pixels)
        return;
    // At the picture's own scale this is a plain copy of its pixels; at
    // other ratios (1.5, say) it is resampled smoothly, never blown up.
    // The ratio is the screen's device pixels per pixel times the form's
    // scale.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), drawnSize()), *pixels);
}

#include "platform/Bevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* parent) : QWidget(parent)
{
    // A frame is decoration only: it never takes the focus or the mouse.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::setShape(Shape shape)
{
    m_shape = shape;
    update();
}

void TBevel::setStyle(Style style)
{
    m_style = style;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    // Dark is the button-shadow colour and Light the button-highlight colour
    // of the palette.
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor topLeft = m_style == bsLowered ? shadow : highlight;
    const QColor bottomRight = m_style == bsLowered ? highlight : shadow;

    // Filled one-pixel rectangles rather than lines: exact pixels whatever
    // the pen and antialiasing settings.
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

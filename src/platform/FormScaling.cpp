// The form's scaling: the window font at its pixel size for the screen's
// density, and every control scaled by the text height over 13.
#include "platform/Form.h"

#include "platform/Geometry.h"
#include "platform/Image.h"

#include <QFontMetrics>
#include <QLabel>
#include <QList>

namespace {

// Labels take the size of their captions at run time unless the description
// says AutoSize false; a wrapping label keeps its width and grows downwards.
void SizeLabelToCaption(QLabel* label)
{
    const QVariant autoSize = label->property("AutoSize");
    if (autoSize.isValid() && !autoSize.toBool())
        return;
    if (label->wordWrap())
        label->resize(label->width(), label->heightForWidth(label->width()));
    else
        label->resize(label->sizeHint());
}

}  // namespace

QSize TForm::OpeningSize() const
{
    return Geometry::ScaleDesignSize(designedSize, textHeight);
}

void TForm::ApplyFont()
{
    // The description gives the font in points; the window uses the pixel
    // height those points have on this screen (8 pt at 96 dpi is 11 px), so
    // the text height the controls are scaled by is the one really drawn.
    if (designPointSize > 0) {
        QFont windowFont = font();
        windowFont.setPixelSize(Geometry::FontPixelSize(designPointSize, logicalDpiY()));
        setFont(windowFont);
    }
    textHeight = QFontMetrics(font()).height();
}

void TForm::LayOutControls()
{
    QRect reach(0, 0, 0, 0);
    const QList<QWidget*> controls = canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        control->setGeometry(Geometry::ScaleDesignRect(control->property(DesignGeometry).toRect(), textHeight));
        if (auto* label = qobject_cast<QLabel*>(control))
            SizeLabelToCaption(label);
        // A picture grows with the controls, as their text does.
        if (auto* image = qobject_cast<TImage*>(control))
            image->SetScale(qreal(textHeight) / Geometry::DesignTextHeight);
        reach = reach.united(control->geometry());
    }
    canvas->resize(reach.right() + 1, reach.bottom() + 1);
}

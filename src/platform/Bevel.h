#pragma once

#include <QWidget>

// TBevel: a one-pixel frame on the outermost pixels of its rectangle. It fills
// nothing, so whatever lies beneath it (a picture, the window background)
// shows through. Lowered looks sunken: shadow colour on the top and left
// lines, highlight colour on the right and bottom; raised swaps the two.
class TBevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Shape shape READ shape WRITE setShape)
    Q_PROPERTY(Style style READ style WRITE setStyle)
public:
    enum Shape { bsBox };
    Q_ENUM(Shape)
    enum Style { bsLowered, bsRaised };
    Q_ENUM(Style)

    explicit TBevel(QWidget* parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    Style style() const { return m_style; }
    void setStyle(Style style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape = bsBox;
    Style m_style = bsLowered;
};

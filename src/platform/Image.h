#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

// TImage: draws a picture at its natural size from the control's top-left
// corner, neither stretched nor centred; the window's background shows where
// the picture does not reach.
//
// The form scales the picture with its controls where the text is larger
// than the description was laid out for (SetScale): 192-dpi fonts draw it
// at twice its natural size, from its companion below where there is one.
//
// A picture may come with a companion at twice the size, named as Qt names
// them: "logo@2x.jpg" beside "logo.jpg". On a screen of more than one device
// pixel per pixel (Qt's scaling at 1.5 or 2, say) the companion is drawn in
// the same place and size, so the picture stays sharp instead of being
// blown up; the natural size is always the 1x picture's.
//
// Decoding is lazy. Setting the file (at window creation) reads only the
// header, which fixes the picture's size; the pixels are decoded the first
// time the control is painted and reused for every later paint, so creating a
// window never pays for the decode. Each size is decoded when a screen first
// needs it. A header that cannot be read is reported in the error box when
// the file is set; data that cannot be decoded is reported once, after the
// paint that needed it. Either way the control stays empty (or shows the
// other size) and the program goes on.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
public:
    explicit TImage(QWidget* parent = nullptr);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName);

    // The picture's size from its header; empty when there is none.
    QSize pictureSize() const { return m_size; }
    // The size it is drawn at: its natural size times the scale.
    QSize drawnSize() const;

    // Draws the picture at `scale` times its natural size.
    void SetScale(qreal scale);
    // Whether any pixels have been decoded.
    bool isDecoded() const { return !m_normal.pixels.isNull() || !m_double.pixels.isNull(); }

    // The companion at twice the size that Qt's naming gives a file:
    // "dir/logo@2x.jpg" for "dir/logo.jpg".
    static QString DoubleSizeName(const QString& fileName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Pixels {
        QString file;
        int scale = 1;
        QImage pixels;
        bool attempted = false;
    };
    const QImage* PixelsFor(qreal devicePixelRatio);
    void Decode(Pixels& pixels);

    QString m_fileName;
    QSize m_size;
    qreal m_scale = 1;
    Pixels m_normal;
    Pixels m_double;
};

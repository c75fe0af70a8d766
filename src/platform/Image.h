#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

// TImage: draws a picture at its natural size from the control's top-left
// corner, neither stretched nor centred; the window's background shows where
// the picture does not reach.
//
// Decoding is lazy. Setting the file (at window creation) reads only the
// header, which fixes the picture's size; the pixels are decoded the first
// time the control is painted and reused for every later paint, so creating a
// window never pays for the decode. A header that cannot be read is reported
// in the error box when the file is set; data that cannot be decoded is
// reported once, after the first paint. Either way the control stays empty
// and the program goes on.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
public:
    explicit TImage(QWidget *parent = nullptr);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    // The picture's size from its header; empty when there is none.
    QSize pictureSize() const { return m_size; }
    // Whether the pixels have been decoded.
    bool isDecoded() const { return !m_pixels.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Decode();

    QString m_fileName;
    QSize m_size;
    QImage m_pixels;
    bool m_decodeAttempted = false;
};

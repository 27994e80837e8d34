// A channel's push button: an image with the channel's name beneath it, and three image slots.
// It paints the pressed-state image while held down, the disabled-state image while disabled and
// the face otherwise.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class ChannelButton : public QAbstractButton
{
    Q_OBJECT

public:
    ChannelButton(const QString &name, const QPixmap &light, const QPixmap &dark, QWidget *parent = nullptr);

    const QPixmap &faceImage() const { return m_face; }
    void setFaceImage(const QPixmap &image);
    const QPixmap &disabledImage() const { return m_disabled; }
    const QPixmap &pressedImage() const { return m_pressed; }

    // The image that the button shows now.
    const QPixmap &shownImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QPixmap fittedImage(const QPixmap &image, const QSize &size, qreal pixelRatio);

    QPixmap m_face;
    const QPixmap m_disabled;
    const QPixmap m_pressed;
};

// "Arial Black" 13.5 pt, weight 900, or the heaviest installed sans-serif where it is missing.
QFont channelCaptionFont();

// A channel's push button: an image with the channel's name beneath it, and three image slots.
// It paints the pressed-state image while held down, the disabled-state image while disabled and
// the face otherwise, with a frame while it has the keyboard focus. Assistive technology reads
// what is known of the channel's input as the button's description.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>
#include <array>

// What the panel knows of a channel's input.
enum class InputReading { NotYetRead, Set, Clear, Unknown };

// The description that assistive technology reads for each reading, in the enum's order.
inline const std::array<QString, 4> inputReadingTexts{
    QStringLiteral("Eingang noch nicht gelesen"),
    QStringLiteral("Eingang gesetzt"),
    QStringLiteral("Eingang nicht gesetzt"),
    QStringLiteral("Eingang unbekannt (Abfrage fehlgeschlagen)"),
};

class ChannelButton : public QAbstractButton
{
    Q_OBJECT

public:
    ChannelButton(const QString &name, const QPixmap &light, const QPixmap &dark, QWidget *parent = nullptr);

    InputReading inputReading() const { return m_reading; }
    // Becomes the accessible description; only a change is set, since each setting reaches a
    // screen reader as a changed description and is read out again.
    void setInputReading(InputReading reading);
    // The face is the pressed-state image, the dark one: the last refresh found the input set.
    bool showsPressedImageAsFace() const { return m_face.cacheKey() == m_pressed.cacheKey(); }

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
    InputReading m_reading = InputReading::NotYetRead;
};

// "Arial Black" 13.5 pt, weight 900, or the heaviest installed sans-serif where it is missing.
QFont channelCaptionFont();

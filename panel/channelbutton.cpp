/*
 * Paints a channel button as a style bevel with an image above a centred caption, and picks the
 * image from the enabled and down states. The face starts as the light image and changes through
 * setFaceImage, while the disabled and pressed images stay fixed. Scaled copies of an image are
 * built once per image, size and pixel ratio and kept in QPixmapCache, so a repaint at a whole
 * pixel ratio only copies pixels.
 */
#include "panel/channelbutton.h"

#include "panel/keyboardfocus.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionButton>
#include <QStylePainter>

ChannelButton::ChannelButton(const QString &name, const QPixmap &light, const QPixmap &dark, QWidget *parent)
    : QAbstractButton(parent), m_face(light), m_disabled(light), m_pressed(dark)
{
    setObjectName(name);
    setText(name);
    setFont(channelCaptionFont());
    setBackgroundRole(QPalette::Button);
    // m_reading already holds NotYetRead from its member initialiser, so the description starts as
    // not yet read.
    setAccessibleDescription(inputReadingTexts[std::size_t(m_reading)]);
}

void ChannelButton::setInputReading(InputReading reading)
{
    if (reading == m_reading)
        return;
    m_reading = reading;
    setAccessibleDescription(inputReadingTexts[std::size_t(reading)]);
}

void ChannelButton::setFaceImage(const QPixmap &image)
{
    m_face = image;
    update();
}

const QPixmap &ChannelButton::shownImage() const
{
    if (!isEnabled())
        return m_disabled;
    if (isDown())
        return m_pressed;
    return m_face;
}

QSize ChannelButton::sizeHint() const
{
    return QSize(105, 65);
}

void ChannelButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // Example: at the 105×65 size hint, inside is 99×61; with a caption 20 pixels high the image
    // gets 99×41 and the caption the 20 rows under it.
    const QRect inside = rect().adjusted(3, 2, -3, -2);
    const int captionHeight = fontMetrics().height();
    const QRect imageArea(inside.left(), inside.top(), inside.width(), inside.height() - captionHeight);
    const QPixmap &image = shownImage();
    // A caption as tall as the inside leaves no image area, and then only the caption is drawn.
    if (!image.isNull() && imageArea.height() > 0) {
        QSize fitted = image.size().scaled(imageArea.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(imageArea.center());
        // At a fractional pixel ratio the button's pixels don't fall on the scaled image's.
        const qreal pixelRatio = devicePixelRatio();
        // Whole ratios take the cached copy, drawn at its own size; other ratios scale the source
        // on every paint.
        if (pixelRatio == qRound(pixelRatio)) {
            painter.drawPixmap(target.topLeft(), fittedImage(image, fitted, pixelRatio));
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, image);
        }
        if (hasKeyboardFocus(this))
            drawKeyboardFocusFrame(painter, target);
    }
    // QRect's bottom() is its last row, so the +1 starts the caption just below the image.
    const QRect captionArea(inside.left(), imageArea.bottom() + 1, inside.width(), captionHeight);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(captionArea, Qt::AlignCenter, text());
}

// The seventeen buttons show the same two images at the same size: each is scaled once, the way
// the painter scales it onto a button, and the buttons share the result.
QPixmap ChannelButton::fittedImage(const QPixmap &image, const QSize &size, qreal pixelRatio)
{
    const QString key = QStringLiteral("velunka-channel-face-%1-%2x%3@%4")
                            .arg(image.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(pixelRatio);
    QPixmap fitted;
    // The cache may evict entries at any time; a miss simply builds the copy again.
    if (QPixmapCache::find(key, &fitted))
        return fitted;
    // The pixmap has the device-pixel size and carries the ratio, so it paints at the logical
    // size: 99×41 at ratio 2 becomes 198×82 pixels. The transparent fill keeps the image's own
    // transparent parts clear.
    fitted = QPixmap(size * pixelRatio);
    fitted.setDevicePixelRatio(pixelRatio);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), size), image);
    painter.end();
    QPixmapCache::insert(key, fitted);
    return fitted;
}

QFont channelCaptionFont()
{
    // Heaviest first: Lato has a Black face (weight 900); the others fall back to Bold.
    static const char *const preferred[] = {"Arial Black", "Lato", "Liberation Sans", "DejaVu Sans"};
    QFont font;
    const QStringList installed = QFontDatabase::families();
    // The first installed family in the list wins; with none of them, the default family stays and
    // the SansSerif hint guides the choice.
    for (const char *family : preferred) {
        if (installed.contains(QLatin1String(family))) {
            font.setFamily(QLatin1String(family));
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    font.setWeight(QFont::Black);
    // Cleared explicitly, since a default-constructed QFont takes the application's font, which
    // may carry these.
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

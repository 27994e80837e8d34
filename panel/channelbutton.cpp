#include "channelbutton.h"

#include <QFontDatabase>
#include <QStyleOptionButton>
#include <QStylePainter>

ChannelButton::ChannelButton(const QString &name, const QPixmap &light, const QPixmap &dark, QWidget *parent)
    : QAbstractButton(parent), m_face(light), m_disabled(light), m_pressed(dark)
{
    setObjectName(name);
    setText(name);
    setFont(channelCaptionFont());
    setBackgroundRole(QPalette::Button);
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

    const QRect inside = rect().adjusted(3, 2, -3, -2);
    const int captionHeight = fontMetrics().height();
    const QRect imageArea(inside.left(), inside.top(), inside.width(), inside.height() - captionHeight);
    const QPixmap &image = shownImage();
    if (!image.isNull() && imageArea.height() > 0) {
        QSize fitted = image.size().scaled(imageArea.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(imageArea.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, image);
    }
    const QRect captionArea(inside.left(), imageArea.bottom() + 1, inside.width(), captionHeight);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(captionArea, Qt::AlignCenter, text());
}

QFont channelCaptionFont()
{
    // Heaviest first: Lato has a Black face (weight 900); the others fall back to Bold.
    static const char *const preferred[] = {"Arial Black", "Lato", "Liberation Sans", "DejaVu Sans"};
    QFont font;
    const QStringList installed = QFontDatabase::families();
    for (const char *family : preferred) {
        if (installed.contains(QLatin1String(family))) {
            font.setFamily(QLatin1String(family));
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.5);
    font.setWeight(QFont::Black);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

#include "panel/wrappingbutton.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLine>
#include <QtMath>

namespace {
constexpr int TextFlags = Qt::AlignCenter | Qt::TextWordWrap;
constexpr qreal SmallestPointSize = 6.0;
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // the bevel and focus frame only; the text is drawn wrapped below
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QRect area = captionArea();
    fitCaption(area);
    // Placed as QPainter::drawText places wrapped, centred text, and clipped to the same area.
    painter.setClipRect(area, Qt::IntersectClip);
    for (int i = 0; i < m_caption.lineCount(); ++i) {
        const QTextLine line = m_caption.lineAt(i);
        line.draw(&painter, QPointF(area.x() + (area.width() - line.horizontalAdvance()) / 2, area.y() + m_captionTop));
    }
}

// The press and the release of the button each paint it before anything else happens: the
// caption is laid out once, with the font that fits, and drawn from that.
void WrappingButton::layOutCaption(const QRect &area, const QFont &font)
{
    m_caption.setText(text());
    m_caption.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    m_caption.setTextOption(option);
    m_caption.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    m_caption.beginLayout();
    for (QTextLine line = m_caption.createLine(); line.isValid(); line = m_caption.createLine()) {
        line.setLineWidth(area.width());
        height = qCeil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        // Lines past the bottom would be clipped away; the painter stops laying out there too.
        if (height >= area.height())
            break;
    }
    m_caption.endLayout();
    m_captionTop = (area.height() - height) / 2;
}

QRect WrappingButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
}

QFont WrappingButton::captionFont()
{
    fitCaption(captionArea());
    return m_fitted;
}

// Desktop fonts differ in size; step the font down until the whole caption fits the face.
void WrappingButton::fitCaption(const QRect &textArea)
{
    if (textArea == m_fittedArea && text() == m_fittedText && font() == m_fittedFor)
        return;
    QFont candidate = font();
    while (candidate.pointSizeF() > SmallestPointSize
           && QFontMetrics(candidate).boundingRect(textArea, TextFlags, text()).height() > textArea.height())
        candidate.setPointSizeF(candidate.pointSizeF() - 0.5);
    m_fittedArea = textArea;
    m_fittedText = text();
    m_fittedFor = font();
    m_fitted = candidate;
    layOutCaption(textArea, candidate);
}

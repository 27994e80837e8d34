#include "wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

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

    painter.setFont(captionFont());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(captionArea(), TextFlags, text());
}

QRect WrappingButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
}

QFont WrappingButton::captionFont()
{
    return fittedFont(captionArea());
}

// Desktop fonts differ in size; step the font down until the whole caption fits the face.
QFont WrappingButton::fittedFont(const QRect &textArea)
{
    if (textArea == m_fittedArea && text() == m_fittedText && font() == m_fittedFor)
        return m_fitted;
    QFont candidate = font();
    while (candidate.pointSizeF() > SmallestPointSize
           && QFontMetrics(candidate).boundingRect(textArea, TextFlags, text()).height() > textArea.height())
        candidate.setPointSizeF(candidate.pointSizeF() - 0.5);
    m_fittedArea = textArea;
    m_fittedText = text();
    m_fittedFor = font();
    m_fitted = candidate;
    return m_fitted;
}

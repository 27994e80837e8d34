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

    const QRect textArea = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    // Desktop fonts differ in size; step the font down until the whole caption fits the face.
    QFont captionFont = font();
    while (captionFont.pointSizeF() > SmallestPointSize
           && QFontMetrics(captionFont).boundingRect(textArea, TextFlags, text()).height() > textArea.height())
        captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    painter.setFont(captionFont);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textArea, TextFlags, text());
}

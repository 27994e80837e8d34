/*
 * Tells whether a widget holds a focus that the keyboard moved there, and paints the focus frame
 * as two nested rings built from filled strips.
 */
#include "panel/keyboardfocus.h"

#include <QPainter>
#include <QWidget>

bool hasKeyboardFocus(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

namespace {

void fillRing(QPainter &painter, const QRect &outside, int width, const QColor &colour)
{
    painter.fillRect(QRect(outside.left(), outside.top(), outside.width(), width), colour);
    painter.fillRect(QRect(outside.left(), outside.bottom() - width + 1, outside.width(), width), colour);
    // The side strips start below the top strip and stop above the bottom one, so no corner pixel
    // is filled twice.
    painter.fillRect(QRect(outside.left(), outside.top() + width, width, outside.height() - 2 * width), colour);
    painter.fillRect(QRect(outside.right() - width + 1, outside.top() + width, width, outside.height() - 2 * width), colour);
}

} // namespace

void drawKeyboardFocusFrame(QPainter &painter, const QRect &rect)
{
    constexpr int Black = 2;
    constexpr int White = 1;
    // A rectangle of six pixels or less across leaves no room inside both rings, so nothing is
    // drawn; at seven, one pixel stays clear.
    if (rect.width() <= 2 * (Black + White) || rect.height() <= 2 * (Black + White))
        return;
    fillRing(painter, rect, Black, Qt::black);
    fillRing(painter, rect.adjusted(Black, Black, -Black, -Black), White, Qt::white);
}

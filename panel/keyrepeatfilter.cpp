/*
 * Returning true swallows the auto-repeated presses and releases of Space, Return and Enter; every
 * other event, a key's first press included, passes on.
 */
#include "panel/keyrepeatfilter.h"

#include <QKeyEvent>

bool KeyRepeatFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (!key->isAutoRepeat())
        return false;
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

/*
 * Resends a watched button's bare Return or Enter key events to it as Space events of the same
 * kind and swallows the originals. Any other event passes through untouched.
 */
#include "widgets/enterpressesbutton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

bool EnterPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Masking out the keypad modifier lets the numeric pad's Enter count. Enter with Shift, Ctrl
    // or Alt held passes through unchanged.
    if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    return true;
}

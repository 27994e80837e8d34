// How the panel's own controls show the keyboard focus: a frame drawn only while the focus came
// from the keyboard (Tab, a shortcut), so that the operator at the mouse sees nothing of it.
#pragma once

class QPainter;
class QRect;
class QWidget;

// Focused, and the window's focus has been moved by the keyboard.
bool hasKeyboardFocus(const QWidget *widget);

// Two black pixels and one white along the inside of the rectangle: black stands out on the
// light and the dark face alike, white on the dark face and on black.
void drawKeyboardFocusFrame(QPainter &painter, const QRect &rect);

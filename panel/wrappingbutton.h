// A text push button whose caption wraps over several lines of its face; the text itself stays
// exactly as given.
#pragma once

#include <QPushButton>

class WrappingButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

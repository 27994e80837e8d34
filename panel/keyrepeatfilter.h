// Held keys press once: the repeats of a held Space, Enter or Return reach no button and no box of
// the panel. Without it a held key answers each box as it comes up and presses the channel again
// when the pulse is over. Installed on the application, so that the boxes are covered too.
#pragma once

#include <QObject>

class KeyRepeatFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

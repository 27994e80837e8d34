// Enter and Return press the panel's buttons as Space does: the button is down while the key is
// held and clicked when it is let go, so that a box the click brings up gets none of the key's
// repeats. Installed as an event filter on each button.
#pragma once

#include <QObject>

class EnterPressesButton : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

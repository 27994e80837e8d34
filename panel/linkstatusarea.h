// The serial link's status area on the window: port and device, open or not (and why not),
// line settings, bytes sent and received, and the last request and reply in hex.
#pragma once

#include <QFrame>

class QLabel;
class SerialLink;

class LinkStatusArea : public QFrame
{
    Q_OBJECT

public:
    explicit LinkStatusArea(const SerialLink &link, QWidget *parent = nullptr);

    QString statusText() const;

private:
    void refresh();

    const SerialLink &m_link;
    QLabel *m_text;
};

// Which outputs a request may have left switched on, and at which port: the board on that port
// holds them whatever port the panel uses now. Kept with the link, it follows every request the
// link writes; the panel warns of it, switches them off before it leaves a port, and again as it
// ends.
#pragma once

#include "link/portchoice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class SerialLink;

class LeftOnOutputs : public QObject
{
    Q_OBJECT

public:
    // The link's own, made with the link's first call and gone with the link.
    static LeftOnOutputs &of(SerialLink &link);

    // For the link's present port: "Ausgang B5 ist möglicherweise noch eingeschaltet", or empty.
    QString warningHere() const;
    // For every other port where outputs may be on, one line each that names the port.
    QStringList warningsElsewhere() const;

    // Before the link leaves its port: where outputs may be on there, the all-off request, and the
    // board's whole reply to it as the proof that it arrived; one more try on the port opened
    // afresh where the first one fails. Without that proof the warning stays with that port.
    // Raises nothing: the port is left either way.
    void switchOffBeforeLeaving();

    // For a program about to end: the all-off request, without waiting for a reply, once to each
    // port where outputs may be on (the link's present port first), then the port closed for the
    // reason given. Raises nothing.
    void switchOffAndClose(const QString &reason);

signals:
    void changed();

private:
    explicit LeftOnOutputs(SerialLink &link);

    struct AtPort
    {
        PortChoice port;
        QString device; // as the link named it then
        QByteArray request;
    };

    void noteWritten(const QByteArray &request);
    qsizetype indexOf(const PortChoice &port) const;
    bool tryOffRequest();
    void writeOffRequestOnce();

    SerialLink &m_link;
    QList<AtPort> m_ports;
};

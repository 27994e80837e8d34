// Ends the panel cleanly however it is ended from outside. On SIGINT, SIGTERM or SIGHUP, and when
// the toolkit ends the process by itself (the display connection lost), an output that a pulse
// left switched on is switched off and the port is closed, so that neither the output nor the
// port's lock file outlives the panel.
#pragma once

#include "stopsignals.h"

#include <QObject>

class SerialLink;

class PanelShutdown : public QObject
{
    Q_OBJECT

public:
    explicit PanelShutdown(SerialLink &link, QObject *parent = nullptr);
    ~PanelShutdown() override;

signals:
    // Ended by the signal: the output is off and the port closed, the process about to go.
    void ending(int signalNumber);

private:
    static void atProcessExit();
    void endFor(int signalNumber);

    SerialLink &m_link;
    StopSignals m_signals;
};

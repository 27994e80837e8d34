// Ends the panel cleanly however it is ended: its window closed (the application's event loop
// ends), SIGINT, SIGTERM or SIGHUP, or the toolkit ending the process by itself (the display
// connection lost). Each time an output that a pulse left switched on is switched off, on the port
// where it was left on, and the port is closed, so that neither the output nor the port's lock file outlives the panel.
#pragma once

#include "common/stopsignals.h"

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
    // The toolkit is ending the process itself, as it does when the display connection breaks.
    void endingWithoutWindowSystem();

private:
    static void atProcessExit();
    void endWithTheEventLoop();
    void endFor(int signalNumber);

    SerialLink &m_link;
    StopSignals m_signals;
};

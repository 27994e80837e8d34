#include "panelshutdown.h"

#include "pulsecommands.h"
#include "seriallink.h"

#include <cstdlib>

namespace {
// The link that the exit handler closes; none once the panel has been torn down.
SerialLink *activeLink = nullptr;
bool exitHandlerRegistered = false;
}

PanelShutdown::PanelShutdown(SerialLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    activeLink = &link;
    // Qt ends the process with exit() when the display connection breaks, from inside whatever
    // event loop runs, a message box's too; an exit handler is the last place to act.
    if (!exitHandlerRegistered) {
        std::atexit(&PanelShutdown::atProcessExit);
        exitHandlerRegistered = true;
    }
    connect(&m_signals, &StopSignals::received, this, &PanelShutdown::endFor);
}

PanelShutdown::~PanelShutdown()
{
    if (activeLink == &m_link)
        activeLink = nullptr;
}

void PanelShutdown::atProcessExit()
{
    if (activeLink)
        switchOffAndClose(*activeLink);
}

void PanelShutdown::endFor(int signalNumber)
{
    switchOffAndClose(m_link);
    emit ending(signalNumber);
    StopSignals::endAsKilledBy(signalNumber);
}

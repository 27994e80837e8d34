#include "panelshutdown.h"

#include "pulsecommands.h"
#include "seriallink.h"

#include <cstdlib>

namespace {
// The panel that the exit handler ends; none once the panel has been torn down.
PanelShutdown *activeShutdown = nullptr;
bool exitHandlerRegistered = false;
}

PanelShutdown::PanelShutdown(SerialLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    activeShutdown = this;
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
    if (activeShutdown == this)
        activeShutdown = nullptr;
}

void PanelShutdown::atProcessExit()
{
    if (!activeShutdown)
        return;
    switchOffAndClose(activeShutdown->m_link);
    emit activeShutdown->endingWithoutWindowSystem();
}

void PanelShutdown::endFor(int signalNumber)
{
    switchOffAndClose(m_link);
    emit ending(signalNumber);
    StopSignals::endAsKilledBy(signalNumber);
}

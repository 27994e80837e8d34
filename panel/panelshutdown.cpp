#include "panel/panelshutdown.h"

#include "boardactions/leftonoutputs.h"
#include "link/seriallink.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {
// The panel that the exit handler ends; none once the panel has been torn down.
PanelShutdown *activeShutdown = nullptr;
bool exitHandlerRegistered = false;
}

PanelShutdown::PanelShutdown(SerialLink &link, QObject *parent) : QObject(parent), m_link(link)
{
    activeShutdown = this;
    // Made now, so that it has followed every request by the time the panel ends.
    LeftOnOutputs::of(link);
    // Qt ends the process with exit() when the display connection breaks, from inside whatever
    // event loop runs, a message box's too; an exit handler is the last place to act.
    if (!exitHandlerRegistered) {
        std::atexit(&PanelShutdown::atProcessExit);
        exitHandlerRegistered = true;
    }
    connect(&m_signals, &StopSignals::received, this, &PanelShutdown::endFor);
    // Closing the window ends the event loop; the outputs go off on that way out too.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PanelShutdown::endWithTheEventLoop);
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
    LeftOnOutputs::of(activeShutdown->m_link).switchOffAndClose(ClosedByPanel);
    emit activeShutdown->endingWithoutWindowSystem();
}

void PanelShutdown::endFor(int signalNumber)
{
    LeftOnOutputs::of(m_link).switchOffAndClose(ClosedByPanel);
    emit ending(signalNumber);
    StopSignals::endAsKilledBy(signalNumber);
}

void PanelShutdown::endWithTheEventLoop()
{
    LeftOnOutputs::of(m_link).switchOffAndClose(ClosedAtProgramEnd);
}

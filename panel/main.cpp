// velunka: the PIO test panel, on serial port 3 unless the command line or the operator's last
// choice names another port; with --log, a record of every exchange.
#include "commandline.h"
#include "exchangelog.h"
#include "form1.h"
#include "panelshutdown.h"
#include "portlisting.h"
#include "seriallink.h"
#include "velunkaversion.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt takes its own options (-platform, -style, …) out of the arguments first.
    QApplication app(argc, argv);
    const CommandLine commandLine = parseCommandLine(QApplication::arguments());
    switch (commandLine.action) {
    case CommandLine::Action::UsageError:
        std::fputs(qPrintable(usageErrorText(commandLine)), stderr);
        return UsageErrorExitStatus;
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        std::printf("%s\n", qPrintable(commandLine.text));
        return 0;
    case CommandLine::Action::ListPorts:
        std::fputs(qPrintable(serialPortListing(availableSerialPorts())), stdout);
        return 0;
    case CommandLine::Action::RunPanel:
        break;
    }

    ExchangeLog log;
    if (!commandLine.logFile.isEmpty() && !log.open(commandLine.logFile)) {
        std::fprintf(stderr, "%s: %s\n", VELUNKA_PROGRAM, qPrintable(log.errorText()));
        return UsageErrorExitStatus;
    }

    Form1 form;
    if (commandLine.port)
        form.setCommandLinePort(*commandLine.port);
    form.setExchangeLog(&log);
    PanelShutdown shutdown(form.link());
    // An end by signal never returns from the event loop: the log hears of it first.
    QObject::connect(&shutdown, &PanelShutdown::ending, &log,
                     [&log](int signalNumber) { log.programEnded(QStringLiteral("Signal %1").arg(signalNumber)); });
    log.programStarted(QStringLiteral("%1 %2, Schnittstelle %3")
                           .arg(QStringLiteral(VELUNKA_PROGRAM), QStringLiteral(VELUNKA_VERSION), form.startPort().text()));
    form.start();
    const int status = app.exec();
    form.link().closeBecause(QStringLiteral("Programmende"));
    log.programEnded(QStringLiteral("Fenster geschlossen"));
    return status;
}

// velunka: the PIO test panel, on serial port 3 unless the command line or the operator's last
// choice names another port; with --log, a record of every exchange.
#include "commandline/toolkitoptions.h"
#include "panel/commandline.h"
#include "common/exchangelog.h"
#include "panel/form1.h"
#include "assets/panelicon.h"
#include "panel/panelshutdown.h"
#include "link/portlisting.h"
#include "common/exitstatus.h"
#include "link/seriallink.h"
#include "common/standardoutput.h"
#include "common/velunkaversion.h"

#include <QApplication>

#include <cstdio>


int main(int argc, char *argv[])
{
    StandardOutput::prepare();
    // Read before the window system is reached, so that help, the version, the port list and a
    // usage error work without a display; Qt's own options (-platform, -style, …) pass through.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = parseCommandLine(withoutToolkitOptions(rawArguments));
    switch (commandLine.action) {
    case CommandLine::Action::UsageError:
        std::fputs(qPrintable(usageErrorText(commandLine)), stderr);
        return ExitStatus::Usage;
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        return StandardOutput::printAndEnd(VELUNKA_PROGRAM, commandLine.text);
    case CommandLine::Action::ListPorts:
        return StandardOutput::printAndEnd(VELUNKA_PROGRAM, serialPortListing(availableSerialPorts()));
    case CommandLine::Action::RunPanel:
        break;
    }

    ExchangeLog log;
    if (!commandLine.logFile.isEmpty() && !log.open(commandLine.logFile)) {
        std::fprintf(stderr, "%s: %s\n", VELUNKA_PROGRAM, qPrintable(log.errorText()));
        return ExitStatus::Usage;
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(panelIcon());
    SerialLink link;
    Form1 form(link);
    if (commandLine.port)
        form.setCommandLinePort(*commandLine.port);
    form.setExchangeLog(&log);
    PanelShutdown shutdown(form.link());
    // An end by signal never returns from the event loop: the log hears of it first.
    QObject::connect(&shutdown, &PanelShutdown::ending, &log,
                     [&log](int signalNumber) { log.programEnded(QStringLiteral("Signal %1").arg(signalNumber)); });
    QObject::connect(&shutdown, &PanelShutdown::endingWithoutWindowSystem, &log, [&log] {
        log.programEnded(QStringLiteral("Verbindung zum Fenstersystem verloren"));
    });
    log.programStarted(QStringLiteral("%1 %2, Schnittstelle %3")
                           .arg(QStringLiteral(VELUNKA_PROGRAM), QStringLiteral(VELUNKA_VERSION), form.startPort().text()));
    form.start();
    // The shutdown has switched the outputs off and closed the port by the time exec() returns.
    const int status = app.exec();
    log.programEnded(QStringLiteral("Fenster geschlossen"));
    return status;
}

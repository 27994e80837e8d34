// velunka-cli: the panel's jobs from a shell, a Makefile or a script, on the same link and
// commands as the panel; results on stdout, messages on stderr, the outcome in the exit status.
#include "cliarguments.h"
#include "clicommands.h"
#include "clifailure.h"
#include "clioutput.h"
#include "portlisting.h"
#include "velunkaversion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    CliArguments parsed;
    try {
        parsed = parseCliArguments(arguments);
    } catch (const PanelError &error) {
        reportFailure(error);
        return exitStatusFor(error);
    }

    if (parsed.version) {
        std::printf("%s %s\n", CliProgram, VELUNKA_VERSION);
        return CliExit::Done;
    }
    if (parsed.help) {
        std::fputs(cliHelpText(parsed.command).toUtf8().constData(), stdout);
        return CliExit::Done;
    }
    if (parsed.command == CliCommand::Ports) {
        const QList<SerialPortEntry> ports = availableSerialPorts();
        std::fputs((parsed.json ? CliOutput::portsJson(ports) : serialPortListing(ports)).toUtf8().constData(), stdout);
        return CliExit::Done;
    }

    CliSession session(parsed);
    if (!session.openLog(arguments.join(QLatin1Char(' '))))
        return CliExit::Usage;
    return session.run();
}

// velunka-cli: the panel's jobs from a shell, a Makefile or a script, on the same link and
// commands as the panel; results on stdout, messages on stderr, the outcome in the exit status.
#include "cli/cliarguments.h"
#include "results/runrecorder.h"
#include "cli/clicommands.h"
#include "cli/clifailure.h"
#include "cli/clihelp.h"
#include "cli/clioutput.h"
#include "cli/resultscommands.h"
#include "cli/resultssync.h"
#include "link/portlisting.h"
#include "common/qtmessages.h"
#include "common/standardoutput.h"
#include "common/velunkaversion.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>


namespace {
// What a command without the board prints; 5 when it did not get out.
int printed(const QString &text)
{
    if (StandardOutput::write(text))
        return CliExit::Done;
    printMessage(StandardOutput::failureMessage());
    return CliExit::OutputFailed;
}
} // namespace

int main(int argc, char *argv[])
{
    StandardOutput::prepare();
    QtMessages::keepWarningsOffStderr();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    CliArguments parsed;
    try {
        parsed = parseCliArguments(arguments);
    } catch (const VelunkaError &error) {
        reportFailure(error);
        return exitStatusFor(error);
    }

    if (parsed.version)
        return printed(QStringLiteral("%1 %2\n").arg(QLatin1String(CliProgram), QStringLiteral(VELUNKA_VERSION)));
    if (parsed.help)
        return printed(cliHelpText(parsed.command));
    if (parsed.command == CliCommand::Ports) {
        const QList<SerialPortEntry> ports = availableSerialPorts();
        return printed(parsed.json ? CliOutput::portsJson(ports) : serialPortListing(ports));
    }

    if (parsed.command == CliCommand::Results && parsed.resultsTask == QLatin1String("sync"))
        return syncResults(parsed);
    if (parsed.command == CliCommand::Results || parsed.command == CliCommand::Yield) {
        try {
            return printed(resultsAnswer(parsed));
        } catch (const VelunkaError &error) {
            reportFailure(error);
            return exitStatusFor(error);
        }
    }

    CliSession session(parsed);
    if (!session.openLog(arguments.join(QLatin1Char(' '))))
        return CliExit::Usage;
    const int status = session.run();
    // A stop signal ended the wait for a server that does not answer: the thread that waits for it
    // may still be inside the database's driver, which the ordinary end would tear down under it.
    // Everything is written by now; the process ends here.
    if (RunRecorder::anyAbandoned()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

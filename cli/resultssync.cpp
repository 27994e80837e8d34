#include "cli/resultssync.h"

#include "cli/cliarguments.h"
#include "cli/clifailure.h"
#include "common/standardoutput.h"
#include "results/resultsdatabase.h"
#include "results/resultsforwarder.h"
#include "results/resultschoice.h"
#include "results/stationresultsfile.h"

namespace {

// The one server of --results or VELUNKA_RESULTS, or every server runs wait for.
QStringList serversToSync(const ResultsLocation &chosen, ResultsForwarder &forwarder)
{
    if (chosen.kind == ResultsLocation::Kind::Postgresql)
        return {chosen.serverText()};
    return forwarder.waitingServers();
}

} // namespace

int syncResults(const CliArguments &arguments)
{
    ResultsLocation chosen;
    try {
        chosen = chosenResultsLocation(arguments.results);
    } catch (const VelunkaError &error) {
        reportFailure(error);
        return exitStatusFor(error);
    }
    int status = CliExit::Done;
    try {
        ResultsDatabase station(stationResultsLocation());
        ResultsForwarder forwarder(station);
        for (const QString &server : serversToSync(chosen, forwarder)) {
            try {
                ResultsDatabase target(parseResultsLocation(server));
                const int forwarded = forwarder.forward(server, target);
                if (!StandardOutput::write(QStringLiteral("%1: %2 Läufe weitergeleitet\n").arg(server).arg(forwarded)))
                    status = CliExit::OutputFailed;
            } catch (const VelunkaError &error) {
                printMessage(QStringLiteral("Server nicht erreichbar: %1; %2 Läufe warten weiter")
                                 .arg(error.description())
                                 .arg(forwarder.waitingCount(server)));
                status = CliExit::ResultsFailed;
            }
        }
    } catch (const VelunkaError &error) {
        reportFailure(error);
        return exitStatusFor(error);
    }
    return status;
}

/*
 * Forwards the runs waiting in the station's results file to a server. That is the one PostgreSQL
 * location given by --results or VELUNKA_RESULTS, or else each server the forward queue lists.
 * Each server is tried in its own try, so one out of reach still lets the others be forwarded, and
 * the status becomes ResultsFailed. A bad location, or a failure in the station's file outside a
 * server's own try, ends at once with that error's status.
 */
#include "cli/resultssync.h"

#include "cli/cliarguments.h"
#include "cli/clifailure.h"
#include "common/standardoutput.h"
#include "results/resultsdatabase.h"
#include "results/forwardqueue.h"
#include "results/resultsforwarder.h"
#include "results/resultschoice.h"
#include "results/stationresultsfile.h"

namespace {

// The one server of --results or VELUNKA_RESULTS, or every server runs wait for.
QList<ResultsLocation> serversToSync(const ResultsLocation &chosen, ResultsDatabase &station)
{
    // Any other kind, a SQLite file among them, syncs every server the station's queue names.
    if (chosen.kind == ResultsLocation::Kind::Postgresql)
        return {chosen};
    return ForwardQueue::servers(station.sql());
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
        for (const ResultsLocation &server : serversToSync(chosen, station)) {
            const QString shown = server.serverText();
            try {
                ResultsDatabase target(server);
                const ForwardOutcome outcome = forwarder.forward(server, target);
                // The loop goes on after a failed write to stdout. Whichever failure comes last
                // decides the status, OutputFailed or ResultsFailed.
                if (!StandardOutput::write(QStringLiteral("%1: %2 Läufe weitergeleitet\n").arg(shown).arg(outcome.forwarded)))
                    status = CliExit::OutputFailed;
                for (const RefusedRun &refused : outcome.refused)
                    printMessage(refused.message());
            } catch (const VelunkaError &error) {
                printMessage(QStringLiteral("Server nicht erreichbar: %1; %2 Läufe warten weiter")
                                 .arg(error.description())
                                 .arg(ForwardQueue::waitingCount(station.sql(), server)));
                // continue skips the waiting count below, which the message has already printed.
                status = CliExit::ResultsFailed;
                continue;
            }
            // Done only when nothing waits for the server any more.
            if (const int waiting = ForwardQueue::waitingCount(station.sql(), server); waiting > 0) {
                printMessage(QStringLiteral("%1: %2 Läufe warten weiter").arg(shown).arg(waiting));
                status = CliExit::ResultsFailed;
            }
        }
    } catch (const VelunkaError &error) {
        reportFailure(error);
        return exitStatusFor(error);
    }
    return status;
}

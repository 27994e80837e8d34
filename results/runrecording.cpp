#include "results/runrecording.h"

#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/resultsforwarder.h"
#include "results/resultsstore.h"
#include "protocol/panelerror.h"

QString keptLocallyMessage(const QString &reason)
{
    return QStringLiteral("Ergebnis lokal gespeichert; Server nicht erreichbar: %1").arg(reason);
}

RecordingOutcome recordRun(const RecordedRun &run, const ResultsLocation &location)
{
    if (location.kind == ResultsLocation::Kind::None)
        return {};
    ResultsLocation stationFile = location;
    QString forwardTo;
    if (location.kind == ResultsLocation::Kind::Postgresql) {
        stationFile = ResultsLocation{};
        stationFile.kind = ResultsLocation::Kind::Sqlite;
        stationFile.sqlitePath = stationResultsFile();
        forwardTo = location.serverText();
    }
    std::optional<ResultsDatabase> station;
    try {
        station.emplace(stationFile);
        ResultsStore(*station).store(run, forwardTo);
    } catch (const PanelError &error) {
        return {false, QStringLiteral("Das Ergebnis des Laufs wurde nicht gespeichert: %1").arg(error.description())};
    }
    if (forwardTo.isEmpty())
        return {};
    try {
        ResultsDatabase server(location);
        ResultsForwarder(*station).forward(forwardTo, server);
    } catch (const PanelError &error) {
        return {true, keptLocallyMessage(error.description())};
    }
    return {};
}

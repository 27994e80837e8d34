/*
 * Puts a finished run where the results location asks: a RecordingTarget opens the SQLite file
 * (for a server location, the station's own file) once when made, keepLocally stores each run
 * there, and forwardWaiting sends the station file's waiting runs to the server. keep chains the
 * two for one run, and recordRun builds a target for a single run.
 */
#include "results/runrecording.h"

#include "results/recordedrun.h"
#include "results/resultsforwarder.h"
#include "results/resultsstore.h"
#include "results/sqldriverloader.h"
#include "results/sqlitelog.h"
#include "results/stationresultsfile.h"
#include "errors/velunkaerror.h"

namespace {

// An outcome with kept false, the reason worded as the run's not being saved.
RecordingOutcome notKept(const QString &reason)
{
    return {false, QStringLiteral("Das Ergebnis des Laufs wurde nicht gespeichert: %1").arg(reason)};
}

} // namespace

QString keptLocallyMessage(const QString &reason)
{
    return QStringLiteral("Ergebnis lokal gespeichert; Server nicht erreichbar: %1").arg(reason);
}

RecordingTarget::RecordingTarget(const ResultsLocation &location) : m_location(location)
{
    // No location: nothing is opened, and each run later gets the default outcome.
    if (location.kind == ResultsLocation::Kind::None)
        return;
    ResultsLocation stationFile = location;
    // A server location keeps runs in the station's own file first; the server's address is passed
    // to the store with each run, and empty means no server.
    if (location.kind == ResultsLocation::Kind::Postgresql) {
        stationFile = stationResultsLocation();
        m_forwardTo = location.serverText();
    }
    // A file that can't be opened raises nothing here: its reason is kept and told by keepLocally
    // for every run, and nothing further is loaded.
    try {
        m_station.emplace(stationFile);
    } catch (const VelunkaError &error) {
        m_stationFailure = error.description();
        return;
    }
    // Its disk work now, while the plan runs, rather than in the commit after it.
    SqliteLog::copyIfLong(m_station->sql(), stationFile.sqlitePath);
    // libpq and the libraries behind it, loaded now rather than after the run.
    if (!m_forwardTo.isEmpty())
        SqlDriverLoader::load(QStringLiteral("QPSQL"));
}

RecordingOutcome RecordingTarget::keep(const RecordedRun &run)
{
    if (const std::optional<RecordingOutcome> outcome = keepLocally(run))
        return *outcome;
    return forwardWaiting();
}

std::optional<RecordingOutcome> RecordingTarget::keepLocally(const RecordedRun &run)
{
    if (m_location.kind == ResultsLocation::Kind::None)
        return RecordingOutcome{};
    if (!m_station)
        return notKept(m_stationFailure);
    try {
        ResultsStore(*m_station).store(run, m_forwardTo);
    } catch (const VelunkaError &error) {
        return notKept(error.description());
    }
    // SQLite location: the run is where it belongs and nothing waits.
    if (m_forwardTo.isEmpty())
        return RecordingOutcome{};
    // Kept in the station's file, waiting to be forwarded.
    return std::nullopt;
}

RecordingOutcome RecordingTarget::forwardWaiting()
{
    // Once a server attempt has failed, later calls report the same reason without trying again;
    // kept stays true because the runs are in the station's file.
    if (!m_serverFailure.isEmpty())
        return {true, keptLocallyMessage(m_serverFailure)};
    try {
        ResultsDatabase server(m_location);
        const ForwardOutcome outcome = ResultsForwarder(*m_station).forward(m_location, server);
        QStringList refusals;
        for (const RefusedRun &refused : outcome.refused)
            refusals << refused.message();
        // One line per run the server refused; an empty message when none was refused.
        return {true, refusals.join(u'\n')};
    } catch (const VelunkaError &error) {
        m_serverFailure = error.description();
        return {true, keptLocallyMessage(error.description())};
    }
}

// A target made for this run alone, so its databases are opened for this one call.
RecordingOutcome recordRun(const RecordedRun &run, const ResultsLocation &location)
{
    return RecordingTarget(location).keep(run);
}

#include "results/retestrule.h"

#include "results/resultsdatabase.h"
#include "results/resultserror.h"
#include "results/stationresultsfile.h"
#include "results/unitattempts.h"
#include "errors/velunkaerror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QList<qint64> failuresIn(ResultsDatabase &database, const QString &plan, const QStringList &units)
{
    QList<qint64> failures;
    for (const QString &unit : units)
        failures << failedAttempts(database.sql(), database.dialect(), plan, unit);
    return failures;
}

// The ids of each unit's counted runs that wait in the station's file for `server`.
QList<QStringList> waitingFor(const ResultsLocation &server, ResultsDatabase &station, const QString &plan,
                              const QStringList &units)
{
    QList<QStringList> waiting;
    for (const QString &unit : units)
        waiting << waitingFailures(station.sql(), server, plan, unit);
    return waiting;
}

QList<qint64> failuresOnServer(const ResultsLocation &server, const QString &plan, const QStringList &units,
                               const QList<QStringList> &waiting)
{
    ResultsDatabase database(server);
    QSqlQuery limit(database.sql());
    if (!limit.exec(QStringLiteral("SET statement_timeout = '%1s'").arg(RetestRule::ServerCountTimeoutS)))
        throw resultsError(ResultsErrorNumber::StatementFailed, server.serverText(), limit.lastError());
    QList<qint64> failures;
    for (qsizetype k = 0; k < units.size(); ++k)
        failures << failedAttemptsOnServer(database.sql(), plan, units.at(k), waiting.at(k));
    return failures;
}

} // namespace

QString RetestDecision::Unit::message() const
{
    return RetestRule::sortOutMessage(name, failures);
}

RetestRule::RetestRule(const ResultsLocation &location, int maxAttempts) : m_location(location), m_maxAttempts(maxAttempts) {}

QString RetestRule::sortOutMessage(const QString &unit, qint64 failures)
{
    return QStringLiteral("Prüfling %1 hat %2 %3: bitte aussortieren")
        .arg(unit)
        .arg(failures)
        .arg(failures == 1 ? QStringLiteral("Fehlversuch") : QStringLiteral("Fehlversuche"));
}

void RetestRule::requireResults(int maxAttempts, const ResultsLocation &location)
{
    if (maxAttempts > 0 && location.kind == ResultsLocation::Kind::None)
        throw usageError(QStringLiteral("Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none (--results oder "
                                        "VELUNKA_RESULTS) zählt niemand die Fehlversuche."));
}

RetestDecision RetestRule::decide(const QString &plan, const QStringList &units) const
{
    RetestDecision decision;
    QList<qint64> failures(units.size(), 0);
    switch (m_location.kind) {
    case ResultsLocation::Kind::None:
        // No database remembers a failure (refused with a limit by requireResults()).
        break;
    case ResultsLocation::Kind::Sqlite: {
        ResultsDatabase file(m_location);
        failures = failuresIn(file, plan, units);
        break;
    }
    case ResultsLocation::Kind::Postgresql: {
        // The station's file first: a run forwarded meanwhile reaches the server before it leaves
        // the queue, so that every run is seen once; asked the other way round, a run forwarded
        // in between would be seen by neither.
        ResultsDatabase station(stationResultsLocation());
        const QList<QStringList> waiting = waitingFor(m_location, station, plan, units);
        try {
            failures = failuresOnServer(m_location, plan, units, waiting);
        } catch (const VelunkaError &error) {
            // As a run's recording does: whatever keeps the server from answering, the station's
            // file answers, with every run of this station (forwarded or waiting) and no other's.
            decision.countedLocally = QStringLiteral("Fehlversuche aus der Datei der Station gezählt (nur ihre eigenen "
                                                     "Läufe); Server nicht erreichbar: %1")
                                          .arg(error.description());
            failures = failuresIn(station, plan, units);
        }
        break;
    }
    }
    for (qsizetype k = 0; k < units.size(); ++k)
        decision.units << RetestDecision::Unit{units.at(k), failures.at(k), m_maxAttempts > 0 && failures.at(k) >= m_maxAttempts};
    return decision;
}

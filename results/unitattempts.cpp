#include "results/unitattempts.h"

#include "results/resultsdatabase.h"
#include "results/resultswords.h"
#include "errors/velunkaerror.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace UnitAttempts {

ResultsSql::Statement statement(const QString &plan, const QString &unit)
{
    // The columns in the index's order, so that it alone answers.
    return {QStringLiteral("SELECT COUNT(*) FROM runs WHERE unit = ? AND plan_name = ? AND verdict IN (%1)")
                .arg(ResultsWords::sqlList({RunVerdict::Failed, RunVerdict::Error})),
            {unit, plan}};
}

} // namespace UnitAttempts

qint64 failedAttempts(QSqlDatabase &database, ResultsDialect, const QString &plan, const QString &unit)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    ResultsSql::run(query, UnitAttempts::statement(plan, unit),
                    QStringLiteral("Die Fehlversuche von Prüfling %1 lassen sich nicht aus der Ergebnisdatenbank lesen").arg(unit));
    return query.next() ? query.value(0).toLongLong() : 0;
}

namespace {

QList<qint64> failuresIn(ResultsDatabase &database, const QString &plan, const QStringList &units)
{
    QList<qint64> failures;
    for (const QString &unit : units)
        failures << failedAttempts(database.sql(), database.dialect(), plan, unit);
    return failures;
}

} // namespace

AttemptsCount countFailedAttempts(const ResultsLocation &location, const QString &plan, const QStringList &units)
{
    AttemptsCount count;
    if (location.kind == ResultsLocation::Kind::Postgresql) {
        try {
            ResultsDatabase server(location);
            count.failures = failuresIn(server, plan, units);
            return count;
        } catch (const VelunkaError &error) {
            // As a run's recording does: whatever keeps the server from answering, the station's
            // file answers.
            count.serverUnreachable = error.description();
        }
    }
    ResultsLocation file;
    file.kind = ResultsLocation::Kind::Sqlite;
    file.sqlitePath = location.kind == ResultsLocation::Kind::Sqlite ? location.sqlitePath : stationResultsFile();
    ResultsDatabase station(file);
    count.failures = failuresIn(station, plan, units);
    return count;
}

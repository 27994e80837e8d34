#include "cli/resultscommands.h"

#include "cli/cliarguments.h"
#include "cli/resultsreports.h"
#include "results/resultserror.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>

namespace {

// The database asked; closed when it goes.
class QueriedDatabase
{
public:
    explicit QueriedDatabase(const std::optional<QString> &option)
    {
        QString location = option.value_or(qEnvironmentVariable("VELUNKA_RESULTS"));
        if (location.isEmpty())
            location = QStringLiteral("sqlite:")
                       + QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(QStringLiteral("velunka/results.sqlite"));
        if (!location.startsWith(QLatin1String("sqlite:")))
            throw resultsError(ResultsErrorNumber::NotOpened, QStringLiteral("Unbekannte Ergebnisdatenbank: %1").arg(location));
        const QString path = location.mid(7);
        // Asking does not make a database.
        if (!QFileInfo(path).isFile())
            throw resultsError(ResultsErrorNumber::NotOpened,
                               QStringLiteral("Die Ergebnisdatenbank %1 gibt es nicht (noch kein Lauf aufgezeichnet?)").arg(path));
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        m_database.setDatabaseName(path);
        if (!m_database.open())
            throw resultsError(ResultsErrorNumber::NotOpened, QStringLiteral("Die Ergebnisdatenbank %1 lässt sich nicht öffnen").arg(path),
                               m_database.lastError());
        ResultsSchema::bringUpToDate(m_database, ResultsDialect::Sqlite);
    }
    ~QueriedDatabase()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(Name);
    }
    QSqlDatabase &sql() { return m_database; }
    ResultsDialect dialect() const { return ResultsDialect::Sqlite; }

private:
    static inline const QString Name = QStringLiteral("velunka-queries");
    QSqlDatabase m_database;
};

} // namespace

QString resultsAnswer(const CliArguments &arguments)
{
    const ReportForm form = arguments.json ? ReportForm::Json : arguments.csvOut ? ReportForm::Csv : ReportForm::Text;
    QueriedDatabase database(arguments.resultsLocation);
    if (arguments.command == CliCommand::Yield)
        return ResultsReports::yield(
            YieldQuery::yieldOf(database.sql(), database.dialect(), arguments.runFilter.span, arguments.yieldBy),
            arguments.yieldBy, form);
    if (arguments.runId.isEmpty())
        return ResultsReports::runs(RunQueries::runs(database.sql(), database.dialect(), arguments.runFilter), form);
    const std::optional<RunWithSteps> run = RunQueries::run(database.sql(), database.dialect(), arguments.runId);
    if (!run)
        throw resultsError(ResultsErrorNumber::UnknownRun,
                           QStringLiteral("Die Ergebnisdatenbank hat keinen Lauf \"%1\"").arg(arguments.runId));
    return ResultsReports::run(*run, form);
}

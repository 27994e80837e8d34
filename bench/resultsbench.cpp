/*
 * Times the results side of velunka-cli in three parts. First, a plan run with results recorded
 * and without. Then queries on a generated SQLite file and on the same rows copied into a bench
 * PostgreSQL server, each beside velunka-cli --version and a plain tool running the same
 * statements. Finally, results sync of a station file beside psql's \copy of the same rows.
 * benchResults drives these in that order and fills one ResultsFigures. The PostgreSQL figures
 * depend on the SQLite file made first and reuse its query arguments. Every timed kind runs one
 * unkept warm-up round, and the kinds take turns going first.
 */
#include "bench/resultsbench.h"

#include "bench/benchprocesses.h"
#include "bench/benchreport.h"
#include "bench/planbench.h"
#include "cli/cliarguments.h"
#include "errors/velunkaerror.h"
#include "results/resultslocation.h"
#include "results/resultsschema.h"
#include "results/runqueries.h"
#include "results/yieldquery.h"
#include "tests/support/monotonicclock.h"
#include "tests/support/postgresserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>

#include <array>
#include <functional>

namespace {

// Holds only the product's tables, and is the template every other database here is created from.
const QString SchemaDatabase = QStringLiteral("velunka_schema");
const QString LineDatabase = QStringLiteral("velunka_line");
const QString ForwardedDatabase = QStringLiteral("velunka_forwarded");
const QString CopiedDatabase = QStringLiteral("velunka_copied");

// An environment variable of the bench's own, for the programs it starts, until it goes.
class EnvironmentOverride
{
public:
    // Remembers whether the variable was set and what it held, then sets it for this process and
    // so for the programs it starts while the object lives.
    EnvironmentOverride(const char *name, const QString &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentOverride()
    {
        // Restores the old value, or unsets the variable if it was not set before; a variable that
        // was set but empty comes back set.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// The product's tables in a database of the server, made through its PostgreSQL driver.
QString bringUpToDate(const PostgresServer &server, const QString &database)
{
    // A unique connection name, so this connection never clashes with another one in Qt's
    // connection registry.
    const QString name = QStringLiteral("bench-schema-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        connection.setHostName(server.socketFolder());
        connection.setPort(server.port());
        connection.setUserName(PostgresServer::superuser());
        connection.setDatabaseName(database);
        // Either failure text is returned; an empty string means the schema is in place.
        if (!connection.open()) {
            failure = connection.lastError().text();
        } else {
            try {
                ResultsSchema::bringUpToDate(connection, ResultsDialect::Postgresql);
            } catch (const VelunkaError &error) {
                failure = error.description();
            }
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

PsqlTarget targetOf(const PostgresServer &server, const QString &database)
{
    return {server.socketFolder(), server.port(), PostgresServer::superuser(), database};
}

// The address velunka-cli is given for a database of the bench's server.
QString resultsUrl(const PostgresServer &server, const QString &database)
{
    // The host part is left empty and the socket folder is given as the host parameter, which
    // makes the client connect through the Unix socket there.
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
        .arg(PostgresServer::superuser(), database, server.socketFolder())
        .arg(server.port());
}

// The key under which a station's file keeps the runs that wait for the server at `url`, as the
// results library writes it.
QString forwardQueueServer(const QString &url)
{
    try {
        return parseResultsLocation(url).serverText();
    } catch (const VelunkaError &) {
        // A url the parser refuses is used unchanged as the key.
        return url;
    }
}

// The statements velunka-cli runs for these arguments, as its own parser reads them and the
// results library makes them; none if the parser refuses them.
QList<ResultsSql::Statement> statementsFor(const QStringList &arguments, ResultsDialect dialect)
{
    try {
        const CliArguments parsed = parseCliArguments(arguments);
        // Only yield, and results without a run id, give statements. Any other command, or
        // arguments the parser refuses, give an empty list, which measureQuery reports as a
        // failure.
        if (parsed.command == CliCommand::Yield)
            return YieldQuery::statements(dialect, parsed.runFilter.span, parsed.yieldBy);
        if (parsed.command == CliCommand::Results && parsed.runId.isEmpty())
            return {RunQueries::runsStatement(dialect, parsed.runFilter)};
    } catch (const VelunkaError &) {
    }
    return {};
}

using ToolTimer = std::function<std::optional<double>(const QList<ResultsSql::Statement> &, QString *)>;

// In turns, each round another one first: velunka-cli asking, velunka-cli --version, the tool.
void measureQuery(QueryFigures &figures, const QString &cli, const QStringList &location, const ToolTimer &tool)
{
    if (figures.statements.isEmpty()) {
        figures.failure = QStringLiteral("the results library gave no statement");
        return;
    }
    // Every failure is counted, but only the first message is kept.
    const auto noteFailure = [&](const QString &what) {
        ++figures.failures;
        if (figures.failure.isEmpty())
            figures.failure = what;
    };
    // Three kinds, in a fixed order: velunka-cli with the query's arguments and location,
    // velunka-cli --version, and the tool on the same statements.
    const std::array<std::function<void(bool)>, 3> kinds{
        [&](bool kept) {
            const WholeRun run = runWhole(cli, figures.arguments + location);
            if (!run.ok)
                noteFailure(QStringLiteral("velunka-cli %1 failed").arg(figures.arguments.join(QLatin1Char(' '))));
            else if (kept)
                figures.programMs.push_back(run.wallMs);
        },
        [&](bool kept) {
            const WholeRun run = runWhole(cli, {QStringLiteral("--version")});
            if (!run.ok)
                noteFailure(QStringLiteral("velunka-cli --version failed"));
            else if (kept)
                figures.versionMs.push_back(run.wallMs);
        },
        [&](bool kept) {
            QString failure;
            const auto ms = tool(figures.statements, &failure);
            if (!ms)
                noteFailure(failure);
            else if (kept)
                figures.toolMs.push_back(*ms);
        },
    };
    // The starting kind rotates. Round -1 starts at kind 0, round 0 at kind 1, round 1 at kind 2,
    // and round 2 at kind 0 again. Only round -1 is not kept.
    for (int round = -1; round < QueryRunCount; ++round) // round -1 fills the file cache
        for (std::size_t k = 0; k < kinds.size(); ++k)
            kinds[(k + std::size_t(round + 1)) % kinds.size()](round >= 0);
}

// Times velunka-cli test on a short plan, recording into the default SQLite file and with
// --results none, in turns, then counts the runs the file holds.
void benchRecording(ResultsFigures &f, const QString &here)
{
    QTemporaryDir folder;
    const QString plan = folder.filePath(QStringLiteral("drei-lesungen.yaml"));
    if (!writeText(plan, QString::fromUtf8(readPlanText(RecordingPlanSteps)))) {
        f.recordingFailure = QStringLiteral("the plan could not be written");
        return;
    }
    QProcess board;
    const QString link = startBoard(board, here, folder.filePath(QStringLiteral("ttyRecord")), readPlanBoardOptions());
    if (link.isEmpty()) {
        f.recordingFailure = QStringLiteral("pio-board-sim did not start");
        return;
    }
    // Points XDG_DATA_HOME into the temporary folder, so recorded runs go to its
    // data/velunka/results.sqlite.
    const EnvironmentOverride data("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")));
    const QString file = folder.filePath(QStringLiteral("data/velunka/results.sqlite"));
    const QString cli = here + QStringLiteral("/velunka-cli");
    const QStringList arguments{QStringLiteral("test"), plan, QStringLiteral("--port"), link};
    for (int run = -1; run < RecordingRunCount; ++run) { // run -1 makes the file and fills the file cache
        // In C++, -1 % 2 is -1, so the warm-up round starts unrecorded. Rounds 0 and 2 start
        // recorded, and round 1 starts unrecorded.
        const bool recordedFirst = run % 2 == 0;
        for (const bool recorded : {recordedFirst, !recordedFirst}) {
            const WholeRun whole = runWhole(cli, recorded ? arguments : arguments + QStringList{QStringLiteral("--results"), QStringLiteral("none")});
            if (!whole.ok)
                ++f.recordingFailures;
            else if (run >= 0)
                (recorded ? f.recordedMs : f.unrecordedMs).push_back(whole.wallMs);
        }
        // If the file is missing after the warm-up round, the loop stops before any time is kept.
        if (run == -1 && !QFile::exists(file)) {
            f.recordingFailure = QStringLiteral("no results file at $XDG_DATA_HOME/velunka/results.sqlite after a run");
            break;
        }
    }
    stop(board);
    // The count includes the recorded run of the warm-up round.
    f.recordedRuns = rowCount(file, QStringLiteral("runs"));
}

// The CSV files of a SQLite file's runs and steps, for psql's \copy; empty with `failure` told.
QList<CsvTable> csvTables(const QString &sqliteFile, const QString &folder, const QString &prefix, QString *failure)
{
    // Makes runs first, then steps. A table without columns or a failed export makes the whole
    // list empty, with failure set either here or by exportCsv.
    QList<CsvTable> tables;
    for (const QString &table : {QStringLiteral("runs"), QStringLiteral("steps")}) {
        CsvTable csv{table, sqliteColumns(sqliteFile, table), QDir(folder).filePath(prefix + table + QStringLiteral(".csv"))};
        if (csv.columns.isEmpty()) {
            *failure = QStringLiteral("no columns of %1 in %2").arg(table, sqliteFile);
            return {};
        }
        if (!exportCsv(sqliteFile, table, csv.columns, csv.csvPath, QString(), failure))
            return {};
        tables << csv;
    }
    return tables;
}

// A database of the product's tables and no rows, made afresh from the schema's template.
bool freshDatabase(PostgresServer &server, const QString &name)
{
    // FORCE drops the database even while sessions are connected. Copying the template gives the
    // tables with no rows.
    return server.sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name))
           && server.sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, SchemaDatabase));
}

// "runs steps" as the database counts them.
QString rowsIn(PostgresServer &server, const QString &database)
{
    // For example, 100 runs and 1200 steps give "100 1200", which is compared as text with the
    // expected rows.
    return server.value(QStringLiteral("SELECT (SELECT count(*) FROM runs) || ' ' || (SELECT count(*) FROM steps)"), database);
}

// Fills a station file with ForwardRuns runs waiting for the server at url. It then times
// velunka-cli results sync of a copy of that file against psql running a \copy script of the same
// rows, each into a freshly made database. After each, it checks that the server holds every run
// and step.
void benchForwarding(ResultsFigures &f, const QString &here, PostgresServer &server, const QString &folder)
{
    const QString url = resultsUrl(server, ForwardedDatabase);
    const QString stationFile = QDir(folder).filePath(QStringLiteral("station.sqlite"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    f.station = fillResults(stationFile, {ForwardRuns, DatabaseStepsPerRun, 1, now.addSecs(-600), 1, forwardQueueServer(url)});
    if (!f.station.failure.isEmpty()) {
        f.forwardFailure = f.station.failure;
        return;
    }
    QString failure;
    const QList<CsvTable> tables = csvTables(stationFile, folder, QStringLiteral("station-"), &failure);
    const QString script = QDir(folder).filePath(QStringLiteral("copy.sql"));
    if (tables.isEmpty() || !writeText(script, psqlCopyScript(tables))) {
        f.forwardFailure = failure.isEmpty() ? QStringLiteral("the copy script could not be written") : failure;
        return;
    }
    // Both ways must leave exactly the station's runs and steps on the server.
    const QString expectedRows = QStringLiteral("%1 %2").arg(f.station.runs).arg(f.station.steps);
    const QString dataHome = QDir(folder).filePath(QStringLiteral("station-data"));
    const QString waiting = dataHome + QStringLiteral("/velunka/results.sqlite");
    // The override lasts until the function returns, so it covers every sync round.
    const EnvironmentOverride data("XDG_DATA_HOME", dataHome);
    const QString cli = here + QStringLiteral("/velunka-cli");
    const auto noteFailure = [&](const QString &what) {
        ++f.forwardFailures;
        if (f.forwardFailure.isEmpty())
            f.forwardFailure = what;
    };
    const auto forward = [&](bool kept) {
        // The file with its write-ahead log, which the program keeps beside it: a log left from
        // the round before would be read into the new copy as its own.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(waiting + suffix);
        if (!freshDatabase(server, ForwardedDatabase) || !QDir().mkpath(QFileInfo(waiting).path())
            || !QFile::copy(stationFile, waiting)) {
            noteFailure(QStringLiteral("the station's file or the server's database could not be made: ") + server.failure());
            return;
        }
        // sync reads the waiting runs from the copied file under XDG_DATA_HOME.
        const WholeRun run = runWhole(cli, {QStringLiteral("results"), QStringLiteral("sync"), QStringLiteral("--results"), url});
        const QString rows = rowsIn(server, ForwardedDatabase);
        if (!run.ok || rows != expectedRows)
            noteFailure(QStringLiteral("velunka-cli results sync: %1, the server holds %2 runs and steps").arg(run.ok ? QStringLiteral("ended with 0") : QStringLiteral("failed"), rows));
        else if (kept)
            f.syncMs.push_back(run.wallMs);
    };
    const auto copy = [&](bool kept) {
        if (!freshDatabase(server, CopiedDatabase)) {
            noteFailure(QStringLiteral("the server's database could not be made: ") + server.failure());
            return;
        }
        const WholeRun run = runWhole(psqlProgram(), targetOf(server, CopiedDatabase).arguments()
                                                         + QStringList{QStringLiteral("-q"), QStringLiteral("-f"), script});
        const QString rows = rowsIn(server, CopiedDatabase);
        if (!run.ok || rows != expectedRows)
            noteFailure(QStringLiteral("psql's copy: the server holds %1 runs and steps").arg(rows));
        else if (kept)
            f.copyMs.push_back(run.wallMs);
    };
    // Round -1 and the odd rounds copy first; the even rounds forward first.
    for (int round = -1; round < ForwardRoundCount; ++round) { // round -1 fills the file cache
        if (round % 2 == 0) {
            forward(round >= 0);
            copy(round >= 0);
        } else {
            copy(round >= 0);
            forward(round >= 0);
        }
    }
}

// Starts a server, makes the schema database through the product's driver and the line database as
// its copy, and loads the SQLite file's rows into it with psql. It then runs the SQLite queries'
// arguments against it, and ends with the forwarding bench on the same server.
void benchPostgres(ResultsFigures &f, const QString &here, const QString &sqliteFile, const QString &folder)
{
    PostgresServer server;
    if (!server.ok()) {
        f.postgresFailure = QStringLiteral("the PostgreSQL server did not start: ") + server.failure();
        return;
    }
    QString failure;
    // failure is assigned inside the condition. When createDatabase or the CREATE fails, failure
    // stays empty and the server's own failure is reported instead.
    if (!server.createDatabase(SchemaDatabase) || !(failure = bringUpToDate(server, SchemaDatabase)).isEmpty()
        || !server.sql(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(LineDatabase, SchemaDatabase))) {
        f.postgresFailure = failure.isEmpty() ? server.failure() : failure;
        return;
    }

    // The same 100,000 runs, copied from the SQLite file.
    const QList<CsvTable> tables = csvTables(sqliteFile, folder, QString(), &failure);
    if (tables.isEmpty()) {
        f.postgresFailure = failure;
        return;
    }
    // The copy time covers the whole psql script, ANALYZE included.
    const long long start = monotonicNs();
    if (!psqlScript(targetOf(server, LineDatabase), psqlCopyScript(tables) + QStringLiteral("ANALYZE;\n"), &failure)) {
        f.postgresFailure = failure;
        return;
    }
    f.postgresCopyMs = double(monotonicNs() - start) / 1e6;

    const QString cli = here + QStringLiteral("/velunka-cli");
    const QStringList location{QStringLiteral("--results"), resultsUrl(server, LineDatabase)};
    const PsqlTarget target = targetOf(server, LineDatabase);
    const ToolTimer psql = [&](const QList<ResultsSql::Statement> &statements, QString *why) {
        return psqlTimedMs(target, statements, {}, why);
    };
    // Each PostgreSQL figure takes the arguments of its SQLite twin, so both backends answer the
    // same query.
    for (const auto &[asked, sqlite] : {std::pair{&f.postgresRuns, &f.sqliteRuns}, std::pair{&f.postgresYield, &f.sqliteYield}}) {
        asked->arguments = sqlite->arguments;
        // The location goes in with the arguments, so the parser sees --results with this server's
        // url.
        asked->statements = statementsFor(asked->arguments + location, ResultsDialect::Postgresql);
        measureQuery(*asked, cli, location, psql);
    }

    benchForwarding(f, here, server, folder);
}

} // namespace

// Runs the recording bench first, on its own board. It then generates a SQLite file of
// DatabaseRuns runs, times two queries on it, and times the PostgreSQL figures from that same
// file. A failed fill returns with only the recording figures.
ResultsFigures benchResults(const QString &here)
{
    ResultsFigures f;
    benchRecording(f, here);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("results.sqlite"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The newest run falls an hour back, with its milliseconds cut off; for example, 12:34:56.789
    // becomes 11:34:56.000.
    const QDateTime newest = now.addSecs(-3600).addMSecs(-now.time().msec());
    f.database = fillResults(file, {DatabaseRuns, DatabaseStepsPerRun, DatabaseDays, newest, 4, QString()});
    if (!f.database.failure.isEmpty())
        return f;
    f.unit = mostTestedUnit(file);
    const QDate newestDay = newest.toLocalTime().date();
    // Seven days before the newest run's local day; a newest day of the 10th gives the 3rd.
    f.since = newestDay.addDays(-7).toString(Qt::ISODate);

    const QString cli = here + QStringLiteral("/velunka-cli");
    const QStringList location{QStringLiteral("--results"), QStringLiteral("sqlite:") + file};
    const ToolTimer sqlite3 = [&](const QList<ResultsSql::Statement> &statements, QString *why) {
        return sqliteTimedMs(file, statements, why);
    };
    f.sqliteRuns.arguments = {QStringLiteral("results"), QStringLiteral("--unit"), f.unit};
    f.sqliteYield.arguments = {QStringLiteral("yield"), QStringLiteral("--since"), f.since};
    for (QueryFigures *asked : {&f.sqliteRuns, &f.sqliteYield}) {
        asked->statements = statementsFor(asked->arguments + location, ResultsDialect::Sqlite);
        measureQuery(*asked, cli, location, sqlite3);
    }

    // The folder lives until this function returns, so the CSV files written for PostgreSQL stay
    // in place while they are used.
    benchPostgres(f, here, file, folder.path());
    return f;
}

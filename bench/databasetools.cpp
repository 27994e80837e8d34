/*
 * Drives the sqlite3 and psql command-line tools as child processes, both to time statements with
 * the tools' own timers and to move tables from SQLite to PostgreSQL through CSV. runTool is the
 * shared path: a script goes in on standard input, and the output, errors and exit state come
 * back. The timed functions turn ResultsSql statements into a script, run it and sum the tools'
 * timing lines with sumOfTimes. sqlLiteral makes each value into text both tools accept, and
 * numberedPlaceholders rewrites `?` for PREPARE. sqliteColumns, exportCsv and psqlCopyScript form
 * the copy path: read the columns, write each table as CSV, then \copy them all in one
 * transaction.
 */
#include "bench/databasetools.h"

#include "tests/support/postgresserver.h"

#include <QMetaType>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Ten minutes: a COPY of a million steps on a loaded machine.
constexpr int ToolTimeoutMs = 600000;

// The sum of every number the pattern's first group catches, times `scale`.
std::optional<double> sumOfTimes(const QString &output, const QRegularExpression &pattern, double scale)
{
    // One capture that isn't a number voids the whole sum, and no match at all gives nothing. Two
    // lines "Run Time: real 0.002" give 0.004 s, which scaled by 1000 is 4 ms.
    double sum = 0;
    bool any = false;
    for (auto match = pattern.globalMatch(output); match.hasNext();) {
        bool ok = false;
        const double value = match.next().captured(1).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        sum += value * scale;
        any = true;
    }
    return any ? std::optional<double>(sum) : std::nullopt;
}

// Text in single quotes, a quote in it doubled: an SQL literal, and a file's name for psql and sqlite3.
QString quoted(const QString &text)
{
    // it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

ToolRun runTool(const QString &program, const QStringList &arguments, const QString &input)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        run.errors = program + QStringLiteral(" did not start");
        return run;
    }
    // Closing the write channel after the whole script lets the tool see the input's end and exit;
    // without it the wait would run to the timeout.
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.errors = program + QStringLiteral(" did not end in time");
        return run;
    }
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // A crashed or killed tool, or a non-zero exit, fails the run; text on stderr alone doesn't,
    // and each caller decides on that.
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok && run.errors.isEmpty())
        run.errors = program + QStringLiteral(" ended with %1").arg(process.exitCode());
    return run;
}

std::optional<QString> sqlLiteral(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Bool:
        // Booleans go as 1 and 0.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits read back as the same double: 0.1 is written 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    default:
        break;
    }
    const QString text = value.toString();
    // sqlite3 takes the literal as a double-quoted word of a dot command, where these would end
    // the word or be read as escapes.
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('\n')))
        return std::nullopt;
    return quoted(text);
}

QString numberedPlaceholders(const QString &text)
{
    QString result;
    QChar quote; // the quote we are inside of, if any
    int number = 0;
    for (const QChar c : text) {
        // Inside quotes every character is copied and a `?` is kept. A doubled quote closes the
        // quote and reopens it at once, so 'it''s ?', ? becomes 'it''s ?', $1.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            result += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            result += c;
        } else if (c == QLatin1Char('?')) {
            result += QStringLiteral("$%1").arg(++number);
        } else {
            result += c;
        }
    }
    return result;
}

std::optional<QString> sqliteTimedScript(const QList<ResultsSql::Statement> &statements)
{
    QString script = QStringLiteral(".bail on\n");
    for (const ResultsSql::Statement &statement : statements) {
        // The timer is off while parameters are set, so each statement leaves only its own Run
        // Time line. .parameter clear drops the previous statement's values, and .bail on stops
        // sqlite3 at the first error.
        script += QStringLiteral(".timer off\n.parameter init\n.parameter clear\n");
        for (qsizetype k = 0; k < statement.values.size(); ++k) {
            const auto literal = sqlLiteral(statement.values[k]);
            if (!literal)
                return std::nullopt;
            // Parameters are numbered from 1: values {5, "a"} give ?1 as "5" and ?2 as "'a'".
            script += QStringLiteral(".parameter set ?%1 \"%2\"\n").arg(k + 1).arg(*literal);
        }
        script += QStringLiteral(".timer on\n") + statement.text.trimmed() + QStringLiteral(";\n");
    }
    return script;
}

std::optional<double> sqliteRunTimeMs(const QString &output)
{
    // The figure is in seconds, and the multiline option anchors the pattern at each line's start.
    static const QRegularExpression runTime(QStringLiteral("^Run Time: real ([0-9.]+) "), QRegularExpression::MultilineOption);
    return sumOfTimes(output, runTime, 1000.0);
}

std::optional<QString> psqlTimedScript(const QList<ResultsSql::Statement> &statements, const QStringList &setup)
{
    QString script;
    // Setup lines come before \timing on, so they run untimed.
    for (const QString &line : setup)
        script += line.trimmed() + QStringLiteral(";\n");
    script += QStringLiteral("\\timing on\n");
    int name = 0;
    for (const ResultsSql::Statement &statement : statements) {
        QStringList literals;
        for (const QVariant &value : statement.values) {
            const auto literal = sqlLiteral(value);
            if (!literal)
                return std::nullopt;
            literals << *literal;
        }
        ++name;
        // Statements are named bench_1, bench_2 and so on, in order, so no two PREPAREs in one
        // script share a name.
        script += QStringLiteral("PREPARE bench_%1 AS %2;\n").arg(name).arg(numberedPlaceholders(statement.text.trimmed()));
        // A statement without values is executed without the parenthesised list.
        script += literals.isEmpty() ? QStringLiteral("EXECUTE bench_%1;\n").arg(name)
                                     : QStringLiteral("EXECUTE bench_%1 (%2);\n").arg(name).arg(literals.join(QStringLiteral(", ")));
    }
    return script;
}

std::optional<double> psqlTimingMs(const QString &output)
{
    static const QRegularExpression timing(QStringLiteral("^Time: ([0-9.]+) ms"), QRegularExpression::MultilineOption);
    return sumOfTimes(output, timing, 1.0);
}

QStringList PsqlTarget::arguments() const
{
    // -X skips the user's startup file and -w never asks for a password. ON_ERROR_STOP ends psql
    // at the first failing command with a non-zero status. -h given a folder reaches the server
    // through its Unix socket there.
    return {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), socketFolder, QStringLiteral("-p"), QString::number(port),
            QStringLiteral("-U"), role, QStringLiteral("-d"), database};
}

QString psqlProgram()
{
    // PostgreSQL's own psql, not Debian's wrapper script in /usr/bin, which starts perl first.
    return PostgresServer::binaries() + QStringLiteral("/psql");
}

std::optional<double> sqliteTimedMs(const QString &file, const QList<ResultsSql::Statement> &statements, QString *failure)
{
    const auto script = sqliteTimedScript(statements);
    // failure must point to a string, because every failing path writes it.
    if (!script) {
        *failure = QStringLiteral("a value sqlite3 can't be given");
        return std::nullopt;
    }
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file}, *script);
    const auto ms = sqliteRunTimeMs(run.output);
    // Any text on stderr fails this run, and so does output with no Run Time line.
    if (!run.ok || !ms || !run.errors.isEmpty()) {
        *failure = QStringLiteral("sqlite3: ") + (run.errors.isEmpty() ? QStringLiteral("no Run Time line") : run.errors);
        return std::nullopt;
    }
    return ms;
}

std::optional<double> psqlTimedMs(const PsqlTarget &target, const QList<ResultsSql::Statement> &statements, const QStringList &setup,
                                  QString *failure)
{
    const auto script = psqlTimedScript(statements, setup);
    if (!script) {
        *failure = QStringLiteral("a value psql can't be given");
        return std::nullopt;
    }
    const ToolRun run = runTool(psqlProgram(), target.arguments() + QStringList{QStringLiteral("-q")}, *script);
    const auto ms = psqlTimingMs(run.output);
    // Unlike with sqlite3, psql's stderr alone doesn't fail the run; only the exit state or a
    // missing Time line does.
    if (!run.ok || !ms) {
        *failure = QStringLiteral("psql: ") + (run.errors.isEmpty() ? QStringLiteral("no Time line") : run.errors);
        return std::nullopt;
    }
    return ms;
}

bool psqlScript(const PsqlTarget &target, const QString &script, QString *failure)
{
    const ToolRun run = runTool(psqlProgram(), target.arguments() + QStringList{QStringLiteral("-q")}, script);
    if (!run.ok)
        *failure = QStringLiteral("psql: ") + run.errors;
    return run.ok;
}

QStringList sqliteColumns(const QString &file, const QString &table)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-readonly"), file},
                                QStringLiteral("SELECT name FROM pragma_table_info(%1) ORDER BY cid;\n").arg(quoted(table)));
    return run.ok ? run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

bool exportCsv(const QString &file, const QString &table, const QStringList &columns, const QString &csvPath,
               const QString &where, QString *failure)
{
    // .output sends the rows, without a header, to csvPath and then back to stdout. table, columns
    // and where enter the SQL as given, unquoted.
    const QString script = QStringLiteral(".bail on\n.headers off\n.mode csv\n.output %1\nSELECT %2 FROM %3%4;\n.output stdout\n")
                               .arg(quoted(csvPath), columns.join(QStringLiteral(", ")), table,
                                    where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-readonly"), file}, script);
    if (!run.ok || !run.errors.isEmpty()) {
        *failure = QStringLiteral("sqlite3: ") + run.errors;
        return false;
    }
    return true;
}

QString psqlCopyScript(const QList<CsvTable> &tables)
{
    // With ON_ERROR_STOP, a failing \copy ends psql before COMMIT, so none of the copies is
    // committed. Each \copy line ends at its newline, with no semicolon: table steps, columns a
    // and b and path s.csv give \copy steps (a, b) FROM 's.csv' WITH (FORMAT csv).
    QString script = QStringLiteral("BEGIN;\n");
    for (const CsvTable &table : tables)
        script += QStringLiteral("\\copy %1 (%2) FROM %3 WITH (FORMAT csv)\n")
                      .arg(table.table, table.columns.join(QStringLiteral(", ")), quoted(table.csvPath));
    return script + QStringLiteral("COMMIT;\n");
}

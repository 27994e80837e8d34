// Runs and their steps written straight into a results database's tables, as the recording side
// would leave them, for the tests that ask the database questions: each row the test's own.
#pragma once

#include "results/resultsschema.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>

struct StoredStep
{
    int number = 1;
    QString name;
    QString outcome = QStringLiteral("passed");
    QString action = QStringLiteral("expect");
    QString expected;
    QString read;
    QString mismatches;
    QString message;
    int reads = 1;
    qint64 ms = 100;
};

struct StoredRun
{
    StoredRun(QString id = {}, QString unit = {}, QString started = {}, QString verdict = QStringLiteral("passed"),
              QString plan = QStringLiteral("Endprüfung"), QString station = QStringLiteral("Platz-1"), qint64 ms = 1000,
              QList<StoredStep> steps = {})
        : id(std::move(id)), unit(std::move(unit)), started(std::move(started)), verdict(std::move(verdict)),
          plan(std::move(plan)), station(std::move(station)), ms(ms), steps(std::move(steps))
    {
    }

    QString id;
    QString unit;
    QString started; // UTC, "2026-12-14T10:00:00.000Z"
    QString verdict;
    QString plan;
    QString station;
    qint64 ms;
    QList<StoredStep> steps;
};

// Text columns are NOT NULL: an empty text is stored as one, not as NULL.
inline QVariant storedText(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Writes the run and its steps; the first failed step as the run's own. False (with the database's
// words as a test warning) where a statement fails.
inline bool storeRun(QSqlDatabase &database, const StoredRun &run)
{
    const StoredStep *failed = nullptr;
    for (const StoredStep &step : run.steps)
        if (!failed && (step.outcome == QLatin1String("failed") || step.outcome == QLatin1String("error")))
            failed = &step;
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "INSERT INTO runs (id, plan_name, plan_hash, unit, station, socket, port, started_at, ended_at, duration_ms, "
        "verdict, first_failed_step, first_failed_name, program_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant &value :
         QVariantList{run.id, run.plan, QStringLiteral("9f2c"), storedText(run.unit), run.station, 2,
                      QStringLiteral("/dev/ttyUSB0"), run.started, run.started, run.ms, run.verdict,
                      failed ? QVariant(failed->number) : QVariant(QMetaType(QMetaType::Int)),
                      failed ? QVariant(failed->name) : QVariant(QMetaType(QMetaType::QString)),
                      QStringLiteral("velunka-cli 1.0")})
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning("%s", qPrintable(query.lastError().text()));
        return false;
    }
    for (const StoredStep &step : run.steps) {
        query.prepare(QStringLiteral("INSERT INTO steps (run_id, number, name, action, outcome, expected, read, mismatches, "
                                     "message, reads, duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant &value :
             QVariantList{run.id, step.number, storedText(step.name), step.action, step.outcome, storedText(step.expected),
                          storedText(step.read), storedText(step.mismatches), storedText(step.message), step.reads, step.ms})
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning("%s", qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Every run and step gone, for the next case on the same database.
inline bool clearRuns(QSqlDatabase &database)
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral("DELETE FROM steps")) && query.exec(QStringLiteral("DELETE FROM runs"));
}

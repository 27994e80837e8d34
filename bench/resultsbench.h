// The results database as the line meets it, every figure a whole velunka-cli process beside the
// database tools doing the same work: what keeping a run costs `velunka-cli test` (the default
// SQLite file against `--results none`); `velunka-cli results --unit` and `velunka-cli yield` on a
// database of 100,000 runs, in SQLite and on a PostgreSQL 15 server the bench starts, beside the
// same statements timed by sqlite3 and psql; and `velunka-cli results sync` forwarding a station's
// waiting runs to that server, beside psql copying the same rows from CSV files.
#pragma once

#include "bench/databasetools.h"
#include "bench/resultsfill.h"

#include <QString>

#include <vector>

inline constexpr int RecordingPlanSteps = 3;
inline constexpr int RecordingRunCount = 30;
inline constexpr int DatabaseRuns = 100000;
inline constexpr int DatabaseStepsPerRun = 10;
inline constexpr int DatabaseDays = 60;
inline constexpr int QueryRunCount = 15;
inline constexpr int ForwardRuns = 1000;
inline constexpr int ForwardRoundCount = 7;

// velunka-cli asking the database, `velunka-cli --version` and the tool's timer on the same
// statements, in turns.
struct QueryFigures
{
    QStringList arguments; // velunka-cli's, without --results
    QList<ResultsSql::Statement> statements;
    std::vector<double> programMs;
    std::vector<double> versionMs;
    std::vector<double> toolMs;
    int failures = 0;
    QString failure; // why nothing was measured, or the first failure's words

    bool whole() const { return failure.isEmpty() && !programMs.empty() && !versionMs.empty() && !toolMs.empty(); }
};

struct ResultsFigures
{
    // velunka-cli test with the default recording and with --results none, in turns.
    std::vector<double> recordedMs;
    std::vector<double> unrecordedMs;
    qint64 recordedRuns = -1; // in the SQLite file afterwards, the unmeasured first run's included
    int recordingFailures = 0;
    QString recordingFailure;

    FilledDatabase database;
    QString unit;  // asked for with --unit
    QString since; // --since of the yield
    QueryFigures sqliteRuns;
    QueryFigures sqliteYield;

    QString postgresFailure; // why nothing was measured on PostgreSQL
    double postgresCopyMs = 0; // the 100,000 runs copied from the SQLite file into the server
    QueryFigures postgresRuns;
    QueryFigures postgresYield;

    FilledDatabase station; // the station's file of runs waiting to be forwarded
    std::vector<double> syncMs;
    std::vector<double> copyMs;
    int forwardFailures = 0;
    QString forwardFailure;
};

ResultsFigures benchResults(const QString &here);

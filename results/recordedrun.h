// A plan's run as the results database keeps it: one row of runs and one row of steps per step,
// in the columns' own order, so that a run goes into a station's file, out of it and on to a
// server through the same lists of values. Times are UTC text with milliseconds and a "Z".
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct PlanRunRecord;

struct RecordedStep
{
    int number = 0;
    QString name;
    QString action;  // send, pulse, wait, expect
    QString outcome; // outcomeKey()
    QString expected;
    QString read;       // the deciding reading, "B=0x21 C=0x00 D=0x0C"
    QString mismatches; // "C0 erwartet 1, gelesen 0; …"
    QString message;
    int reads = 0;
    qint64 durationMs = 0;
};

struct RecordedRun
{
    QString id; // unique across stations
    QString planName;
    QString planHash;
    QString unit;
    QString station;
    int socket = 1;
    QString port;
    QString startedAt;
    QString endedAt;
    qint64 durationMs = 0;
    QString verdict; // verdictKey()
    QVariant firstFailedStep; // a number, or null
    QVariant firstFailedName; // text, or null
    QString programVersion;
    QList<RecordedStep> steps;
};

// A time as the runs keep it, "2026-12-14T10:29:03.123Z", which SQLite sorts as time does and
// PostgreSQL reads as a timestamptz; and such a text as a time (invalid for another text).
QString recordedTime(const QDateTime &time);
QDateTime timeOfRecorded(const QString &text);

namespace RecordedColumns {
// The columns of runs and of steps, in the order of runValues and stepValues.
const QStringList &runs();
const QStringList &steps();
// Their types on PostgreSQL, in the same order.
const QStringList &runTypes();
const QStringList &stepTypes();
}

// The run as kept: a new id, the station's name, the socket the unit sat in.
RecordedRun recordedRun(const PlanRunRecord &record, const QString &station, int socket);

// The run's verdict as kept, verdictKey().
QString verdictOf(const PlanRunRecord &record);

// The values of one row, in the columns' order; and back.
QVariantList runValues(const RecordedRun &run);
QVariantList stepValues(const QString &runId, const RecordedStep &step);
RecordedRun runFromValues(const QVariantList &values);
RecordedStep stepFromValues(const QVariantList &values); // without the run's id

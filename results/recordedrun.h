// A plan's run as the results database keeps it: the run with its circumstances and its verdict,
// and each step, made from the run's record. Times are UTC text with milliseconds and a "Z". The
// columns that keep them are results/recordedcolumns.h's, their rows results/recordedrows.h's.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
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

// The run as kept: a new id, the station's name, the socket the unit sat in.
RecordedRun recordedRun(const PlanRunRecord &record, const QString &station, int socket);

// The run's verdict as kept, verdictKey().
QString verdictOf(const PlanRunRecord &record);

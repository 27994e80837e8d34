// Reads back the exchange log that the panel and velunka-cli write: one line per event, each
// starting with its local time and offset, "2026-12-13T14:03:07.123+01:00 ", then the event.
#pragma once

#include "tests/support/expectedtexts.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

struct LogEvent
{
    QDateTime at; // invalid for a line without a proper time stamp
    QString event;
};

// What a line without a proper time stamp reads as: it fails any comparison with a real event.
inline const QString UnstampedMark = QStringLiteral("(no time stamp) ");

// One log line: its time stamp (which must be a real time, too) and its event. A line whose stamp
// is missing or broken comes back whole, marked.
inline LogEvent parseLogLine(const QString &line)
{
    static const QRegularExpression stamped(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d) (.*)$)"));
    const QRegularExpressionMatch match = stamped.match(line);
    if (match.hasMatch()) {
        const QDateTime at = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
        if (at.isValid())
            return {at, match.captured(2)};
    }
    return {{}, UnstampedMark + line};
}

// Every line of the file, in order; nothing if it can't be read.
inline QList<LogEvent> readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<LogEvent> events;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        events << parseLogLine(line);
    return events;
}

inline QStringList eventsOf(const QList<LogEvent> &events)
{
    QStringList texts;
    for (const LogEvent &event : events)
        texts << event.event;
    return texts;
}

// The events of the file without their time stamps; "(no log)" if there is no file to read.
inline QStringList logEvents(const QString &path)
{
    if (!QFile::exists(path))
        return {QStringLiteral("(no log)")};
    return eventsOf(readLog(path));
}

// How many events of the file start with the text: a test that waits for the program to get
// somewhere counts the events that say it got there.
inline int eventsStartingWith(const QString &path, const QString &start)
{
    int count = 0;
    for (const LogEvent &event : readLog(path))
        count += event.event.startsWith(start) ? 1 : 0;
    return count;
}

// How many of the board's full replies (eight bytes) the log at the path says were read.
inline int fullRepliesLogged(const QString &path)
{
    return eventsStartingWith(path, Expected::logReply(8, QString()));
}

// How many replies of any length, none too, the log at the path says were read.
inline int repliesLogged(const QString &path)
{
    static const QRegularExpression reply = Expected::logReplyPattern();
    int count = 0;
    for (const LogEvent &event : readLog(path))
        count += reply.match(event.event).hasMatch() ? 1 : 0;
    return count;
}

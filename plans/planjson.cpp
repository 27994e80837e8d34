/*
 * Builds the JSON lines a script reads from a plan run: a step's object, a run's verdict object
 * and a station's verdict over all sockets. Each goes through line(), so each is one compact
 * object ending in a newline. The step and verdict objects take a socket number that is left out
 * for 0, while the station's object numbers the sockets by their position in the list.
 */
#include "plans/planjson.h"

#include "common/stopsignals.h"
#include "protocol/pioprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Durations go out in seconds: 1234 ms become 1.234.
double seconds(qint64 ms)
{
    return double(ms) / 1000.0;
}

// A station's objects name their socket.
void markSocket(QJsonObject &object, int socket)
{
    if (socket != 0)
        object.insert(QStringLiteral("socket"), socket);
}

} // namespace

namespace PlanJson {

QString line(const QJsonObject &object)
{
    // Compact output escapes newlines inside strings, so the whole object fills one line, and the
    // appended newline ends it.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

QString stepJson(const StepResult &step, int socket)
{
    QJsonObject object{{QStringLiteral("step"), step.number},
                       {QStringLiteral("name"), step.name},
                       {QStringLiteral("title"), step.title},
                       {QStringLiteral("result"), outcomeKey(step.outcome)}};
    // A skipped step never ran, so the field is left out rather than written as 0.
    if (step.outcome != StepOutcome::Skipped)
        object.insert(QStringLiteral("time"), seconds(step.ms));
    if (!step.expected.isEmpty())
        object.insert(QStringLiteral("expected"), step.expected);
    // The deciding reading comes with the number of readings it took, and both are absent when the
    // step read nothing. The raw reply goes out as hex through hexBytes.
    if (step.read) {
        object.insert(QStringLiteral("read"), QJsonObject{{QStringLiteral("B"), step.read->b},
                                                          {QStringLiteral("C"), step.read->c},
                                                          {QStringLiteral("D"), step.read->d},
                                                          {QStringLiteral("reply"), hexBytes(step.read->reply)}});
        object.insert(QStringLiteral("reads"), step.reads);
    }
    if (!step.mismatches.isEmpty()) {
        QJsonArray mismatches;
        for (const Mismatch &mismatch : step.mismatches)
            mismatches.append(QJsonObject{{QStringLiteral("subject"), mismatch.subject},
                                          {QStringLiteral("expected"), mismatch.expected},
                                          {QStringLiteral("read"), mismatch.read}});
        object.insert(QStringLiteral("mismatches"), mismatches);
    }
    // For a failed step this is its mismatches joined; for any other step it is the stored
    // message. An empty one leaves the field out.
    if (!step.summary().isEmpty())
        object.insert(QStringLiteral("message"), step.summary());
    markSocket(object, socket);
    return line(object);
}

QString verdictJson(const PlanRunRecord &record, int exitStatus, int socket)
{
    QJsonObject object{{QStringLiteral("verdict"), record.verdictWord()},
                       {QStringLiteral("passed"), record.passed()},
                       {QStringLiteral("plan"), record.planName},
                       {QStringLiteral("unit"), record.unit},
                       {QStringLiteral("tests"), int(record.steps.size())},
                       {QStringLiteral("failures"), record.count(StepOutcome::Failed)},
                       {QStringLiteral("errors"), record.count(StepOutcome::Error)},
                       {QStringLiteral("skipped"), record.count(StepOutcome::Skipped)},
                       {QStringLiteral("time"), seconds(record.ms)},
                       {QStringLiteral("exit_status"), exitStatus}};
    // firstFailed finds Error steps as well as Failed ones, so a step that ended in an error also
    // fills failed_step and failed_title.
    if (const StepResult *failed = record.firstFailed()) {
        object.insert(QStringLiteral("failed_step"), failed->number);
        object.insert(QStringLiteral("failed_title"), failed->title);
    }
    if (record.stopSignal != 0)
        object.insert(QStringLiteral("signal"), StopSignals::nameOf(record.stopSignal));
    if (!record.teardownError.isEmpty())
        object.insert(QStringLiteral("teardown_error"), record.teardownError);
    markSocket(object, socket);
    return line(object);
}

QString stationJson(const QList<const PlanRunRecord *> &sockets, int exitStatus)
{
    QJsonArray failed;
    bool passed = true;
    // Socket numbers are positions in the list counted from 1: the record at index 2 is socket 3.
    for (qsizetype k = 0; k < sockets.size(); ++k) {
        const PlanRunRecord &record = *sockets.at(k);
        if (record.passed())
            continue;
        passed = false;
        failed.append(QJsonObject{{QStringLiteral("socket"), int(k + 1)}, {QStringLiteral("unit"), record.unit}});
    }
    // An empty list leaves passed true, so the object then says the station passed with 0 sockets
    // and an empty plan name.
    const QJsonObject object{{QStringLiteral("station"), passed ? VerdictWord::passed() : VerdictWord::failed()},
                             {QStringLiteral("passed"), passed},
                             {QStringLiteral("plan"), sockets.isEmpty() ? QString() : sockets.first()->planName},
                             {QStringLiteral("sockets"), int(sockets.size())},
                             {QStringLiteral("failed_sockets"), failed},
                             {QStringLiteral("exit_status"), exitStatus}};
    return line(object);
}

} // namespace PlanJson

/*
 * Builds the RecordedRun a results database keeps from a PlanRunRecord: a fresh UUID, the station
 * and socket, times as UTC text, a verdict key, the first failed step or typed NULLs, and one
 * RecordedStep per step result. recordedTime and timeOfRecorded convert the kept time text in both
 * directions, and verdictOf settles the verdict through a fixed order of checks.
 */
#include "results/recordedrun.h"

#include "plans/planrecord.h"

#include <QStringList>
#include <QUuid>

namespace {

RecordedStep recordedStep(const StepResult &result)
{
    RecordedStep step;
    step.number = result.number;
    step.name = result.name;
    step.action = result.action;
    step.outcome = outcomeKey(result.outcome);
    step.expected = result.expected;
    // A step without a deciding reading gets a null string, which the row's values store as "".
    step.read = result.read ? result.read->text() : QString();
    QStringList mismatches;
    for (const Mismatch &mismatch : result.mismatches)
        mismatches << mismatch.text();
    // Two mismatches with texts "A" and "B" give "A; B"; none give an empty string.
    step.mismatches = mismatches.join(QStringLiteral("; "));
    step.message = result.message;
    step.reads = result.reads;
    step.durationMs = result.ms;
    return step;
}

} // namespace

QString recordedTime(const QDateTime &time)
{
    // Converted to UTC first so the literal Z is true; the fixed-width form, e.g.
    // "2026-12-14T10:29:03.123Z", sorts as text in time order.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime timeOfRecorded(const QString &text)
{
    // ISODateWithMs reads the Z back as UTC; text in any other form gives an invalid QDateTime.
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString verdictOf(const PlanRunRecord &record)
{
    // The order decides overlapping cases: a stopped run is Aborted even with an error or failed
    // steps, an unreachable port beats other errors, and any error, a teardown error alone
    // included, beats failed steps.
    if (record.stopSignal != 0)
        return verdictKey(RunVerdict::Aborted);
    // The port did not open: nothing reached the unit.
    if (record.error && record.error->kind() == ErrorKind::NotReachable)
        return verdictKey(RunVerdict::NotOpened);
    if (record.error || !record.teardownError.isEmpty())
        return verdictKey(RunVerdict::Error);
    if (record.count(StepOutcome::Failed) > 0)
        return verdictKey(RunVerdict::Failed);
    return verdictKey(RunVerdict::Passed);
}

RecordedRun recordedRun(const PlanRunRecord &record, const QString &station, int socket)
{
    RecordedRun run;
    run.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run.planName = record.planName;
    run.planHash = record.planHash;
    run.unit = record.unit;
    run.station = station;
    run.socket = socket;
    run.port = record.port;
    run.startedAt = recordedTime(record.started);
    // The end is derived from the start plus the duration, so endedAt minus startedAt equals
    // durationMs exactly.
    run.endedAt = recordedTime(record.started.addMSecs(record.ms));
    run.durationMs = record.ms;
    run.verdict = verdictOf(record);
    if (const StepResult *failed = record.firstFailed()) {
        run.firstFailedStep = failed->number;
        run.firstFailedName = failed->name;
    } else {
        // Typed NULLs so the columns bind as an integer NULL and a text NULL.
        run.firstFailedStep = QVariant(QMetaType::fromType<int>());
        run.firstFailedName = QVariant(QMetaType::fromType<QString>());
    }
    run.programVersion = record.programVersion;
    for (const StepResult &result : record.steps)
        run.steps << recordedStep(result);
    return run;
}

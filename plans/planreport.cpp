/*
 * Writes one run's reports that are lines of text: the stdout line for each step and the verdict
 * line, the same reports as compact JSON objects, and the CSV row of the production record with
 * its header. The helpers in the anonymous namespace supply the words, the JSON keys, the quoting
 * and the counts. The public functions take only a run's record or its step results and know
 * nothing of sockets.
 */
#include "plans/planreport.h"

#include "common/stopsignals.h"

#include "protocol/pioprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <csignal>

namespace {

// These are the verdict words used here by the verdict line, the verdict object and the CSV row.
const QString Passed = QStringLiteral("BESTANDEN");
const QString NotPassed = QStringLiteral("NICHT BESTANDEN");

QString outcomeWord(StepOutcome outcome)
{
    switch (outcome) {
    case StepOutcome::Passed:
        return QStringLiteral("ok");
    case StepOutcome::Failed:
    case StepOutcome::Error:
        return QStringLiteral("FEHLER");
    case StepOutcome::Skipped:
        break;
    }
    return QStringLiteral("übersprungen");
}

// These are the lower-case keys for the JSON "result" field, one per outcome; Skipped leaves the
// switch for the final return.
QString outcomeKey(StepOutcome outcome)
{
    switch (outcome) {
    case StepOutcome::Passed:
        return QStringLiteral("passed");
    case StepOutcome::Failed:
        return QStringLiteral("failed");
    case StepOutcome::Error:
        return QStringLiteral("error");
    case StepOutcome::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

// 1234 ms become 1.234 seconds, for the JSON and, to three places, for the CSV.
double seconds(qint64 ms)
{
    return double(ms) / 1000.0;
}

QString compact(const QJsonObject &object)
{
    // Compact output escapes newlines inside strings, so the object fills exactly one line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// One field of a CSV row, quoted where it must be.
QString csvField(const QString &text)
{
    // A field is quoted only when it holds a comma, a quote or a line break. Inside the quotes
    // each quote is doubled, so Puls "D3", kurz becomes "Puls ""D3"", kurz".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString stepCounts(const PlanRunRecord &record)
{
    QStringList parts;
    // The ok count always shows; failures and errors are summed into one FEHLER count, shown, like
    // skipped, only when not zero.
    parts << QStringLiteral("%1 ok").arg(record.count(StepOutcome::Passed));
    if (const int failed = record.count(StepOutcome::Failed) + record.count(StepOutcome::Error))
        parts << QStringLiteral("%1 FEHLER").arg(failed);
    if (const int skipped = record.count(StepOutcome::Skipped))
        parts << QStringLiteral("%1 übersprungen").arg(skipped);
    return parts.join(QStringLiteral(", "));
}

} // namespace

namespace PlanReport {

QString stepLine(const StepResult &step)
{
    // 12 is the length of "übersprungen", so every title starts in the same column.
    QString line = outcomeWord(step.outcome).leftJustified(12) + QLatin1Char(' ') + step.title;
    if (step.outcome == StepOutcome::Skipped)
        return line + u'\n';
    // A step that polled more than once also shows how many readings it took.
    line += step.reads > 1 ? QStringLiteral(" (%1 ms, %2 Abfragen)").arg(step.ms).arg(step.reads)
                           : QStringLiteral(" (%1 ms)").arg(step.ms);
    if (step.outcome != StepOutcome::Passed)
        line += QStringLiteral(": ") + step.summary();
    return line + u'\n';
}

QString stepJson(const StepResult &step)
{
    QJsonObject object{{QStringLiteral("step"), step.number},
                       {QStringLiteral("name"), step.name},
                       {QStringLiteral("title"), step.title},
                       {QStringLiteral("result"), outcomeKey(step.outcome)}};
    // A skipped step never ran, so it gets no time field.
    if (step.outcome != StepOutcome::Skipped)
        object.insert(QStringLiteral("time"), seconds(step.ms));
    if (!step.expected.isEmpty())
        object.insert(QStringLiteral("expected"), step.expected);
    // Both read and reads appear only when a reading decided the step.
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
    // For a failed step this is its mismatches, otherwise the stored message; the field is left
    // out when empty.
    if (!step.summary().isEmpty())
        object.insert(QStringLiteral("message"), step.summary());
    return compact(object);
}

QString verdictLine(const PlanRunRecord &record)
{
    const QString counts = QStringLiteral("%1; %2 ms").arg(stepCounts(record)).arg(record.ms);
    if (record.passed())
        return QStringLiteral("%1: %2 (%3)\n").arg(Passed, record.planName, counts);
    QString why;
    const StepResult *failed = record.firstFailed();
    // A stop comes first and names the step it hit; without one the first failed step is named,
    // and otherwise the words blame the outputs that could not be switched off at the end.
    if (record.stopSignal != 0)
        why = QStringLiteral("abgebrochen durch %1").arg(StopSignals::nameOf(record.stopSignal))
              + (failed ? QStringLiteral(" in ") + failed->title : QString());
    else if (failed)
        why = failed->title;
    else
        why = QStringLiteral("die Ausgänge ließen sich am Ende nicht ausschalten");
    return QStringLiteral("%1: %2 (%3)\n").arg(NotPassed, why, counts);
}

QString verdictJson(const PlanRunRecord &record, int exitStatus)
{
    QJsonObject object{{QStringLiteral("verdict"), record.passed() ? Passed : NotPassed},
                       {QStringLiteral("passed"), record.passed()},
                       {QStringLiteral("plan"), record.planName},
                       {QStringLiteral("unit"), record.unit},
                       {QStringLiteral("tests"), int(record.steps.size())},
                       {QStringLiteral("failures"), record.count(StepOutcome::Failed)},
                       {QStringLiteral("errors"), record.count(StepOutcome::Error)},
                       {QStringLiteral("skipped"), record.count(StepOutcome::Skipped)},
                       {QStringLiteral("time"), seconds(record.ms)},
                       {QStringLiteral("exit_status"), exitStatus}};
    // Errors count as failures here, so failed_step also names a step that ended in an error.
    if (const StepResult *failed = record.firstFailed()) {
        object.insert(QStringLiteral("failed_step"), failed->number);
        object.insert(QStringLiteral("failed_title"), failed->title);
    }
    if (record.stopSignal != 0)
        object.insert(QStringLiteral("signal"), StopSignals::nameOf(record.stopSignal));
    if (!record.teardownError.isEmpty())
        object.insert(QStringLiteral("teardown_error"), record.teardownError);
    return compact(object);
}

// Six columns, in the order csvRow writes its fields.
QString csvHeader()
{
    return QStringLiteral("Zeit,Prüfling,Plan,Ergebnis,Fehlgeschlagener Schritt,Dauer (s)\n");
}

QString csvRow(const PlanRunRecord &record)
{
    const StepResult *failed = record.firstFailed();
    // A run without a failed step leaves that column empty.
    const QStringList fields{record.startedText(),
                             record.unit,
                             record.planName,
                             record.passed() ? Passed : NotPassed,
                             failed ? failed->title : QString(),
                             QString::number(seconds(record.ms), 'f', 3)};
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace PlanReport

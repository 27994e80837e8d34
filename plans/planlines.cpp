/*
 * Builds the words a person reads for a plan run: a step's line and a run's verdict line, and for
 * a station a socket prefix and the station's verdict, all from the run's record and its step
 * results.
 */
#include "plans/planlines.h"

#include <QStringList>

namespace {

// Builds e.g. "5 ok, 1 FEHLER, 2 übersprungen". Failures and errors are summed into one count, and
// the ok count always shows, while the others show only when not zero.
QString stepCounts(const PlanRunRecord &record)
{
    QStringList parts;
    parts << QStringLiteral("%1 ok").arg(record.count(StepOutcome::Passed));
    if (const int failed = record.count(StepOutcome::Failed) + record.count(StepOutcome::Error))
        parts << QStringLiteral("%1 FEHLER").arg(failed);
    if (const int skipped = record.count(StepOutcome::Skipped))
        parts << QStringLiteral("%1 übersprungen").arg(skipped);
    return parts.join(QStringLiteral(", "));
}

} // namespace

namespace PlanLines {

QString outcomeWord(StepOutcome outcome)
{
    // Skipped leaves the switch for the return below, which also serves any other value.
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

QString stepLine(const StepResult &step)
{
    // 12 is the length of "übersprungen", so every title starts in the same column.
    QString line = outcomeWord(step.outcome).leftJustified(12) + QLatin1Char(' ') + step.title;
    if (step.outcome == StepOutcome::Skipped)
        return line + u'\n';
    // The number of readings shows only when the step polled more than once.
    line += step.reads > 1 ? QStringLiteral(" (%1 ms, %2 Abfragen)").arg(step.ms).arg(step.reads)
                           : QStringLiteral(" (%1 ms)").arg(step.ms);
    if (step.outcome != StepOutcome::Passed)
        line += QStringLiteral(": ") + step.summary();
    return line + u'\n';
}

QString verdictLine(const PlanRunRecord &record)
{
    const QString counts = QStringLiteral("%1; %2 ms").arg(stepCounts(record)).arg(record.ms);
    if (record.passed())
        return QStringLiteral("%1: %2 (%3)\n").arg(record.verdictWord(), record.planName, counts);
    QString why;
    const StepResult *failed = record.firstFailed();
    // A stop is named first, with the step it hit if there is one; otherwise the first failed step
    // is named; in the remaining case the text blames the outputs not switching off at the end.
    if (record.stopSignal != 0)
        why = StepMessage::stoppedBy(record.stopSignal) + (failed ? QStringLiteral(" in ") + failed->title : QString());
    else if (failed)
        why = failed->title;
    else
        why = QStringLiteral("die Ausgänge ließen sich am Ende nicht ausschalten");
    return QStringLiteral("%1: %2 (%3)\n").arg(record.verdictWord(), why, counts);
}

QString socketName(int socket)
{
    return QStringLiteral("Nest %1").arg(socket);
}

QString socketLine(int socket, const QString &line)
{
    return QStringLiteral("[%1] ").arg(socket) + line;
}

QString stationVerdictLine(const QList<const PlanRunRecord *> &sockets)
{
    QStringList failed;
    for (qsizetype k = 0; k < sockets.size(); ++k) {
        const PlanRunRecord &record = *sockets.at(k);
        if (record.passed())
            continue;
        const QString socket = socketName(int(k + 1));
        // The unit is added in parentheses only when it is known, e.g. "Nest 2 (SN-0815)".
        failed << (record.unit.isEmpty() ? socket : QStringLiteral("%1 (%2)").arg(socket, record.unit));
    }
    if (failed.isEmpty())
        return QStringLiteral("%1: alle %2 Nester\n").arg(VerdictWord::passed()).arg(sockets.size());
    return QStringLiteral("%1: %2\n").arg(VerdictWord::failed(), failed.join(QStringLiteral(", ")));
}

} // namespace PlanLines

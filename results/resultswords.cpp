/*
 * Maps the stored verdict and outcome keys to SQL literals and to the words shown to people. The
 * allVerdicts and allOutcomes lists are built from the key tables, so they follow those tables'
 * order. An unknown stored text is passed through unchanged.
 */
#include "results/resultswords.h"

#include "plans/planlines.h"
#include "plans/planrecord.h"

#include <QStringList>

namespace ResultsWords {

namespace {

QString literal(const QString &word)
{
    // Wraps the key in single quotes for the statement text.
    return u'\'' + word + u'\'';
}

template <typename Word>
QString listOf(const QList<Word> &words)
{
    QStringList literals;
    // Each word goes through the matching sql() overload, and the literals are joined with commas
    // for an IN list.
    for (const Word word : words)
        literals << sql(word);
    return literals.join(QStringLiteral(", "));
}

template <typename Word, std::size_t N>
QList<Word> everyWordOf(const std::array<std::pair<Word, const char *>, N> &keys)
{
    QList<Word> words;
    // Keeps the key table's order and drops the keys.
    for (const auto &[word, key] : keys)
        words << word;
    return words;
}

} // namespace

QString verdict(const QString &stored)
{
    const std::optional<RunVerdict> known = verdictOfKey(stored);
    // A text that is not a known key is shown as it is stored.
    if (!known)
        return stored;
    switch (*known) {
    case RunVerdict::Passed:
        return VerdictWord::passed();
    case RunVerdict::Failed:
        return VerdictWord::failed();
    case RunVerdict::Error:
        return QStringLiteral("FEHLER");
    case RunVerdict::NotOpened:
        return QStringLiteral("NICHT GEÖFFNET");
    case RunVerdict::Aborted:
        // Aborted leaves the switch and takes the final return below.
        break;
    }
    return QStringLiteral("ABGEBROCHEN");
}

QString outcome(const QString &stored)
{
    const std::optional<StepOutcome> known = outcomeOfKey(stored);
    // The step's word comes from PlanLines, so a report shows the same word as a plan run's lines.
    return known ? PlanLines::outcomeWord(*known) : stored;
}

QString sql(RunVerdict verdict)
{
    return literal(verdictKey(verdict));
}

QString sql(StepOutcome outcome)
{
    return literal(outcomeKey(outcome));
}

QString sqlList(const QList<RunVerdict> &verdicts)
{
    return listOf(verdicts);
}

QString sqlList(const QList<StepOutcome> &outcomes)
{
    return listOf(outcomes);
}

QList<RunVerdict> uncountedVerdicts()
{
    return {RunVerdict::Aborted, RunVerdict::NotOpened};
}

QList<RunVerdict> allVerdicts()
{
    return everyWordOf(VerdictKeys);
}

QList<StepOutcome> allOutcomes()
{
    return everyWordOf(OutcomeKeys);
}

} // namespace ResultsWords

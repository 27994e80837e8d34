#include "results/resultswords.h"

#include "plans/planlines.h"
#include "plans/planrecord.h"

namespace ResultsWords {

QString verdict(const QString &stored)
{
    static const QList<std::pair<QString, QString>> words{
        {QStringLiteral("passed"), VerdictWord::passed()},
        {QStringLiteral("failed"), VerdictWord::failed()},
        {QStringLiteral("error"), QStringLiteral("FEHLER")},
        {QStringLiteral("aborted"), QStringLiteral("ABGEBROCHEN")},
    };
    for (const auto &[key, word] : words)
        if (key == stored)
            return word;
    return stored;
}

QString outcome(const QString &stored)
{
    const std::optional<StepOutcome> known = outcomeOfKey(stored);
    return known ? PlanLines::outcomeWord(*known) : stored;
}

} // namespace ResultsWords

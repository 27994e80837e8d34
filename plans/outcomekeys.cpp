/*
 * Turns outcomes and verdicts into their stored words and back with a linear search of the paired
 * tables in the header. Both directions read the same table, so a word and its value cannot drift
 * apart.
 */
#include "plans/outcomekeys.h"

namespace {

template <typename Word, std::size_t N>
QString keyOf(const std::array<std::pair<Word, const char *>, N> &keys, Word word)
{
    for (const auto &[known, key] : keys)
        if (known == word)
            return QLatin1String(key);
    // A value that is not in the table gives an empty string, not a fault.
    return {};
}

template <typename Word, std::size_t N>
std::optional<Word> wordOf(const std::array<std::pair<Word, const char *>, N> &keys, const QString &text)
{
    for (const auto &[word, key] : keys)
        if (text == QLatin1String(key))
            return word;
    return std::nullopt;
}

} // namespace

QString outcomeKey(StepOutcome outcome)
{
    return keyOf(OutcomeKeys, outcome);
}

std::optional<StepOutcome> outcomeOfKey(const QString &key)
{
    return wordOf(OutcomeKeys, key);
}

QString verdictKey(RunVerdict verdict)
{
    return keyOf(VerdictKeys, verdict);
}

std::optional<RunVerdict> verdictOfKey(const QString &key)
{
    return wordOf(VerdictKeys, key);
}

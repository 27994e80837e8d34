/*
 * Reads the options that name where runs go and the station they are recorded for, checking them
 * while the options are read. A bad address or an empty station name thus fails as a usage error
 * before any plan runs.
 */
#include "results/resultsoptions.h"

#include "results/resultslocation.h"

namespace ResultsOption {

std::optional<QString> readAddress(const ProgramOptions &given, const OptionSpec &option)
{
    const std::optional<QString> text = given.value(option);
    // Parsed only to check it; the location is discarded and the text returned as given, to be
    // parsed again where the location is chosen.
    if (text)
        parseResultsLocation(*text);
    return text;
}

QString readStation(const ProgramOptions &given)
{
    const QString name = given.value(Station).value_or(QString());
    // An empty or all-blank name is refused only when the option is set; an absent option gives
    // "".
    if (given.isSet(Station) && name.trimmed().isEmpty())
        throw usageError(QStringLiteral("Die Option --station braucht einen Namen."));
    return name;
}

QString attemptsNeedResults()
{
    return QStringLiteral("Die Option --max-attempts braucht eine Ergebnisdatenbank: mit none (--results oder "
                          "VELUNKA_RESULTS) zählt niemand die Fehlversuche.");
}

} // namespace ResultsOption

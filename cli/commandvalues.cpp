/*
 * Per-command readers that turn the parsed options and positional words into CliArguments fields.
 * Each one throws usageError or valueMissing at the first bad value, so a bad command line is
 * refused before anything runs. Each returns how many positional words it used: one for pulse and
 * test, three for send, none for watch and yield, and none or one for results. results and yield
 * share readResultsShared for the time span, the CSV switch and the database. The numeric ranges
 * come from the same constants the help texts in clioptions.cpp quote.
 */
#include "cli/commandvalues.h"

#include "boardactions/pulsecommands.h"
#include "cli/clioptions.h"
#include "cli/optionchecks.h"
#include "commandline/runoptions.h"
#include "plans/serialnumber.h"
#include "protocol/pioprotocol.h"
#include "results/resultslocation.h"
#include "results/runfilter.h"

#include <utility>

namespace {

// --results, refused here when it is bad: before the log, which names the command line, is opened.
std::optional<QString> readResultsOption(const ProgramOptions &given, const OptionSpec &option)
{
    // Refused with the line, before anything is opened.
    const std::optional<QString> address = given.value(option);
    // The parsed location is thrown away: only the check matters, and the text as given is what
    // gets stored.
    if (address)
        parseResultsLocation(*address);
    return address;
}

// A filter's text as given; refused if it is empty.
QString filterValue(const ProgramOptions &given, const OptionSpec &option)
{
    // An absent filter leaves the field empty. Only a filter given explicitly with an empty value
    // is refused.
    const QString value = given.value(option).value_or(QString());
    if (given.isSet(option) && value.isEmpty())
        throw valueMissing(option.name);
    return value;
}

// A unit's serial number as the station takes a scan: trimmed, refused with the station's words.
QString serialNumber(const QString &given)
{
    // A unit that trims to nothing, such as only spaces, is reported as a missing value. Any other
    // refusal is passed on with "--unit: " in front.
    const SerialNumberCheck check = checkSerialNumber(given);
    if (check.unit.isEmpty())
        throw valueMissing(CliOption::Unit.name);
    if (!check.refusal.isEmpty())
        throw usageError(QStringLiteral("--unit: %1").arg(check.refusal));
    return check.unit;
}

// What results and yield share: the span, the form of the output, the database.
void readResultsShared(const ProgramOptions &given, CliArguments &result)
{
    // Each end of the span is parsed on its own. checkSpan runs only after both are set, so it
    // sees the pair together even when only one end was given.
    if (const auto since = given.value(CliOption::Since))
        result.runFilter.span.from = RunDates::since(*since);
    if (const auto until = given.value(CliOption::Until))
        result.runFilter.span.before = RunDates::until(*until);
    RunDates::checkSpan(result.runFilter.span);
    result.csvOut = given.isSet(CliOption::CsvOut);
    // Must come after csvOut is set, since the check needs it to refuse --json together with
    // --csv.
    OptionChecks::refuseJsonWithCsv(given, result.csvOut);
    result.results = readResultsOption(given, CliOption::QueriedResults);
}

} // namespace

namespace CommandValues {

qsizetype pulse(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    // Both this error and the unknown-channel error list the channels with commas only.
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl pulse braucht einen Kanal (%1).").arg(pulseChannels(QStringLiteral(", "))));
    result.channel = positional.first();
    if (!pulseCommandFor(result.channel))
        throw usageError(QStringLiteral("Unbekannter Kanal: \"%1\" (pulse kennt %2)")
                             .arg(result.channel, pulseChannels(QStringLiteral(", "))));
    // Without --hold, holdMs keeps the value it had before.
    if (const auto hold = given.value(CliOption::Hold))
        result.holdMs = readNumber(*hold, 0, PulseHold::MaxMs,
                                   QStringLiteral("Ungültige Haltezeit: \"%1\" (erlaubt sind 0 bis ")
                                       + QString::number(PulseHold::MaxMs) + QStringLiteral(" ms)"));
    return 1;
}

qsizetype send(const ProgramOptions &, const QStringList &positional, CliArguments &result)
{
    // Needs at least one word per port; any extra words are left over, and the return value tells
    // the caller how many were used.
    if (positional.size() < qsizetype(PioProtocol::Ports.size()))
        throw usageError(QStringLiteral("Der Befehl send braucht drei Datenbytes: B C D."));
    // Word k is the byte for port letter Ports[k]. The range of 0 to 255 means the cast to uint8_t
    // cannot truncate.
    for (std::size_t k = 0; k < PioProtocol::Ports.size(); ++k)
        result.data[k] = std::uint8_t(readNumber(
            positional.at(qsizetype(k)), 0, 255,
            QStringLiteral("Ungültiges Datenbyte für ") + QLatin1Char(PioProtocol::Ports[k])
                + QStringLiteral(": \"%1\" (erlaubt sind 0 bis 255, dezimal oder mit 0x hexadezimal)"), true));
    return qsizetype(PioProtocol::Ports.size());
}

qsizetype watch(const ProgramOptions &given, const QStringList &, CliArguments &result)
{
    // The lower bound is one exchange time, the same bound the --interval help states.
    if (const auto interval = given.value(CliOption::Interval))
        result.intervalMs = readNumber(*interval, PioProtocol::ReplyWaitMs, CliLimits::MaxIntervalMs,
                                       QStringLiteral("Ungültiges Intervall: \"%1\" (erlaubt sind ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" bis ")
                                           + QString::number(CliLimits::MaxIntervalMs)
                                           + QStringLiteral(" ms; ein Austausch dauert ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" ms)"));
    return 0;
}

qsizetype test(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl test braucht einen Prüfplan (eine YAML-Datei)."));
    result.planFile = positional.first();
    // Works like filterValue but with a message that asks for a file name. An absent option gives
    // an empty name.
    const auto fileName = [&given](const OptionSpec &option) {
        const QString value = given.value(option).value_or(QString());
        if (given.isSet(option) && value.isEmpty())
            throw usageError(QStringLiteral("Die Option --%1 braucht einen Dateinamen.").arg(option.name));
        return value;
    };
    result.junitFile = fileName(CliOption::Junit);
    result.csvFile = fileName(CliOption::Csv);
    // Each --unit is checked in the order given. requireUnitPerPort then uses result.ports, which
    // this reader does not set, so the ports must be read before it runs.
    for (const QString &unit : given.values(CliOption::Unit))
        result.units << serialNumber(unit);
    OptionChecks::requireUnitPerPort(result.units, result.ports);
    // value(0) gives an empty string when no --unit was given.
    result.unit = result.units.value(0);
    result.keepGoing = given.isSet(CliOption::KeepGoing);
    result.results = readResultsOption(given, RunOption::Results);
    result.station = RunOption::readStation(given);
    result.maxAttempts = RunOption::readMaxAttempts(given);
    // Runs only after maxAttempts, units and results are all read, because it checks the three
    // together.
    OptionChecks::requireAttemptsHistory(result.maxAttempts, result.units, result.results);
    return 1;
}

qsizetype results(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    readResultsShared(given, result);
    RunFilter &filter = result.runFilter;
    filter.unit = filterValue(given, CliOption::UnitFilter);
    filter.plan = filterValue(given, CliOption::PlanFilter);
    filter.station = filterValue(given, CliOption::StationFilter);
    filter.failedOnly = given.isSet(CliOption::Failed);
    if (const auto limit = given.value(CliOption::Limit))
        filter.limit = readNumber(*limit, 0, RunFilterLimits::MostRuns,
                                  QStringLiteral("Ungültige Anzahl für --limit: \"%1\" (erlaubt sind 0 bis ")
                                      + QString::number(RunFilterLimits::MostRuns) + QStringLiteral("; 0 zeigt alle)"));
    // With no positional word, results lists runs and uses no words.
    if (positional.isEmpty())
        return 0;
    // The word "sync" names a task; any other word is taken as a run ID. For example, "results
    // sync" sets resultsTask, while "results 42" sets runId to "42". refuseFiltersWithRun is told
    // which case applies before either field is set.
    const bool sync = positional.first() == QLatin1String("sync");
    OptionChecks::refuseFiltersWithRun(given, sync);
    (sync ? result.resultsTask : result.runId) = positional.first();
    return 1;
}

qsizetype yield(const ProgramOptions &given, const QStringList &, CliArguments &result)
{
    readResultsShared(given, result);
    // Scans every grouping, keeping the one whose word matches and collecting all the words for
    // the error. A word that matches nothing, such as "week", leaves yieldBy at None, and the
    // error lists "day, plan, station, step". This relies on yieldBy being None before the scan.
    if (const auto by = given.value(CliOption::By)) {
        QStringList words;
        for (const auto &[word, grouping] : yieldGroupings()) {
            if (word == *by)
                result.yieldBy = grouping;
            words << word;
        }
        if (result.yieldBy == YieldGrouping::None)
            throw usageError(QStringLiteral("Ungültige Gruppierung für --by: \"%1\" (erlaubt sind %2)")
                                 .arg(*by, words.join(QStringLiteral(", "))));
    }
    return 0;
}

} // namespace CommandValues

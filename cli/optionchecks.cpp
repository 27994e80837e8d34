/*
 * Carries out velunka-cli's checks that compare options with each other or with the chosen
 * command, each as a free function that returns quietly when the line fits and otherwise throws a
 * usage error with the German reason. They read the given ProgramOptions, the chosen command's
 * CommandSpec and values already taken from the line, and share no state, so the caller chooses
 * their order and the first one to throw decides the message.
 */
#include "cli/optionchecks.h"

#include "cli/clioptions.h"
#include "commandline/runoptions.h"
#include "errors/velunkaerror.h"
#include "results/resultslocation.h"
#include "results/retestrule.h"

#include <algorithm>

namespace OptionChecks {

void refuseOptionsOfOtherCommands(const ProgramOptions &given, const CommandSpec &spec)
{
    // Walks every option of every command in the table; one that was given but has no namesake
    // among the chosen command's own options is refused, so an option that several commands share
    // passes for each of them.
    for (const CommandSpec &other : commandTable())
        for (const OptionSpec &option : other.ownOptions) {
            if (!given.isSet(option) || CliOption::hasOptionNamed(spec.ownOptions, option.name))
                continue;
            // owners can't be empty, since `other` holds the option; three owners pulse, send and
            // watch read "pulse, send und watch", and a single owner is named alone.
            QStringList owners;
            for (const CommandSpec &owner : commandTable())
                if (CliOption::hasOptionNamed(owner.ownOptions, option.name))
                    owners << owner.name;
            const QString last = owners.takeLast();
            throw usageError(QStringLiteral("Die Option --%1 gilt nur für %2, nicht für %3.")
                                 .arg(option.name,
                                      owners.isEmpty() ? last : owners.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last,
                                      spec.name));
        }
}

void refuseSeveralPorts(const ProgramOptions &given, const CommandSpec &spec)
{
    // A command for several sockets takes both options any number of times; for any other command,
    // requireOnce refuses a second --port or --unit.
    if (spec.severalPorts)
        return;
    for (const OptionSpec &option : {CliOption::Port, CliOption::Unit})
        given.requireOnce(option);
}

void requireUnitPerPort(const QStringList &units, const QList<PortChoice> &ports)
{
    // With no --port the link still has one socket, so zero ports count as one: a single --unit
    // passes and two are refused. Three ports with two units are refused, and the message shows
    // the raw --port count, which can be 0.
    const qsizetype sockets = std::max<qsizetype>(1, ports.size());
    if (!units.isEmpty() && units.size() != sockets)
        throw usageError(QStringLiteral("Die Option --unit ist %1-mal angegeben, --port %2-mal: mit mehreren "
                                        "Schnittstellen nennt --unit je Schnittstelle einen Prüfling, in derselben "
                                        "Reihenfolge, oder fehlt ganz.")
                             .arg(units.size())
                             .arg(ports.size()));
}

void requireAttemptsHistory(int maxAttempts, const QStringList &units, const std::optional<QString> &results)
{
    // Zero or less leaves --max-attempts off, and nothing is checked.
    if (maxAttempts <= 0)
        return;
    if (units.isEmpty())
        throw usageError(QStringLiteral("Die Option --max-attempts braucht --unit (mit mehreren --port je "
                                        "Schnittstelle einen Prüfling): nur ein benannter Prüfling hat Fehlversuche."));
    // Without --results nothing more is checked here; with it, the location is parsed and
    // RetestRule decides whether it can serve the attempt count.
    if (results)
        RetestRule::requireResults(maxAttempts, parseResultsLocation(*results));
}

void refuseJsonWithCsv(const ProgramOptions &given, bool csvOut)
{
    if (csvOut && given.isSet(CliOption::Json))
        throw usageError(QStringLiteral("--json und --csv schließen einander aus."));
}

void refuseFiltersWithRun(const ProgramOptions &given, bool sync)
{
    using namespace CliOption;
    // With sync every listed option is refused; with a run only the CSV output passes, matched by
    // name, because a run's steps can still come as CSV.
    for (const OptionSpec &option : {UnitFilter, PlanFilter, StationFilter, Since, Until, Failed, Limit, CsvOut})
        if (given.isSet(option) && (sync || option.name != CsvOut.name))
            throw usageError(sync ? QStringLiteral("results sync nimmt die Option --%1 nicht.").arg(option.name)
                                  : QStringLiteral("Mit einem Lauf gilt die Option --%1 nicht.").arg(option.name));
}

} // namespace OptionChecks

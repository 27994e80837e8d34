/*
 * Holds velunka-cli's commands in one table built on first use. From it come the lookups by name
 * and by enum, the list of names for messages, and the option lists given to the parser.
 * optionsFor puts a command's own options ahead of the others and drops later duplicates of a
 * name. everyOption keeps every duplicate for commandOf's counting.
 */
#include "cli/clicommandtable.h"

#include "cli/clioptions.h"
#include "cli/commandvalues.h"
#include "commandline/runoptions.h"

const QList<CommandSpec> &commandTable()
{
    using namespace CliOption;
    // Entries without a reader keep readValues as nullptr. Test's trailing true sets severalPorts,
    // so only test may take --port once per socket.
    static const QList<CommandSpec> table{
        {CliCommand::Read, QStringLiteral("read"), {}, {}},
        {CliCommand::Pulse, QStringLiteral("pulse"), QStringLiteral("KANAL"), {Hold}, CommandValues::pulse},
        {CliCommand::Send, QStringLiteral("send"), QStringLiteral("B C D"), {}, CommandValues::send},
        {CliCommand::Watch, QStringLiteral("watch"), {}, {Interval}, CommandValues::watch},
        {CliCommand::Ports, QStringLiteral("ports"), {}, {}},
        {CliCommand::Test, QStringLiteral("test"), QStringLiteral("PLAN"),
         {Junit, Csv, Unit, KeepGoing, MaxAttempts, RunOption::Results, RunOption::Station}, CommandValues::test, true},
        {CliCommand::Results, QStringLiteral("results"), QStringLiteral("[LAUF | sync]"),
         {UnitFilter, PlanFilter, StationFilter, Since, Until, Failed, Limit, CsvOut, QueriedResults},
         CommandValues::results},
        {CliCommand::Yield, QStringLiteral("yield"), {}, {By, Since, Until, CsvOut, QueriedResults}, CommandValues::yield},
    };
    return table;
}

// The returned pointer points into the static table and stays valid for the program's life.
const CommandSpec *commandNamed(const QString &name)
{
    for (const CommandSpec &spec : commandTable())
        if (spec.name == name)
            return &spec;
    return nullptr;
}

const CommandSpec &specOf(CliCommand command)
{
    for (const CommandSpec &spec : commandTable())
        if (spec.command == command)
            return spec;
    // A command missing from the table, such as None, falls back to the first entry, read.
    return commandTable().first();
}

QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec &spec : commandTable())
        names << spec.name;
    return names;
}

// The order is the common options, then Version, then the command's own, then each other command's
// options whose name is not there yet. The first spec of a name wins, so a name another command
// uses differently is read as this command's.
QList<OptionSpec> optionsFor(const CommandSpec *spec)
{
    QList<OptionSpec> options = CliOption::common();
    options << SharedOption::Version;
    if (spec)
        options << spec->ownOptions;
    for (const CommandSpec &other : commandTable())
        for (const OptionSpec &option : other.ownOptions)
            if (!CliOption::hasOptionNamed(options, option.name))
                options << option;
    return options;
}

// Unlike optionsFor, this adds every command's options unfiltered, so one name may appear several
// times with different value rules.
QList<OptionSpec> everyOption()
{
    QList<OptionSpec> options = CliOption::common();
    options << SharedOption::Version;
    for (const CommandSpec &spec : commandTable())
        options << spec.ownOptions;
    return options;
}

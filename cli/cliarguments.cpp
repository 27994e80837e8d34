/*
 * Reads velunka-cli's arguments in two passes. First, commandOf finds the command before any
 * option is parsed, so that ProgramOptions is built with that command's own options ahead of the
 * others. Then parseCliArguments takes the first positional argument as the command and returns
 * early for --help or --version. It refuses other commands' options and extra ports, fills the
 * fields every command shares, and lets the command's reader consume its values. Whatever
 * positional argument the reader leaves over is refused.
 */
#include "cli/cliarguments.h"

#include "cli/clicommandtable.h"
#include "cli/clioptions.h"
#include "cli/optionchecks.h"

namespace {

// The command a line names: its first argument that is neither an option nor an option's value.
// An option that takes a value for one command and none for another takes the next argument
// unless that is a command.
const CommandSpec *commandOf(const QStringList &arguments)
{
    const QList<OptionSpec> options = everyOption();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A word shorter than two characters, one not starting with '-', or one like -5 stands in
        // the command's place. It is looked up at once, so an unknown word there ends the search
        // with nullptr.
        if (argument.size() < 2 || argument.front() != u'-' || argument.at(1).isDigit())
            return commandNamed(argument);
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        qsizetype withValue = 0;
        qsizetype without = 0;
        // Counts the option specs matching by long name or, for a one-letter name, by short name.
        // everyOption keeps duplicates, so one name can count in both tallies.
        for (const OptionSpec &option : options)
            if (option.name == name || (name.size() == 1 && option.shortName == name.front()))
                ++(option.takesValue() ? withValue : without);
        if (name.contains(u'=') || withValue == 0)
            continue;
        // The next argument is taken as this option's value when every match takes a value. It is
        // also taken when the matches disagree and that argument is not a command's name. In that
        // second case, an option followed by "send" leaves send as the command.
        if (without == 0 || (i + 1 < arguments.size() && !commandNamed(arguments.at(i + 1))))
            ++i;
    }
    return nullptr;
}

} // namespace

CliArguments parseCliArguments(const QStringList &arguments)
{
    // commandOf gives nullptr when no command is found, and optionsFor then reads with every
    // command's options.
    const ProgramOptions given(arguments, optionsFor(commandOf(arguments)));
    CliArguments result;
    QStringList positional = given.positional();
    if (!positional.isEmpty()) {
        const CommandSpec *spec = commandNamed(positional.first());
        if (!spec)
            throw usageError(QStringLiteral("Unbekannter Befehl: \"%1\" (erlaubt sind %2)")
                                 .arg(positional.first(), commandNames().join(QStringLiteral(", "))));
        result.command = spec->command;
        positional.removeFirst();
    }
    result.help = given.isSet(SharedOption::Help);
    result.version = given.isSet(SharedOption::Version);
    // Both return before a command is required, so either works alone and the caller may see
    // command None.
    if (result.version || result.help)
        return result;
    if (result.command == CliCommand::None)
        throw usageError(QStringLiteral("Kein Befehl angegeben."));

    const CommandSpec &spec = specOf(result.command);
    OptionChecks::refuseOptionsOfOtherCommands(given, spec);
    OptionChecks::refuseSeveralPorts(given, spec);
    result.ports = SharedOption::readPorts(given);
    if (!result.ports.isEmpty())
        result.port = result.ports.first();
    result.logFile = given.logFile();
    result.json = given.isSet(CliOption::Json);
    result.fixedWait = given.isSet(CliOption::FixedWait);
    // A command without a reader takes no positional argument: "read extra" gives wanted 0 and
    // raises unexpectedArgument for "extra".
    const qsizetype wanted = spec.readValues ? spec.readValues(given, positional, result) : 0;
    if (positional.size() > wanted)
        throw unexpectedArgument(positional.at(wanted));
    return result;
}

// velunka-cli's commands as data: each command's name, its arguments, its own options, the reader
// of its values and whether it takes a station's sockets; from this table the line is read, other
// commands' options are refused by name and the help is laid out.
#pragma once

#include "cli/cliarguments.h"
#include "commandline/programoptions.h"

#include <QList>
#include <QString>
#include <QStringList>

struct CommandSpec
{
    CliCommand command;
    QString name;
    QString arguments; // after the name: "KANAL", "B C D"
    QList<OptionSpec> ownOptions;
    // Reads the command's own values into the arguments; how many positional arguments it took.
    qsizetype (*readValues)(const ProgramOptions &given, const QStringList &positional, CliArguments &result) = nullptr;
    bool severalPorts = false; // --port may be given once per socket of a station
};

// Every command, in the order the help shows them.
const QList<CommandSpec> &commandTable();
// The command of this name; none for an unknown one.
const CommandSpec *commandNamed(const QString &name);
const CommandSpec &specOf(CliCommand command);
QStringList commandNames();

// The options read with a command: its own first, as the same name may mean something else for
// another command (--csv DATEI for test, --csv for results); then those of the others, to refuse
// them by name. Without a command, those of every command.
QList<OptionSpec> optionsFor(const CommandSpec *spec);
// Every option of every command, also those of the same name.
QList<OptionSpec> everyOption();

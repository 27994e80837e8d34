/*
 * Reads the panel's arguments against a fixed option table into a CommandLine, and turns any
 * VelunkaError raised while reading into a usage error carrying its description. The same table
 * feeds the help text, so the options listed are the options accepted.
 */
#include "panel/commandline.h"

#include "commandline/portoptions.h"
#include "commandline/sharedexitstatuses.h"
#include "common/exitstatus.h"
#include "common/velunkaversion.h"

namespace {
const QString Program = QStringLiteral(VELUNKA_PROGRAM);

const OptionSpec ListPortsOption{QStringLiteral("list-ports"), {}, {},
                                 QStringLiteral("Zeigt die seriellen Schnittstellen des Systems.")};

const std::array<OptionSpec, 5> &panelOptions()
{
    // Built once, on the first call, and shared by parsing and by the help text.
    static const std::array<OptionSpec, 5> options{
        SharedOption::Help,
        SharedOption::Version,
        SharedOption::Port.withMoreHelp(QStringLiteral("Ohne die Option gilt die zuletzt im Fenster gewählte, sonst %1.")
                                            .arg(BoardLine::PortNumber)),
        SharedOption::Log,
        ListPortsOption,
    };
    return options;
}

QString helpText()
{
    return QStringLiteral("Aufruf: %1 [Optionen]\n"
                          "Testpanel für die PIO-Platine an einer seriellen Schnittstelle.\n\n"
                          "Optionen:\n")
               .arg(Program)
        + optionsHelp(panelOptions()) + u'\n'
        + exitStatusHelp(QList<ExitStatusMeaning>{
                             {QString::number(ExitStatus::Done),
                              QStringLiteral("das Fenster wurde geschlossen, oder Hilfe, Version oder Schnittstellen "
                                             "wurden gezeigt")},
                             {QString::number(ExitStatus::Usage),
                              QStringLiteral("falscher Aufruf, oder das Protokoll lässt sich nicht öffnen oder ist "
                                             "keine Datei")},
                         }
                         + sharedExitStatuses());
}
} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    try {
        // mid(1) drops the program's name.
        const ProgramOptions options(arguments.mid(1), panelOptions());
        // Help is answered before anything else is checked: "--help extra" shows the help, while
        // "extra" alone is a usage error.
        if (options.isSet(SharedOption::Help)) {
            result.action = CommandLine::Action::ShowHelp;
            result.text = helpText();
            return result;
        }
        if (options.isSet(SharedOption::Version)) {
            result.action = CommandLine::Action::ShowVersion;
            result.text = Program + QLatin1Char(' ') + QStringLiteral(VELUNKA_VERSION) + u'\n';
            return result;
        }
        // Checked before --list-ports, so "--list-ports extra" is a usage error rather than a
        // listing.
        if (!options.positional().isEmpty())
            throw unexpectedArgument(options.positional().first());
        if (options.isSet(ListPortsOption)) {
            result.action = CommandLine::Action::ListPorts;
            return result;
        }
        // Only a run of the panel gets here; in every other action the port stays unset and the
        // log file empty.
        result.port = SharedOption::readPort(options);
        result.logFile = options.logFile();
    } catch (const VelunkaError &error) {
        result.action = CommandLine::Action::UsageError;
        result.text = error.description();
    }
    return result;
}


QString usageErrorText(const CommandLine &commandLine)
{
    // Builds the message through the shared wording with the panel's program name, its hint
    // pointing to all options.
    return usageErrorText(Program, commandLine.text, QStringLiteral("alle Optionen"));
}

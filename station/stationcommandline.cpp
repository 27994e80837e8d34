/*
 * Turns velunka-station's arguments into a StationCommandLine. Every option is read from one
 * table, and parsing runs inside a try: any VelunkaError thrown while reading or checking becomes
 * Action::UsageError, with its description as the text. Help and version win over everything else.
 * A call with only the program name asks for a plan dialog and uses the default port.
 */
#include "station/stationcommandline.h"

#include "commandline/portoptions.h"
#include "commandline/sharedexitstatuses.h"
#include "common/exitstatus.h"
#include "common/velunkaversion.h"
#include "link/boardline.h"
#include "results/resultslocation.h"
#include "results/retestrule.h"
#include "commandline/runoptions.h"

#include <array>

namespace {
// The program's name as used in the help, version and usage-error texts.
const QString Program = QString::fromLatin1(StationProgram);

// Repeatable: each occurrence adds one socket, in the order given.
const OptionSpec PortOption = SharedOption::Port
                                  .withMoreHelp(QStringLiteral("Einmal je Nest, in der Reihenfolge der Nester; "
                                                               "ohne die Option ein Nest an %1.")
                                                    .arg(BoardLine::PortNumber))
                                  .givenRepeatedly();

const OptionSpec ScreenshotOption{QStringLiteral("screenshot"), {}, QStringLiteral("DATEI"),
                                  QStringLiteral("Speichert das Fenster, sobald es gezeigt ist, als PNG nach DATEI "
                                                 "und beendet das Programm.")};

// Built once on first use; the array size must match the number of entries listed.
const std::array<OptionSpec, 7> &stationOptions()
{
    static const std::array<OptionSpec, 7> options{
        SharedOption::Help,      SharedOption::Version,  PortOption,       RunOption::Results,
        RunOption::Station, RunOption::MaxAttempts,      ScreenshotOption,
    };
    return options;
}

// Usage line and description, then the options help taken from the same table, then the exit
// statuses: Done and Usage, followed by the shared ones.
QString helpText()
{
    return QStringLiteral(
               "Aufruf: %1 PLAN.yaml [Optionen]\n"
               "Prüfplatz am Ende der Linie: ein Prüfplan auf jedem Nest der Vorrichtung. Eine gescannte\n"
               "Seriennummer (Scanner oder Tastatur, mit Enter) startet den Lauf ihres Nests; jedes Nest zeigt\n"
               "seine Schritte und sein Urteil, die Schicht ihre Zahlen. Jeder Lauf kommt mit der Nummer\n"
               "seines Nests in die Ergebnisdatenbank.\n\n"
               "Optionen:\n")
               .arg(Program)
        + optionsHelp(stationOptions()) + u'\n'
        + exitStatusHelp(QList<ExitStatusMeaning>{
                             {QString::number(ExitStatus::Done),
                              QStringLiteral("das Fenster wurde geschlossen, oder Hilfe oder Version wurden gezeigt")},
                             {QString::number(ExitStatus::Usage), QStringLiteral("falscher Aufruf")},
                         }
                         + sharedExitStatuses());
}

} // namespace

StationCommandLine parseStationCommandLine(const QStringList &arguments)
{
    StationCommandLine result;
    try {
        // mid(1) drops the program name; unknown or malformed options throw here.
        const ProgramOptions options(arguments.mid(1), stationOptions());
        // Help is checked before version, so a call with both shows help.
        if (options.isSet(SharedOption::Help)) {
            result.action = StationCommandLine::Action::ShowHelp;
            result.text = helpText();
            return result;
        }
        if (options.isSet(SharedOption::Version)) {
            result.action = StationCommandLine::Action::ShowVersion;
            result.text = Program + u' ' + QStringLiteral(VELUNKA_VERSION) + u'\n';
            return result;
        }
        // Only the program name was given: nothing to parse, so the plan is chosen in the window.
        if (arguments.size() == 1) {
            result.action = StationCommandLine::Action::ChoosePlan;
            result.ports << PortChoice::number(BoardLine::PortNumber);
            return result;
        }
        // Exactly one positional argument, the plan file, is accepted; a second one is named in
        // the error.
        if (options.positional().isEmpty())
            throw usageError(QStringLiteral("Der Prüfplatz braucht einen Prüfplan (eine YAML-Datei)."));
        if (options.positional().size() > 1)
            throw unexpectedArgument(options.positional().at(1));
        result.planFile = options.positional().first();
        result.ports = SharedOption::readPorts(options);
        // With no --port given, a single socket uses the board's default port.
        if (result.ports.isEmpty())
            result.ports << PortChoice::number(BoardLine::PortNumber);
        result.results = options.value(RunOption::Results);
        if (result.results)
            parseResultsLocation(*result.results); // refused with the line
        result.stationName = RunOption::readStation(options);
        result.maxAttempts = RunOption::readMaxAttempts(options);
        // The location is parsed again here, so the retest rule is checked against it only when
        // --results was given.
        if (result.results)
            RetestRule::requireResults(result.maxAttempts, parseResultsLocation(*result.results));
        result.screenshot = options.value(ScreenshotOption).value_or(QString());
        // A --screenshot that is given but has an empty value is refused rather than ignored.
        if (options.isSet(ScreenshotOption) && result.screenshot.isEmpty())
            throw usageError(QStringLiteral("Die Option --screenshot braucht einen Dateinamen."));
    } catch (const VelunkaError &error) {
        // Fields filled before the throw keep their values, but the action marks the whole result
        // as a usage error.
        result.action = StationCommandLine::Action::UsageError;
        result.text = error.description();
    }
    return result;
}

QString stationUsageErrorText(const StationCommandLine &commandLine)
{
    return usageErrorText(Program, commandLine.text, QStringLiteral("alle Optionen"));
}

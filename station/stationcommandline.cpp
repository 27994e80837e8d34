#include "station/stationcommandline.h"

#include "common/programoptions.h"
#include "common/velunkaversion.h"
#include "link/boardline.h"
#include "results/resultslocation.h"
#include "results/resultsoptions.h"

#include <array>

namespace {
const QString Program = QString::fromLatin1(StationProgram);

const OptionSpec PortOption = SharedOption::Port
                                  .withMoreHelp(QStringLiteral("Einmal je Nest, in der Reihenfolge der Nester; "
                                                               "ohne die Option ein Nest an 3."))
                                  .givenRepeatedly();
const OptionSpec MaxAttemptsOption{
    QStringLiteral("max-attempts"), {}, QStringLiteral("N"),
    QStringLiteral("Ein Prüfling, der diesen Plan schon N-mal nicht bestanden hat, wird nicht mehr geprüft, "
                   "sondern zum Aussortieren gemeldet (1 bis %1; sonst ohne Grenze).")
        .arg(ResultsOption::MostAttempts)};
const OptionSpec ScreenshotOption{QStringLiteral("screenshot"), {}, QStringLiteral("DATEI"),
                                  QStringLiteral("Speichert das Fenster, sobald es gezeigt ist, als PNG nach DATEI "
                                                 "und beendet das Programm.")};

const std::array<OptionSpec, 7> &stationOptions()
{
    static const std::array<OptionSpec, 7> options{
        SharedOption::Help,      SharedOption::Version,  PortOption,       ResultsOption::Results,
        ResultsOption::Station, MaxAttemptsOption,      ScreenshotOption,
    };
    return options;
}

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

int attemptsOf(const QString &text)
{
    bool number = !text.isEmpty();
    for (const QChar c : text)
        number = number && c >= u'0' && c <= u'9';
    const long long value = number && text.size() <= 9 ? text.toLongLong() : 0;
    if (value < 1 || value > ResultsOption::MostAttempts)
        throw usageError(QStringLiteral("Ungültige Anzahl für --max-attempts: \"%1\" (erlaubt sind 1 bis %2)")
                             .arg(text)
                             .arg(ResultsOption::MostAttempts));
    return int(value);
}
} // namespace

StationCommandLine parseStationCommandLine(const QStringList &arguments)
{
    StationCommandLine result;
    try {
        const ProgramOptions options(arguments.mid(1), stationOptions());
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
        if (arguments.size() == 1) {
            result.action = StationCommandLine::Action::ChoosePlan;
            result.ports << PortChoice::number(BoardLine::PortNumber);
            return result;
        }
        if (options.positional().isEmpty())
            throw usageError(QStringLiteral("Der Prüfplatz braucht einen Prüfplan (eine YAML-Datei)."));
        if (options.positional().size() > 1)
            throw unexpectedArgument(options.positional().at(1));
        result.planFile = options.positional().first();
        result.ports = options.ports();
        if (result.ports.isEmpty())
            result.ports << PortChoice::number(BoardLine::PortNumber);
        result.results = ResultsOption::readAddress(options, ResultsOption::Results);
        result.stationName = ResultsOption::readStation(options);
        if (const auto attempts = options.value(MaxAttemptsOption)) {
            result.maxAttempts = attemptsOf(*attempts);
            if (result.results && parseResultsLocation(*result.results).kind == ResultsLocation::Kind::None)
                throw usageError(ResultsOption::attemptsNeedResults());
        }
        result.screenshot = options.value(ScreenshotOption).value_or(QString());
        if (options.isSet(ScreenshotOption) && result.screenshot.isEmpty())
            throw usageError(QStringLiteral("Die Option --screenshot braucht einen Dateinamen."));
    } catch (const PanelError &error) {
        result.action = StationCommandLine::Action::UsageError;
        result.text = error.description();
    }
    return result;
}

QString stationUsageErrorText(const StationCommandLine &commandLine)
{
    return usageErrorText(Program, commandLine.text, QStringLiteral("alle Optionen"));
}

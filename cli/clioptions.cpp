/*
 * Defines each of velunka-cli's own options as a constant OptionSpec: a name, a value placeholder
 * such as MS or DATEI where the option takes a value, and German help text. Several help texts
 * pull in protocol and limit constants through arg, so the help quotes the same bounds that
 * commandvalues.cpp enforces. Some options are built from shared ones, extended with withMoreHelp
 * or givenRepeatedly, instead of being spelled out. common() and yieldGroupings() return
 * function-local statics that are built on the first call. pulseChannels puts the channel table
 * into words for help and error messages.
 */
#include "cli/clioptions.h"

#include "boardactions/pulsecommands.h"
#include "cli/cliarguments.h"
#include "cli/clifailure.h"
#include "commandline/runoptions.h"
#include "link/boardline.h"
#include "protocol/pioprotocol.h"
#include "results/runfilter.h"
#include "session/boardsession.h"

#include <QStringList>
#include <algorithm>

namespace CliOption {

const OptionSpec Json{QStringLiteral("json"), {}, {}, QStringLiteral("Das Ergebnis als JSON, ein Objekt je Zeile.")};
// The wait is taken from PioProtocol::ReplyWaitMs, so the help always states the wait the protocol
// actually uses.
const OptionSpec FixedWait{QStringLiteral("fixed-wait"), {}, {},
                           QStringLiteral("Liest jede Antwort einmal, %1 ms nach ihrer Anfrage, wie das Panel "
                                          "(sonst, sobald sie vollständig ist), für eine Platine, die diesen "
                                          "Takt braucht.")
                               .arg(PioProtocol::ReplyWaitMs)};
// Starts from the shared --port, adds the default port number and the note about test to its help,
// and lets the option be given several times so test can take one port per socket.
const OptionSpec Port =
    SharedOption::Port
        .withMoreHelp(QStringLiteral("Sonst gilt %1. test nimmt mehrere, je Nest eine.").arg(BoardLine::PortNumber))
        .givenRepeatedly();
// The shared --log, unchanged, listed here so the command tables can name it under CliOption like
// the others.
const OptionSpec Log = SharedOption::Log;

const OptionSpec Hold{QStringLiteral("hold"), {}, QStringLiteral("MS"),
                      QStringLiteral("Haltezeit in Millisekunden, 0 bis %1 (sonst %2).")
                          .arg(PulseHold::MaxMs)
                          .arg(PulseHold::DefaultMs)};
// The lower bound is ReplyWaitMs because polling faster than one exchange cannot happen.
// CommandValues::watch checks against the same three constants.
const OptionSpec Interval{QStringLiteral("interval"), {}, QStringLiteral("MS"),
                          QStringLiteral("Abstand der Abfragen in Millisekunden, %1 bis %2 (sonst %3); "
                                         "schneller als ein Austausch (%1 ms) geht es nicht.")
                              .arg(PioProtocol::ReplyWaitMs)
                              .arg(CliLimits::MaxIntervalMs)
                              .arg(CliLimits::DefaultIntervalMs)};

const OptionSpec Junit{QStringLiteral("junit"), {}, QStringLiteral("DATEI"),
                       QStringLiteral("Schreibt einen JUnit-Bericht (XML, wie GitLab und Jenkins ihn lesen) nach DATEI.")};
const OptionSpec Csv{QStringLiteral("csv"), {}, QStringLiteral("DATEI"),
                     QStringLiteral("Hängt je Lauf eine Zeile an DATEI an (Zeit, Prüfling, Plan, Ergebnis, "
                                    "fehlgeschlagener Schritt, Dauer); eine neue Datei bekommt eine Kopfzeile.")};
// test() reads every --unit through values(), checks each one as a serial number and requires one
// per port, in the order the ports were given.
const OptionSpec Unit{QStringLiteral("unit"), {}, QStringLiteral("ID"),
                      QStringLiteral("Der Prüfling (etwa seine Seriennummer), in jedem Bericht genannt; mit "
                                     "mehreren --port einmal je Schnittstelle, in derselben Reihenfolge."),
                      true};
const OptionSpec KeepGoing{QStringLiteral("keep-going"), {}, {},
                           QStringLiteral("Führt nach einer nicht erfüllten Erwartung die übrigen Schritte doch aus.")};
// Adds the CLI's own message and its exit status CliExit::AttemptsUsedUp to the station's option.
// The need for --unit and a database is enforced by requireAttemptsHistory in test().
const OptionSpec MaxAttempts =
    RunOption::MaxAttempts.withMoreHelp(QStringLiteral("Meldet \"Prüfling ID hat N Fehlversuche: bitte aussortieren\" "
                                                       "und endet mit %1; nicht bestanden heißt NICHT BESTANDEN oder "
                                                       "FEHLER, abgebrochene Läufe zählen nicht. Braucht --unit und eine "
                                                       "Ergebnisdatenbank (nicht none).")
                                            .arg(CliExit::AttemptsUsedUp));

// Has the same name, "unit", as Unit. test() reads Unit and results() reads UnitFilter, so each
// command must list only the one it reads.
const OptionSpec UnitFilter{QStringLiteral("unit"), {}, QStringLiteral("ID"),
                            QStringLiteral("Nur die Läufe dieses Prüflings, Zeichen für Zeichen wie angegeben.")};
const OptionSpec PlanFilter{QStringLiteral("plan"), {}, QStringLiteral("NAME"),
                            QStringLiteral("Nur die Läufe des Prüfplans NAME (der name: im Plan).")};
const OptionSpec StationFilter{QStringLiteral("station"), {}, QStringLiteral("NAME"),
                               QStringLiteral("Nur die Läufe der Station NAME.")};
const OptionSpec Since{QStringLiteral("since"), {}, QStringLiteral("DATUM"),
                       QStringLiteral("Nur Läufe, die ab DATUM begonnen haben: ein Tag (2026-12-14, ab 0 Uhr "
                                      "Ortszeit) oder eine Zeit (2026-12-14T08:00 in Ortszeit, "
                                      "2026-12-14T07:00:00Z oder mit +01:00).")};
const OptionSpec Until{QStringLiteral("until"), {}, QStringLiteral("DATUM"),
                       QStringLiteral("Nur Läufe, die bis DATUM begonnen haben: ein Tag zählt ganz mit "
                                      "(--until 2026-12-14 bis 24 Uhr Ortszeit), eine Zeit einschließlich.")};
const OptionSpec Failed{QStringLiteral("failed"), {}, {}, QStringLiteral("Nur die Läufe mit NICHT BESTANDEN oder FEHLER.")};
const OptionSpec Limit{QStringLiteral("limit"), {}, QStringLiteral("N"),
                       QStringLiteral("Zeigt die N neuesten Läufe (sonst %1); 0 zeigt alle.").arg(RunFilterLimits::DefaultLimit)};
const OptionSpec By{QStringLiteral("by"), {}, QStringLiteral("ART"),
                    QStringLiteral("Je Tag (day, in Ortszeit), Plan (plan), Station (station) oder Schritt (step).")};
// Shares the name "csv" with Csv but takes no value: for results and yield it is a switch that
// prints to stdout, not a file to append to.
const OptionSpec CsvOut{QStringLiteral("csv"), {}, {}, QStringLiteral("Die Tabelle als CSV mit Kopfzeile auf stdout.")};
// Named "results" like RunOption::Results. test() reads that one to know where runs are written,
// while results and yield read this one.
const OptionSpec QueriedResults{QStringLiteral("results"), {}, QStringLiteral("ADRESSE"),
                                QStringLiteral("Die Ergebnisdatenbank, die gefragt wird: sqlite:DATEI oder "
                                               "postgresql://[BENUTZER@]RECHNER[:PORT]/DATENBANK (der Server der "
                                               "Linie). Sonst gilt VELUNKA_RESULTS, sonst die Datei der Station.")};

// Built once on the first call; every caller gets a reference to the same list.
const QList<OptionSpec> &common()
{
    static const QList<OptionSpec> options{Port, Log, Json, FixedWait, SharedOption::Help};
    return options;
}

// Compares names only, so Unit and UnitFilter both match "unit", and Csv and CsvOut both match
// "csv".
bool hasOptionNamed(const QList<OptionSpec> &options, const QString &name)
{
    return std::any_of(options.begin(), options.end(), [&name](const OptionSpec &option) { return option.name == name; });
}

} // namespace CliOption

// The order matters: yield() builds the list of allowed words in its error message from this list,
// in this order.
const QList<std::pair<QString, YieldGrouping>> &yieldGroupings()
{
    static const QList<std::pair<QString, YieldGrouping>> groupings{{QStringLiteral("day"), YieldGrouping::Day},
                                                                     {QStringLiteral("plan"), YieldGrouping::Plan},
                                                                     {QStringLiteral("station"), YieldGrouping::Station},
                                                                     {QStringLiteral("step"), YieldGrouping::Step}};
    return groupings;
}

// Collects each pulseTable entry's channel in table order, joins all but the last with ", ", and
// puts lastSeparator before the last. For example, channels B5, C4, D3 with " oder " give "B5, C4
// oder D3"; commandvalues passes ", ", which puts commas throughout.
QString pulseChannels(const QString &lastSeparator)
{
    QStringList names;
    for (const PulseCommand &command : pulseTable)
        names << QString::fromLatin1(command.channel);
    // takeLast needs pulseTable to hold at least one channel.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + lastSeparator + last;
}

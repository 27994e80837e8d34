#include "cli/cliarguments.h"

#include "cli/clifailure.h"
#include "protocol/pioprotocol.h"
#include "boardactions/pulsecommands.h"
#include "results/resultslocation.h"
#include "commandline/runoptions.h"

#include <QStringList>
#include <algorithm>

namespace {

// The program's help keeps to the width of the options' help.
constexpr qsizetype CommandsHelpWidth = 96;

const OptionSpec JsonOption{QStringLiteral("json"), {}, {}, QStringLiteral("Das Ergebnis als JSON, ein Objekt je Zeile.")};
const OptionSpec HoldOption{QStringLiteral("hold"), {}, QStringLiteral("MS"),
                            QStringLiteral("Haltezeit in Millisekunden, 0 bis %1 (sonst %2).")
                                .arg(PulseHold::MaxMs)
                                .arg(PulseHold::DefaultMs)};
const OptionSpec IntervalOption{QStringLiteral("interval"), {}, QStringLiteral("MS"),
                                QStringLiteral("Abstand der Abfragen in Millisekunden, %1 bis %2 (sonst %3); "
                                               "schneller als ein Austausch (%1 ms) geht es nicht.")
                                    .arg(PioProtocol::ReplyWaitMs)
                                    .arg(CliLimits::MaxIntervalMs)
                                    .arg(CliLimits::DefaultIntervalMs)};
const OptionSpec JunitOption{QStringLiteral("junit"), {}, QStringLiteral("DATEI"),
                             QStringLiteral("Schreibt einen JUnit-Bericht (XML, wie GitLab und Jenkins ihn lesen) nach DATEI.")};
const OptionSpec CsvOption{QStringLiteral("csv"), {}, QStringLiteral("DATEI"),
                           QStringLiteral("Hängt je Lauf eine Zeile an DATEI an (Zeit, Prüfling, Plan, Ergebnis, "
                                          "fehlgeschlagener Schritt, Dauer); eine neue Datei bekommt eine Kopfzeile.")};
const OptionSpec UnitOption{QStringLiteral("unit"), {}, QStringLiteral("ID"),
                            QStringLiteral("Der Prüfling (etwa seine Seriennummer), in jedem Bericht genannt; mit "
                                           "mehreren --port einmal je Schnittstelle, in derselben Reihenfolge."),
                            true};
const OptionSpec KeepGoingOption{QStringLiteral("keep-going"), {}, {},
                                 QStringLiteral("Führt nach einer nicht erfüllten Erwartung die übrigen Schritte doch aus.")};
// The station's option, with what velunka-cli does besides.
const OptionSpec MaxAttemptsOption =
    RunOption::MaxAttempts.withMoreHelp(QStringLiteral("Nicht bestanden heißt NICHT BESTANDEN oder FEHLER; abgebrochene "
                                                       "Läufe zählen nicht. Meldet \"Prüfling ID hat N Fehlversuche: "
                                                       "bitte aussortieren\" und endet mit %1. Braucht --unit und eine "
                                                       "Ergebnisdatenbank (nicht none).")
                                            .arg(CliExit::AttemptsUsedUp));
const OptionSpec FixedWaitOption{QStringLiteral("fixed-wait"), {}, {},
                                 QStringLiteral("Liest jede Antwort einmal, %1 ms nach ihrer Anfrage, wie das Panel "
                                                "(sonst, sobald sie vollständig ist), für eine Platine, die diesen "
                                                "Takt braucht.")
                                     .arg(PioProtocol::ReplyWaitMs)};
// results and yield: which runs, and how they are printed.
const OptionSpec UnitFilterOption{QStringLiteral("unit"), {}, QStringLiteral("ID"),
                                  QStringLiteral("Nur die Läufe dieses Prüflings, Zeichen für Zeichen wie angegeben.")};
const OptionSpec PlanFilterOption{QStringLiteral("plan"), {}, QStringLiteral("NAME"),
                                  QStringLiteral("Nur die Läufe des Prüfplans NAME (der name: im Plan).")};
const OptionSpec StationFilterOption{QStringLiteral("station"), {}, QStringLiteral("NAME"),
                                     QStringLiteral("Nur die Läufe der Station NAME.")};
const OptionSpec SinceOption{QStringLiteral("since"), {}, QStringLiteral("DATUM"),
                             QStringLiteral("Nur Läufe, die ab DATUM begonnen haben: ein Tag (2026-12-14, ab 0 Uhr "
                                            "Ortszeit) oder eine Zeit (2026-12-14T08:00 in Ortszeit, "
                                            "2026-12-14T07:00:00Z oder mit +01:00).")};
const OptionSpec UntilOption{QStringLiteral("until"), {}, QStringLiteral("DATUM"),
                             QStringLiteral("Nur Läufe, die bis DATUM begonnen haben: ein Tag zählt ganz mit "
                                            "(--until 2026-12-14 bis 24 Uhr Ortszeit), eine Zeit einschließlich.")};
const OptionSpec FailedOption{QStringLiteral("failed"), {}, {},
                              QStringLiteral("Nur die Läufe mit NICHT BESTANDEN oder FEHLER.")};
const OptionSpec LimitOption{QStringLiteral("limit"), {}, QStringLiteral("N"),
                             QStringLiteral("Zeigt die N neuesten Läufe (sonst %1); 0 zeigt alle.")
                                 .arg(RunFilterLimits::DefaultLimit)};
const OptionSpec ByOption{QStringLiteral("by"), {}, QStringLiteral("ART"),
                          QStringLiteral("Je Tag (day, in Ortszeit), Plan (plan), Station (station) oder Schritt (step).")};
const OptionSpec CsvOutOption{QStringLiteral("csv"), {}, {}, QStringLiteral("Die Tabelle als CSV mit Kopfzeile auf stdout.")};
// The database results and yield ask: --results of test names where runs go, this one where they
// are read.
const OptionSpec QueriedResultsOption{QStringLiteral("results"), {}, QStringLiteral("ADRESSE"),
                                      QStringLiteral("Die Ergebnisdatenbank, die gefragt wird: sqlite:DATEI oder "
                                                     "postgresql://[BENUTZER@]RECHNER[:PORT]/DATENBANK (der Server der "
                                                     "Linie). Sonst gilt VELUNKA_RESULTS, sonst die Datei der Station.")};

// --by's words and their groupings, once.
const QList<std::pair<QString, YieldGrouping>> yieldGroupings{{QStringLiteral("day"), YieldGrouping::Day},
                                                              {QStringLiteral("plan"), YieldGrouping::Plan},
                                                              {QStringLiteral("station"), YieldGrouping::Station},
                                                              {QStringLiteral("step"), YieldGrouping::Step}};

const OptionSpec PortOption =
    SharedOption::Port
        .withMoreHelp(QStringLiteral("Sonst gilt %1. test nimmt mehrere, je Nest eine.").arg(BoardLine::PortNumber))
        .givenRepeatedly();
const OptionSpec LogOption = SharedOption::Log;

// Every command takes these.
const QList<OptionSpec> commonOptions{PortOption, LogOption, JsonOption, FixedWaitOption, SharedOption::Help};

QString pulseChannels(const QString &lastSeparator)
{
    QStringList names;
    for (const PulseCommand &command : pulseTable)
        names << QString::fromLatin1(command.channel);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + lastSeparator + last;
}

struct CommandSpec
{
    CliCommand command;
    QString name;
    QString arguments;   // after the name: "KANAL", "B C D"
    QString summary;     // one line in the program's help
    QString description; // the command's own help, in lines for a terminal
    QList<OptionSpec> ownOptions;
    // Reads the command's own values into the arguments; how many positional arguments it took.
    qsizetype (*readValues)(const ProgramOptions &given, const QStringList &positional, CliArguments &result) = nullptr;
    bool severalPorts = false; // --port may be given once per socket of a station
};

qsizetype readPulseValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
// --results, refused here when it is bad: before the log, which names the command line, is opened.
std::optional<QString> readResultsOption(const ProgramOptions &given, const OptionSpec &option);
qsizetype readSendValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readWatchValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readTestValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readResultsValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);
qsizetype readYieldValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result);

const QList<CommandSpec> &commandTable()
{
    using namespace PioProtocol;
    static const QList<CommandSpec> table{
        {CliCommand::Read, QStringLiteral("read"), {}, QStringLiteral("Liest die Eingänge einmal."),
         QStringLiteral("Ein Austausch mit den Datenbytes 0, 0, 0, wie die Aktualisierung des Panels. Zeigt die\n"
                        "Eingangsbytes von B, C und D hexadezimal und die Namen der gesetzten Kanäle. Eine Antwort\n"
                        "mit weniger als %1 oder mehr als %2 Bytes oder ein Datenverlust ist ein Fehler\n"
                        "(Rückgabewert %3).\n"
                        "JSON: {\"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"Antwort hexadezimal\"}")
             .arg(InputReplyBytes)
             .arg(LongestReplyBytes)
             .arg(CliExit::LinkFailure),
         {}},
        {CliCommand::Pulse, QStringLiteral("pulse"), QStringLiteral("KANAL"),
         QStringLiteral("Schaltet den Ausgang KANAL ein und nach MS ms wieder aus."),
         QStringLiteral("Schaltet den Ausgang KANAL (%1) mit der Anfrage des Panels ein, hält\n"
                        "ihn MS Millisekunden ab dieser Anfrage (mindestens so lange, wie die Antwort braucht)\n"
                        "und schaltet ihn wieder aus. Zeigt beide Antworten. Die Aus-Anfrage geht immer hinaus,\n"
                        "sobald die Ein-Anfrage hinaus ist: auch nach einer fehlerhaften ersten Antwort und bei\n"
                        "SIGINT, SIGTERM oder SIGHUP während des Haltens. Eine Antwort mit weniger oder mehr als %2\n"
                        "Bytes"
                        " oder ein Datenverlust ist ein Fehler (Rückgabewert %3). Ist die Aus-Anfrage nicht mit\n"
                        "einer Antwort bestätigt, sagt stderr: \"Ausgang KANAL ist möglicherweise noch eingeschaltet\".\n"
                        "JSON: {\"channel\": Kanal, \"hold\": MS, \"on_reply\": \"…\", \"off_reply\": \"…\"}")
             .arg(pulseChannels(QStringLiteral(" oder ")))
             .arg(FullReplyBytes)
             .arg(CliExit::LinkFailure),
         {HoldOption},
         readPulseValues},
        {CliCommand::Send, QStringLiteral("send"), QStringLiteral("B C D"),
         QStringLiteral("Sendet eine Anfrage mit diesen Datenbytes."),
         QStringLiteral("Sendet eine Anfrage mit den Datenbytes B, C und D (je 0 bis 255, dezimal oder mit 0x\n"
                        "hexadezimal) und zeigt die Antwort. Die Ausgänge bleiben danach so, wie gesendet:\n"
                        "send 0 0 0 schaltet alles wieder aus. Eine Antwort mit weniger oder mehr als %1 Bytes\n"
                        "oder ein Datenverlust ist ein Fehler (Rückgabewert %2).\n"
                        "JSON: {\"sent\": [B, C, D], \"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"…\"}")
             .arg(FullReplyBytes)
             .arg(CliExit::LinkFailure),
         {},
         readSendValues},
        {CliCommand::Watch, QStringLiteral("watch"), {},
         QStringLiteral("Liest die Eingänge immer wieder und zeigt jede Änderung."),
         QStringLiteral("Liest die Eingänge immer wieder und zeigt eine Zeile mit der Ortszeit, sobald sie sich\n"
                        "ändern (die erste Abfrage immer); gleiche Ablesungen zeigt es nicht. Läuft, bis SIGINT\n"
                        "(Strg+C), SIGTERM oder SIGHUP kommt. Zu kurze und zu lange Antworten werden gezählt und\n"
                        "auf stderr gemeldet, ebenso ein Datenverlust; das Lesen geht weiter.\n"
                        "Verschwindet das Gerät und kommt es nicht binnen %1 Sekunden zurück, endet watch mit %2.\n"
                        "JSON: je Änderung eine Zeile {\"time\": \"…\", \"B\": …, \"C\": …, \"D\": …, \"set\": […], \"reply\": \"…\"}")
             .arg(CliLimits::ReconnectWithinMs / 1000)
             .arg(CliExit::Unreachable),
         {IntervalOption},
         readWatchValues},
        {CliCommand::Ports, QStringLiteral("ports"), {}, QStringLiteral("Zeigt die seriellen Schnittstellen des Systems."),
         QStringLiteral("Zeigt die seriellen Schnittstellen des Systems, wie velunka --list-ports.\n"
                        "JSON: {\"ports\": [{\"device\": …, \"description\": …, \"manufacturer\": …, \"serialNumber\": …,\n"
                        "       \"vendorId\": …, \"productId\": …, \"latencyMs\": …, \"line\": …}]}\n"
                        "\"latencyMs\" ist der Latenz-Timer eines USB-Seriell-Adapters, sonst null.\n"
                        "\"line\" ist die Zeile, die der Befehl ohne --json für die Schnittstelle zeigt."),
         {}},
        {CliCommand::Test, QStringLiteral("test"), QStringLiteral("PLAN"),
         QStringLiteral("Führt einen Prüfplan aus: Urteil und Berichte."),
         QStringLiteral("Führt den Prüfplan PLAN (YAML) Schritt für Schritt aus: Ausgänge setzen (send), einen\n"
                        "Ausgang pulsen (pulse, hold), warten (wait), den Prüfer auffordern (prompt) und die Eingänge\n"
                        "prüfen (expect). Der ganze Plan wird geprüft, bevor das erste Byte hinausgeht; ein Fehler darin\n"
                        "nennt Datei, Zeile und Spalte.\n"
                        "Eine nicht erfüllte Erwartung beendet den Plan, die übrigen Schritte werden übersprungen\n"
                        "(--keep-going führt sie doch aus). Zuletzt geht immer die Anfrage hinaus, die alle Ausgänge\n"
                        "ausschaltet: auch nach einem Fehler und bei SIGINT oder SIGTERM, nach dem Aus eines Pulses.\n"
                        "Je Schritt eine Zeile (ok, FEHLER mit erwartetem und gelesenem Wert, übersprungen), zuletzt\n"
                        "eine mit BESTANDEN oder NICHT BESTANDEN. Rückgabewerte: %1 bestanden, %2 eine Erwartung nicht\n"
                        "erfüllt, %3 ein Fehler im Plan, %4 die Schnittstelle lässt sich nicht öffnen, %5 Fehler auf der\n"
                        "Leitung oder eine zu kurze Antwort (weniger als %6 Bytes beim Lesen, %7 bei send und pulse),\n"
                        "%8 ein Prüfling, der mit --max-attempts schon zu oft nicht bestanden hat (nicht geprüft).\n"
                        "\n"
                        "Ein prompt-Schritt zeigt seinen Text auf stderr und wartet, bis der Prüfer Enter drückt; die\n"
                        "Ausgänge bleiben so lange, wie der Plan sie gesetzt hat, und nichts geht hinaus. SIGINT (Strg+C)\n"
                        "oder SIGTERM beenden auch dieses Warten. Ein Plan mit prompt läuft nur, wenn die Standardeingabe\n"
                        "ein Terminal ist (sonst Rückgabewert %3, bevor ein Byte hinausgeht).\n"
                        "\n"
                        "Mit mehreren --port läuft der Plan auf jedem Nest einer Station zugleich, jedes mit eigener\n"
                        "Leitung; --unit dann einmal je --port, in derselben Reihenfolge. Jede Zeile beginnt mit ihrem\n"
                        "Nest ([2] FEHLER …), die letzte ist das Urteil der Station: BESTANDEN nur, wenn jedes Nest\n"
                        "bestanden hat, sonst NICHT BESTANDEN mit den Nestern und ihren Prüflingen. Der Rückgabewert ist\n"
                        "der schlimmste der Nester: %5 vor %4 vor %8 vor %2. Die Aufforderungen der Nester kommen\n"
                        "nacheinander, jede mit ihrem Nest ([2] …); Enter beantwortet die gezeigte.\n"
                        "\n"
                        "name: Endprüfung                 # der Name im Bericht\n"
                        "fixed_wait: false                # true: jede Antwort %9 ms nach der Anfrage lesen\n"
                        "steps:\n"
                        "  - name: B5 auf C0               # sonst \"Schritt N\"\n"
                        "    send: [0x20, 0, 0]            # Datenbytes B, C, D; die Ausgänge bleiben so\n"
                        "    expect: {set: [C0], clear: [C1], within: 500}   # höchstens 500 ms lang neu lesen\n"
                        "  - pulse: D3                     # %10: ein, hold ms halten, aus\n"
                        "    hold: 200\n"
                        "  - wait: 100\n"
                        "  - prompt: \"Prüfling einlegen\"   # wartet auf Enter; danach darf expect folgen\n"
                        "  - expect: {B: 0x21, C: {value: 0x01, mask: 0x03}}   # liest mit den Ausgängen des Plans\n"
                        "\n"
                        "JSON: je Schritt {\"step\": N, \"name\": …, \"result\": \"passed\", \"failed\", \"error\" oder \"skipped\",\n"
                        "\"time\": Sekunden, …}, zuletzt {\"verdict\": \"BESTANDEN\" oder \"NICHT BESTANDEN\", …}; auf einer\n"
                        "Station mit \"socket\": N in jedem Objekt und zuletzt {\"station\": …, \"failed_sockets\": […], …}")
             .arg(CliExit::Done)
             .arg(CliExit::ExpectationFailed)
             .arg(CliExit::Usage)
             .arg(CliExit::Unreachable)
             .arg(CliExit::LinkFailure)
             .arg(InputReplyBytes)
             .arg(FullReplyBytes)
             .arg(CliExit::AttemptsUsedUp)
             .arg(ReplyWaitMs)
             .arg(pulseChannels(QStringLiteral(" oder "))),
         {JunitOption, CsvOption, UnitOption, KeepGoingOption, MaxAttemptsOption, RunOption::Results,
          RunOption::Station},
         readTestValues,
         true},
        {CliCommand::Results, QStringLiteral("results"), QStringLiteral("[LAUF | sync]"),
         QStringLiteral("Zeigt die aufgezeichneten Läufe oder die Schritte eines Laufs; sync leitet wartende Läufe weiter."),
         QStringLiteral("Zeigt die Läufe der Prüfpläne aus der Ergebnisdatenbank, die neuesten zuerst: Lauf (seine\n"
                        "Kennung), Beginn (Ortszeit), Prüfling, Plan, Station, Ergebnis (BESTANDEN, NICHT BESTANDEN,\n"
                        "FEHLER nach einem Fehler auf der Leitung, ABGEBROCHEN durch ein Signal), Dauer und den ersten\n"
                        "fehlgeschlagenen Schritt. Die Filter gelten zusammen; ein Prüfling, ein Plan und eine Station\n"
                        "gelten genau so, wie sie geschrieben sind.\n"
                        "Mit LAUF die Schritte dieses Laufs: Ergebnis, Erwartung, Ablesung, Dauer und Meldung; ein\n"
                        "Lauf, den es nicht gibt, endet mit %1.\n"
                        "JSON: je Lauf {\"run\": …, \"started\": \"2026-12-14T11:29:03+01:00\", \"unit\": …, \"plan\": …,\n"
                        "\"station\": …, \"verdict\": \"passed\", \"failed\", \"error\" oder \"aborted\", \"duration\": Sekunden,\n"
                        "\"failed_step\": … oder null}; mit LAUF zuerst der Lauf, dann je Schritt {\"step\": N, \"name\": …,\n"
                        "\"action\": …, \"result\": \"passed\", \"failed\", \"error\" oder \"skipped\", \"expected\": …, \"read\": …,\n"
                        "\"reads\": N, \"duration\": Sekunden, \"message\": …}.\n"
                        "\n"
                        "results sync leitet die Läufe, die in der Datei der Station auf einen Server warten (weil er\n"
                        "beim Lauf nicht erreichbar war), an ihn weiter; jeder Lauf kommt dort einmal an. Mit --results\n"
                        "postgresql://… nur die für diesen Server, sonst die für jeden. Zeigt je Server, wie viele\n"
                        "Läufe weitergeleitet sind. Rückgabewert %1, wenn ein Server nicht erreichbar ist oder die\n"
                        "Datei der Station sich nicht lesen lässt; die Läufe warten dann weiter.")
             .arg(CliExit::ResultsFailed),
         {UnitFilterOption, PlanFilterOption, StationFilterOption, SinceOption, UntilOption, FailedOption, LimitOption,
          CsvOutOption, QueriedResultsOption},
         readResultsValues},
        {CliCommand::Yield, QStringLiteral("yield"), {},
         QStringLiteral("Zeigt die Ausbeute der Prüflinge und die häufigsten Fehlschläge."),
         QStringLiteral("Zählt die Läufe der Ergebnisdatenbank und ihre Prüflinge. Erstausbeute: der Anteil der\n"
                        "Prüflinge, deren erster Lauf bestanden hat; Endausbeute: der Anteil, deren letzter Lauf\n"
                        "bestanden hat. Ein abgebrochener Lauf zählt gar nicht, einer mit FEHLER als nicht bestanden.\n"
                        "Läufe ohne Prüfling (test ohne --unit) zählen als Läufe, nicht als Prüflinge: die Ausbeute\n"
                        "gilt den benannten Prüflingen. Dazu die %1 Schritte, die am häufigsten fehlschlagen.\n"
                        "Mit --by je Tag (in der Ortszeit dieses Rechners), Plan oder Station; erster und letzter\n"
                        "Lauf eines Prüflings zählen je Gruppe. --by step zeigt je Schritt eines Plans, in wie vielen\n"
                        "Läufen er ausgeführt wurde, wie oft er fehlschlug und den Anteil, in dem er bestand.\n"
                        "--csv gibt die Tabelle der Ausbeute aus (ohne die häufigsten Fehlschläge).\n"
                        "JSON: je Zeile {\"runs\": N, \"failed\": N, \"units\": N, \"first_passed\": N, \"last_passed\": N,\n"
                        "\"first_pass_yield\": 0.75, \"last_pass_yield\": 1 (null ohne Prüfling)}, mit --by dazu \"day\",\n"
                        "\"plan\" oder \"station\"; dann je Schritt {\"failing_step\": …, \"plan\": …, \"failures\": N}.\n"
                        "--by step: je Schritt {\"plan\": …, \"step\": …, \"runs\": N, \"failed\": N, \"passed_share\": 0.9}.")
             .arg(YieldQuery::FailingStepsShown),
         {ByOption, SinceOption, UntilOption, CsvOutOption, QueriedResultsOption},
         readYieldValues},
    };
    return table;
}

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
    return commandTable().first();
}

bool hasOptionNamed(const QList<OptionSpec> &options, const QString &name)
{
    return std::any_of(options.begin(), options.end(), [&name](const OptionSpec &option) { return option.name == name; });
}

// The options read with a command: its own first, as the same name may mean something else for
// another command (--csv DATEI for test, --csv for results); then those of the others, to refuse
// them by name.
QList<OptionSpec> optionsFor(const CommandSpec *spec)
{
    QList<OptionSpec> options = commonOptions;
    options << SharedOption::Version;
    if (spec)
        options << spec->ownOptions;
    for (const CommandSpec &other : commandTable())
        for (const OptionSpec &option : other.ownOptions)
            if (!hasOptionNamed(options, option.name))
                options << option;
    return options;
}

// Every option of every command, also those of the same name.
QList<OptionSpec> everyOption()
{
    QList<OptionSpec> options = commonOptions;
    options << SharedOption::Version;
    for (const CommandSpec &spec : commandTable())
        options << spec.ownOptions;
    return options;
}

// The command a line names: its first argument that is neither an option nor an option's value.
// An option that takes a value for one command and none for another takes the next argument
// unless that is a command.
const CommandSpec *commandOf(const QStringList &arguments)
{
    const QList<OptionSpec> options = everyOption();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.size() < 2 || argument.front() != u'-' || argument.at(1).isDigit())
            return commandNamed(argument);
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        qsizetype withValue = 0;
        qsizetype without = 0;
        for (const OptionSpec &option : options)
            if (option.name == name || (name.size() == 1 && option.shortName == name.front()))
                ++(option.takesValue() ? withValue : without);
        if (name.contains(u'=') || withValue == 0)
            continue;
        if (without == 0 || (i + 1 < arguments.size() && !commandNamed(arguments.at(i + 1))))
            ++i;
    }
    return nullptr;
}

// "pulse KANAL [--hold MS]"
QString synopsis(const CommandSpec &spec)
{
    QString text = spec.name;
    if (!spec.arguments.isEmpty())
        text += u' ' + spec.arguments;
    for (const OptionSpec &option : spec.ownOptions)
        text += option.takesValue() ? QStringLiteral(" [--%1 %2]").arg(option.name, option.valueName)
                                    : QStringLiteral(" [--%1]").arg(option.name);
    return text;
}


QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec &spec : commandTable())
        names << spec.name;
    return names;
}

qsizetype readPulseValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl pulse braucht einen Kanal (%1).").arg(pulseChannels(QStringLiteral(", "))));
    result.channel = positional.first();
    if (!pulseCommandFor(result.channel))
        throw usageError(QStringLiteral("Unbekannter Kanal: \"%1\" (pulse kennt %2)")
                             .arg(result.channel, pulseChannels(QStringLiteral(", "))));
    if (const auto hold = given.value(HoldOption))
        result.holdMs = readNumber(*hold, 0, PulseHold::MaxMs,
                                   QStringLiteral("Ungültige Haltezeit: \"%1\" (erlaubt sind 0 bis ")
                                       + QString::number(PulseHold::MaxMs) + QStringLiteral(" ms)"));
    return 1;
}

qsizetype readSendValues(const ProgramOptions &, const QStringList &positional, CliArguments &result)
{
    if (positional.size() < qsizetype(PioProtocol::Ports.size()))
        throw usageError(QStringLiteral("Der Befehl send braucht drei Datenbytes: B C D."));
    for (std::size_t k = 0; k < PioProtocol::Ports.size(); ++k)
        result.data[k] = std::uint8_t(readNumber(
            positional.at(qsizetype(k)), 0, 255,
            QStringLiteral("Ungültiges Datenbyte für ") + QLatin1Char(PioProtocol::Ports[k])
                + QStringLiteral(": \"%1\" (erlaubt sind 0 bis 255, dezimal oder mit 0x hexadezimal)"), true));
    return qsizetype(PioProtocol::Ports.size());
}

qsizetype readWatchValues(const ProgramOptions &given, const QStringList &, CliArguments &result)
{
    if (const auto interval = given.value(IntervalOption))
        result.intervalMs = readNumber(*interval, PioProtocol::ReplyWaitMs, CliLimits::MaxIntervalMs,
                                       QStringLiteral("Ungültiges Intervall: \"%1\" (erlaubt sind ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" bis ")
                                           + QString::number(CliLimits::MaxIntervalMs)
                                           + QStringLiteral(" ms; ein Austausch dauert ")
                                           + QString::number(PioProtocol::ReplyWaitMs) + QStringLiteral(" ms)"));
    return 0;
}

qsizetype readTestValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    if (positional.isEmpty())
        throw usageError(QStringLiteral("Der Befehl test braucht einen Prüfplan (eine YAML-Datei)."));
    result.planFile = positional.first();
    const auto fileName = [&given](const OptionSpec &option) {
        const QString value = given.value(option).value_or(QString());
        if (given.isSet(option) && value.isEmpty())
            throw usageError(QStringLiteral("Die Option --%1 braucht einen Dateinamen.").arg(option.name));
        return value;
    };
    result.junitFile = fileName(JunitOption);
    result.csvFile = fileName(CsvOption);
    result.units = given.values(UnitOption);
    for (const QString &unit : std::as_const(result.units))
        if (unit.trimmed().isEmpty())
            throw usageError(QStringLiteral("Die Option --unit braucht einen Wert."));
    // One unit for one port, or one for each port in their order, or none at all.
    const qsizetype sockets = std::max<qsizetype>(1, result.ports.size());
    if (!result.units.isEmpty() && result.units.size() != sockets)
        throw usageError(QStringLiteral("Die Option --unit ist %1-mal angegeben, --port %2-mal: mit mehreren "
                                        "Schnittstellen nennt --unit je Schnittstelle einen Prüfling, in derselben "
                                        "Reihenfolge, oder fehlt ganz.")
                             .arg(result.units.size())
                             .arg(result.ports.size()));
    result.unit = result.units.value(0);
    result.keepGoing = given.isSet(KeepGoingOption);
    result.results = readResultsOption(given, RunOption::Results);
    result.station = RunOption::readStation(given);
    result.maxAttempts = RunOption::readMaxAttempts(given);
    if (result.maxAttempts > 0) {
        // Only a named unit has a history, and only a database keeps it.
        if (result.units.isEmpty())
            throw usageError(QStringLiteral("Die Option --max-attempts braucht --unit (mit mehreren --port je "
                                            "Schnittstelle einen Prüfling): nur ein benannter Prüfling hat Fehlversuche."));
        if (result.results && parseResultsLocation(*result.results).kind == ResultsLocation::Kind::None)
            throw usageError(RunOption::attemptsNeedResults());
    }
    return 1;
}

// A filter's text as given; refused if it is empty.
QString filterValue(const ProgramOptions &given, const OptionSpec &option)
{
    const QString value = given.value(option).value_or(QString());
    if (given.isSet(option) && value.isEmpty())
        throw usageError(QStringLiteral("Die Option --%1 braucht einen Wert.").arg(option.name));
    return value;
}

// What results and yield share: the span, the form of the output, the database.
void readResultsShared(const ProgramOptions &given, CliArguments &result)
{
    if (const auto since = given.value(SinceOption))
        result.runFilter.span.from = RunDates::since(*since);
    if (const auto until = given.value(UntilOption))
        result.runFilter.span.before = RunDates::until(*until);
    RunDates::checkSpan(result.runFilter.span);
    result.csvOut = given.isSet(CsvOutOption);
    if (result.csvOut && given.isSet(JsonOption))
        throw usageError(QStringLiteral("--json und --csv schließen einander aus."));
    result.results = readResultsOption(given, QueriedResultsOption);
}

qsizetype readResultsValues(const ProgramOptions &given, const QStringList &positional, CliArguments &result)
{
    readResultsShared(given, result);
    RunFilter &filter = result.runFilter;
    filter.unit = filterValue(given, UnitFilterOption);
    filter.plan = filterValue(given, PlanFilterOption);
    filter.station = filterValue(given, StationFilterOption);
    filter.failedOnly = given.isSet(FailedOption);
    if (const auto limit = given.value(LimitOption))
        filter.limit = readNumber(*limit, 0, RunFilterLimits::MostRuns,
                                  QStringLiteral("Ungültige Anzahl für --limit: \"%1\" (erlaubt sind 0 bis ")
                                      + QString::number(RunFilterLimits::MostRuns) + QStringLiteral("; 0 zeigt alle)"));
    if (positional.isEmpty())
        return 0;
    // A run's steps are those of one run, and sync forwards them all: a filter would have nothing
    // to choose.
    const bool sync = positional.first() == QLatin1String("sync");
    for (const OptionSpec &option : {UnitFilterOption, PlanFilterOption, StationFilterOption, SinceOption, UntilOption,
                                     FailedOption, LimitOption, CsvOutOption})
        if (given.isSet(option) && (sync || option.name != CsvOutOption.name))
            throw usageError(sync ? QStringLiteral("results sync nimmt die Option --%1 nicht.").arg(option.name)
                                  : QStringLiteral("Mit einem Lauf gilt die Option --%1 nicht.").arg(option.name));
    (sync ? result.resultsTask : result.runId) = positional.first();
    return 1;
}

qsizetype readYieldValues(const ProgramOptions &given, const QStringList &, CliArguments &result)
{
    readResultsShared(given, result);
    if (const auto by = given.value(ByOption)) {
        QStringList words;
        for (const auto &[word, grouping] : yieldGroupings) {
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

std::optional<QString> readResultsOption(const ProgramOptions &given, const OptionSpec &option)
{
    // Refused with the line, before anything is opened.
    const std::optional<QString> address = given.value(option);
    if (address)
        parseResultsLocation(*address);
    return address;
}

// An option of another command is refused by name, not taken silently.
void refuseOptionsOfOtherCommands(const ProgramOptions &given, const CommandSpec &spec)
{
    for (const CommandSpec &other : commandTable())
        for (const OptionSpec &option : other.ownOptions) {
            if (!given.isSet(option) || hasOptionNamed(spec.ownOptions, option.name))
                continue;
            QStringList owners;
            for (const CommandSpec &owner : commandTable())
                if (hasOptionNamed(owner.ownOptions, option.name))
                    owners << owner.name;
            const QString last = owners.takeLast();
            throw usageError(QStringLiteral("Die Option --%1 gilt nur für %2, nicht für %3.")
                                 .arg(option.name,
                                      owners.isEmpty() ? last : owners.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last,
                                      spec.name));
        }
}

} // namespace

CliArguments parseCliArguments(const QStringList &arguments)
{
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
    if (result.version || result.help)
        return result;
    if (result.command == CliCommand::None)
        throw usageError(QStringLiteral("Kein Befehl angegeben."));

    const CommandSpec &spec = specOf(result.command);
    refuseOptionsOfOtherCommands(given, spec);
    // Only a command for a station's sockets takes --port and --unit (of which results has one of
    // its own) more than once.
    if (!spec.severalPorts)
        for (const OptionSpec &option : {PortOption, UnitOption})
            given.requireOnce(option);
    result.ports = SharedOption::readPorts(given);
    if (!result.ports.isEmpty())
        result.port = result.ports.first();
    result.logFile = given.logFile();
    result.json = given.isSet(JsonOption);
    result.fixedWait = given.isSet(FixedWaitOption);
    const qsizetype wanted = spec.readValues ? spec.readValues(given, positional, result) : 0;
    if (positional.size() > wanted)
        throw unexpectedArgument(positional.at(wanted));
    return result;
}


QString cliHelpText(CliCommand command)
{
    if (command != CliCommand::None) {
        const CommandSpec &spec = specOf(command);
        return QStringLiteral("Aufruf: %1 %2 [Optionen]\n").arg(QLatin1String(CliProgram), synopsis(spec))
            + spec.description + QStringLiteral("\n\nOptionen:\n") + optionsHelp(spec.ownOptions + commonOptions);
    }
    QString commands;
    for (const CommandSpec &spec : commandTable()) {
        const QString label = QStringLiteral("  ") + synopsis(spec);
        // A synopsis too long for one line with its summary puts the summary under itself.
        if (label.size() + 1 + spec.summary.size() > CommandsHelpWidth)
            commands += label + u'\n' + QString(24, u' ') + spec.summary + u'\n';
        else
            commands += label.leftJustified(std::max<qsizetype>(24, label.size() + 1)) + spec.summary + u'\n';
    }
    return QStringLiteral("Aufruf: %1 BEFEHL [Optionen]\n"
                          "Die PIO-Platine an einer seriellen Schnittstelle, aus Skripten bedient.\n\n"
                          "Befehle:\n")
               .arg(QLatin1String(CliProgram))
        + commands + QStringLiteral("\nOptionen aller Befehle:\n")
        + optionsHelp(commonOptions + QList<OptionSpec>{SharedOption::Version})
        + QStringLiteral("\nVor jeder Anfrage verwirft %1, was noch auf der Leitung wartet (das Protokoll nennt es),\n"
                         "und nimmt nur die Antwort auf die eigene Anfrage.\n\n"
                         "%1 BEFEHL --help zeigt die Hilfe eines Befehls.\n\n")
              .arg(QLatin1String(CliProgram))
        + exitStatusHelp(cliExitStatuses());
}

/*
 * Builds velunka-cli's help texts. The program's help lists every command of the table with its
 * synopsis and summary, then the shared options, a note on discarding pending line data, and the
 * exit statuses. A command's own help gives its synopsis, its long description, and its own
 * options followed by the common ones. The words live in a static list keyed by command, apart
 * from the command table, and helpOf joins them to the table's entries. Reply lengths, exit
 * statuses, the reconnect window and the reply wait are filled in from the constants they
 * describe, so the text follows those constants when they change.
 */
#include "cli/clihelp.h"

#include "cli/clicommandtable.h"
#include "cli/clifailure.h"
#include "cli/clioptions.h"
#include "protocol/pioprotocol.h"
#include "results/yieldquery.h"

#include <algorithm>

namespace {

// The program's help keeps to the width of the options' help.
constexpr qsizetype CommandsHelpWidth = 96;

// A command's words for a person: its line in the program's help and its own help.
struct CommandHelp
{
    // The key into the list. Each of the eight commands of the table has exactly one entry;
    // CliCommand::None has none.
    CliCommand command;
    // Shown after the synopsis in the program's help, on the same line when both fit within
    // CommandsHelpWidth, else on the next line indented 24 columns.
    QString summary;     // one line in the program's help
    // Already broken with newlines for a terminal. cliHelpText adds no wrapping, so a line here is
    // printed as it is written.
    QString description; // the command's own help, in lines for a terminal
};

// Built on the first call and kept, so the arg substitutions run only once. Each chained arg call
// fills the lowest-numbered placeholder still present, so the order of the calls must match the
// numbers in the text.
const QList<CommandHelp> &commandHelps()
{
    using namespace PioProtocol;
    // In Test's text, the ten arg calls fill %1 to %10 in order. A number used twice, as %2, %3,
    // %4, %5 and %8 are, is filled at both places by its one call. Results uses %1 twice, both for
    // ResultsFailed. The pulse channels are listed with " oder " between them, both in Pulse's
    // text and in Test's.
    static const QList<CommandHelp> helps{
        {CliCommand::Read, QStringLiteral("Liest die Eingänge einmal."),
         QStringLiteral("Ein Austausch mit den Datenbytes 0, 0, 0, wie die Aktualisierung des Panels. Zeigt die\n"
                        "Eingangsbytes von B, C und D hexadezimal und die Namen der gesetzten Kanäle. Eine Antwort\n"
                        "mit weniger als %1 oder mehr als %2 Bytes oder ein Datenverlust ist ein Fehler\n"
                        "(Rückgabewert %3).\n"
                        "JSON: {\"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"Antwort hexadezimal\"}")
             .arg(InputReplyBytes)
             .arg(LongestReplyBytes)
             .arg(CliExit::LinkFailure)},
        {CliCommand::Pulse,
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
             .arg(CliExit::LinkFailure)},
        {CliCommand::Send,
         QStringLiteral("Sendet eine Anfrage mit diesen Datenbytes."),
         QStringLiteral("Sendet eine Anfrage mit den Datenbytes B, C und D (je 0 bis 255, dezimal oder mit 0x\n"
                        "hexadezimal) und zeigt die Antwort. Die Ausgänge bleiben danach so, wie gesendet:\n"
                        "send 0 0 0 schaltet alles wieder aus. Eine Antwort mit weniger oder mehr als %1 Bytes\n"
                        "oder ein Datenverlust ist ein Fehler (Rückgabewert %2).\n"
                        "JSON: {\"sent\": [B, C, D], \"B\": Zahl, \"C\": Zahl, \"D\": Zahl, \"set\": [Kanäle], \"reply\": \"…\"}")
             .arg(FullReplyBytes)
             .arg(CliExit::LinkFailure)},
        {CliCommand::Watch,
         QStringLiteral("Liest die Eingänge immer wieder und zeigt jede Änderung."),
         QStringLiteral("Liest die Eingänge immer wieder und zeigt eine Zeile mit der Ortszeit, sobald sie sich\n"
                        "ändern (die erste Abfrage immer); gleiche Ablesungen zeigt es nicht. Läuft, bis SIGINT\n"
                        "(Strg+C), SIGTERM oder SIGHUP kommt. Zu kurze und zu lange Antworten werden gezählt und\n"
                        "auf stderr gemeldet, ebenso ein Datenverlust; das Lesen geht weiter.\n"
                        "Verschwindet das Gerät und kommt es nicht binnen %1 Sekunden zurück, endet watch mit %2.\n"
                        "JSON: je Änderung eine Zeile {\"time\": \"…\", \"B\": …, \"C\": …, \"D\": …, \"set\": […], \"reply\": \"…\"}")
             .arg(CliLimits::ReconnectWithinMs / 1000)
             .arg(CliExit::Unreachable)},
        {CliCommand::Ports, QStringLiteral("Zeigt die seriellen Schnittstellen des Systems."),
         QStringLiteral("Zeigt die seriellen Schnittstellen des Systems, wie velunka --list-ports.\n"
                        "JSON: {\"ports\": [{\"device\": …, \"description\": …, \"manufacturer\": …, \"serialNumber\": …,\n"
                        "       \"vendorId\": …, \"productId\": …, \"latencyMs\": …, \"line\": …}]}\n"
                        "\"latencyMs\" ist der Latenz-Timer eines USB-Seriell-Adapters, sonst null.\n"
                        "\"line\" ist die Zeile, die der Befehl ohne --json für die Schnittstelle zeigt.")},
        {CliCommand::Test,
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
                        "oder SIGTERM beenden auch dieses Warten; endet die Eingabe (Strg+D, das EOT eines Scanners),\n"
                        "bricht der Lauf ab wie durch SIGHUP (Rückgabewert 129). Ein Plan mit prompt läuft nur, wenn die\n"
                        "Standardeingabe ein Terminal ist (sonst Rückgabewert %3, bevor ein Byte hinausgeht).\n"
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
             .arg(pulseChannels(QStringLiteral(" oder ")))},
        {CliCommand::Results,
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
             .arg(CliExit::ResultsFailed)},
        {CliCommand::Yield,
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
             .arg(YieldQuery::FailingStepsShown)},
    };
    // A reference to the static list; callers keep references into it, as cliHelpText does with a
    // summary.
    return helps;
}

// Finds the command's entry by a linear search over the eight entries.
const CommandHelp &helpOf(CliCommand command)
{
    // begin and end both come from the same static list, so the two iterators belong to one range.
    const auto help = std::find_if(commandHelps().begin(), commandHelps().end(),
                                   [command](const CommandHelp &each) { return each.command == command; });
    // Only None reaches the fallback, which gives read's entry.
    return help != commandHelps().end() ? *help : commandHelps().first();
}

// "pulse KANAL [--hold MS]"
QString synopsis(const CommandSpec &spec)
{
    // Built as "send B C D" for send, and as plain "read" for a command with neither arguments nor
    // options.
    QString text = spec.name;
    if (!spec.arguments.isEmpty())
        text += u' ' + spec.arguments;
    // Own options only, in the table's order and always by long name. One that takes a value adds
    // its valueName, as in " [--hold MS]".
    for (const OptionSpec &option : spec.ownOptions)
        text += option.takesValue() ? QStringLiteral(" [--%1 %2]").arg(option.name, option.valueName)
                                    : QStringLiteral(" [--%1]").arg(option.name);
    return text;
}

} // namespace

// None asks for the program's help; any other command asks for its own.
QString cliHelpText(CliCommand command)
{
    if (command != CliCommand::None) {
        const CommandSpec &spec = specOf(command);
        // The result is "Aufruf: velunka-cli <synopsis> [Optionen]", then the description, then a
        // blank line and the options. The description has no trailing newline, which is why "\n\n"
        // follows it. Version appears only in the program's help, not here.
        return QStringLiteral("Aufruf: %1 %2 [Optionen]\n").arg(QLatin1String(CliProgram), synopsis(spec))
            + helpOf(command).description + QStringLiteral("\n\nOptionen:\n")
            + optionsHelp(spec.ownOptions + CliOption::common());
    }
    // Collects one line per command, or two when the summary must go under its synopsis.
    QString commands;
    for (const CommandSpec &spec : commandTable()) {
        // The synopsis, indented by two spaces.
        const QString label = QStringLiteral("  ") + synopsis(spec);
        // The label is padded to at least 24 characters and always gets at least one space after
        // it. "  read" (6 characters) is padded to 24, so its summary starts in column 25. A
        // 30-character label is padded to 31. When label, one space and summary together pass 96
        // characters, the summary moves to the next line behind 24 spaces.
        const QString &summary = helpOf(spec.command).summary;
        // A synopsis too long for one line with its summary puts the summary under itself.
        if (label.size() + 1 + summary.size() > CommandsHelpWidth)
            commands += label + u'\n' + QString(24, u' ') + summary + u'\n';
        else
            commands += label.leftJustified(std::max<qsizetype>(24, label.size() + 1)) + summary + u'\n';
    }
    // The program's help: the call line and one-line purpose, the command lines, the common
    // options plus Version, the note that pending data is discarded before each request, the
    // pointer to a command's own help, and the table of exit statuses.
    return QStringLiteral("Aufruf: %1 BEFEHL [Optionen]\n"
                          "Die PIO-Platine an einer seriellen Schnittstelle, aus Skripten bedient.\n\n"
                          "Befehle:\n")
               .arg(QLatin1String(CliProgram))
        + commands + QStringLiteral("\nOptionen aller Befehle:\n")
        + optionsHelp(CliOption::common() + QList<OptionSpec>{SharedOption::Version})
        + QStringLiteral("\nVor jeder Anfrage verwirft %1, was noch auf der Leitung wartet (das Protokoll nennt es),\n"
                         "und nimmt nur die Antwort auf die eigene Anfrage.\n\n"
                         "%1 BEFEHL --help zeigt die Hilfe eines Befehls.\n\n")
              .arg(QLatin1String(CliProgram))
        + exitStatusHelp(cliExitStatuses());
}

/*
 * Maps VelunkaError kinds to velunka-cli's exit statuses and writes failures and messages to
 * stderr. Each line starts with the program's name and is flushed at once. cliExitStatuses is the
 * help's table: velunka-cli's own statuses first, then those it shares with the panel.
 */
#include "cli/clifailure.h"

#include "plans/planlines.h"

#include "cli/cliarguments.h"

#include <cstdio>

const QList<ExitStatusMeaning> &cliExitStatuses()
{
    // The table is built once on the first call. The watch line shows ReconnectWithinMs / 1000, an
    // integer division, so a window of 2500 ms would read as 2 seconds.
    static const QList<ExitStatusMeaning> statuses = QList<ExitStatusMeaning>{
        {QString::number(CliExit::Done), QStringLiteral("erledigt")},
        {QString::number(CliExit::ExpectationFailed), QStringLiteral("test: eine Erwartung des Prüfplans ist nicht erfüllt")},
        {QString::number(CliExit::Usage),
         QStringLiteral("falscher Aufruf (Befehl, Kanal, Datenbyte, Haltezeit, Schnittstelle), ein Fehler im Prüfplan "
                        "oder ein --log, das sich nicht öffnen lässt oder keine Datei ist")},
        {QString::number(CliExit::Unreachable),
         QStringLiteral("die Platine ist nicht erreichbar (die Schnittstelle lässt sich nicht öffnen); bei watch: "
                        "das Gerät ist verschwunden und nicht binnen %1 s zurückgekommen")
             .arg(CliLimits::ReconnectWithinMs / 1000)},
        {QString::number(CliExit::LinkFailure),
         QStringLiteral("Fehler auf der Leitung (auch eine Verbindung, die nach dem Öffnen abbricht), eine zu kurze "
                        "oder zu lange Antwort oder ein Datenverlust")},
        {QString::number(CliExit::ResultsFailed),
         QStringLiteral("results, yield: die Ergebnisdatenbank lässt sich nicht öffnen, lesen oder beschreiben, oder "
                        "sie hat den Lauf nicht, nach dem gefragt ist")},
        {QString::number(CliExit::AttemptsUsedUp),
         QStringLiteral("test --max-attempts: ein Prüfling hat den Plan schon so oft nicht bestanden; er wurde nicht "
                        "geprüft und ist auszusortieren")},
    } + sharedExitStatuses();
    return statuses;
}

int exitStatusFor(const VelunkaError &error)
{
    // The five kinds that break, and any kind not listed, end with LinkFailure.
    switch (error.kind()) {
    case ErrorKind::Usage:
        return CliExit::Usage;
    case ErrorKind::NotReachable:
        return CliExit::Unreachable;
    case ErrorKind::Storage:
        return CliExit::ResultsFailed;
    case ErrorKind::LineFailure:
    case ErrorKind::ReplyTooShort:
    case ErrorKind::ReplyTooLong:
    case ErrorKind::DataLoss:
    case ErrorKind::Internal:
        break;
    }
    return CliExit::LinkFailure;
}

QString failureText(const VelunkaError &error)
{
    const QString program = QString::fromLatin1(CliProgram);
    // A usage error is worded as a usage text that points to the help for all commands and
    // options. Every other error becomes one line with its summary.
    if (exitStatusFor(error) == CliExit::Usage)
        return usageErrorText(program, error.description(), QStringLiteral("alle Befehle und Optionen"));
    return QStringLiteral("%1: %2\n").arg(program, failureSummary(error));
}

void reportFailure(const VelunkaError &error)
{
    // The text is flushed at once so it is not held back behind later output.
    std::fputs(failureText(error).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString socketMessage(int socket, const QString &text)
{
    // Socket 0 is a run on its own and gets the text alone. Any other socket gets its name and a
    // colon in front.
    return socket == 0 ? text : PlanLines::socketName(socket) + QStringLiteral(": ") + text;
}

void printMessage(const QString &text)
{
    // Every message carries the program's name as a prefix and ends in a newline.
    std::fputs(QStringLiteral("%1: %2\n").arg(QLatin1String(CliProgram), text).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

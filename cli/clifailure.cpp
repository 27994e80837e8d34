#include "clifailure.h"

#include "cliarguments.h"

#include <cstdio>

const QList<ExitStatusMeaning> &cliExitStatuses()
{
    static const QList<ExitStatusMeaning> statuses{
        {QString::number(CliExit::Done), QStringLiteral("erledigt")},
        {QString::number(CliExit::ExpectationFailed), QStringLiteral("test: eine Erwartung des Prüfplans ist nicht erfüllt")},
        {QString::number(CliExit::Usage),
         QStringLiteral("falscher Aufruf (Befehl, Kanal, Datenbyte, Haltezeit, Schnittstelle) oder ein Fehler im Prüfplan")},
        {QString::number(CliExit::Unreachable),
         QStringLiteral("die Platine ist nicht erreichbar (die Schnittstelle lässt sich nicht öffnen)")},
        {QString::number(CliExit::LinkFailure), QStringLiteral("Fehler auf der Leitung oder eine zu kurze Antwort")},
        {QString::number(CliExit::interruptedBy(2)),
         QStringLiteral("durch SIGINT unterbrochen, %1 durch SIGTERM").arg(CliExit::interruptedBy(15))},
    };
    return statuses;
}

int exitStatusFor(const PanelError &error)
{
    switch (error.kind()) {
    case ErrorKind::Usage:
        return CliExit::Usage;
    case ErrorKind::NotReachable:
        return CliExit::Unreachable;
    case ErrorKind::LineFailure:
    case ErrorKind::ReplyTooShort:
    case ErrorKind::Internal:
        break;
    }
    return CliExit::LinkFailure;
}

QString failureText(const PanelError &error)
{
    const QString program = QString::fromLatin1(CliProgram);
    switch (error.kind()) {
    case ErrorKind::Usage:
        return usageErrorText(program, error.description(), QStringLiteral("alle Befehle und Optionen"));
    case ErrorKind::NotReachable:
        // The cause alone, as the panel's status area words it.
        return QStringLiteral("%1: Die Platine ist nicht erreichbar: %2\n").arg(program, error.description());
    case ErrorKind::LineFailure:
    case ErrorKind::ReplyTooShort:
    case ErrorKind::Internal:
        break;
    }
    return QStringLiteral("%1: Fehler %2: %3\n").arg(program).arg(error.number()).arg(error.description());
}

void reportFailure(const PanelError &error)
{
    std::fputs(failureText(error).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

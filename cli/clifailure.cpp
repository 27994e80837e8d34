#include "clifailure.h"

#include "cliarguments.h"
#include "linkerrors.h"
#include "pioexchange.h"

#include <cstdio>

int exitStatusFor(const PanelError &error)
{
    switch (error.number()) {
    case LinkErrorNumber::InvalidValue:
        return CliExit::Usage;
    case LinkErrorNumber::OpenFailed:
        return CliExit::Unreachable;
    default:
        return CliExit::LinkFailure;
    }
}

QString failureText(const PanelError &error)
{
    const QString program = QString::fromLatin1(CliProgram);
    switch (exitStatusFor(error)) {
    case CliExit::Usage:
        return QStringLiteral("%1: %2\nAufruf: %1 --help zeigt alle Befehle und Optionen.\n").arg(program, error.description());
    case CliExit::Unreachable:
        // The cause alone, as the panel's status area words it.
        return QStringLiteral("%1: Die Platine ist nicht erreichbar: %2\n").arg(program, error.description());
    default:
        return QStringLiteral("%1: Fehler %2: %3\n").arg(program).arg(error.number()).arg(error.description());
    }
}

void reportFailure(const PanelError &error)
{
    std::fputs(failureText(error).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void requireReplyBytes(const QByteArray &received, int needed)
{
    if (received.size() >= needed)
        return;
    throw PanelError(PanelErrorNumber::SubscriptOutOfRange,
                     QStringLiteral("Die Antwort der Platine ist zu kurz: %1 von %2 Bytes angekommen (%3).")
                         .arg(received.size())
                         .arg(needed)
                         .arg(received.isEmpty() ? QStringLiteral("keine") : hexBytes(received)));
}

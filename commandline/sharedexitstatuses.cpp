#include "commandline/sharedexitstatuses.h"

#include "common/exitstatus.h"

// The reader's refusal and the programs' usage status are one number: the simulated board, which
// reaches no more than the reader, ends with the same status as the others.
static_assert(RefusedLineExitStatus == ExitStatus::Usage);

const QList<ExitStatusMeaning> &sharedExitStatuses()
{
    // The signals by their POSIX numbers, which Windows lacks in part; the statuses are the same.
    using namespace PosixSignal;
    static const QList<ExitStatusMeaning> statuses{
        {QString::number(ExitStatus::OutputFailed),
         QStringLiteral("die Ausgabe ließ sich nicht schreiben (der Datenträger ist voll, die Standardausgabe ist "
                        "geschlossen oder die Pipe hat keinen Leser mehr)")},
        {QString::number(ExitStatus::interruptedBy(Hangup)),
         QStringLiteral("durch SIGHUP beendet (das Terminal wurde geschlossen); ein Signal, das schon beim Start "
                        "ignoriert wurde (nohup, ein Hintergrundauftrag), bleibt ignoriert")},
        {QString::number(ExitStatus::interruptedBy(Interrupt)), QStringLiteral("durch SIGINT unterbrochen (Strg+C)")},
        {QString::number(ExitStatus::interruptedBy(BrokenPipe)),
         QStringLiteral("kommt nicht vor: eine Pipe ohne Leser beendet das Programm nicht durch SIGPIPE, sie ist ein "
                        "Schreibfehler (%1)")
             .arg(ExitStatus::OutputFailed)},
        {QString::number(ExitStatus::interruptedBy(Terminate)), QStringLiteral("durch SIGTERM beendet")},
    };
    return statuses;
}

/*
 * Builds the shared errors of kinds Internal and Usage, and words any error as one line.
 */
#include "errors/velunkaerror.h"

VelunkaError internalError(const QString &what)
{
    return VelunkaError(ErrorKind::Internal, ErrorNumber::Internal, QStringLiteral("Interner Fehler: %1").arg(what));
}

QString failureSummary(const VelunkaError &error)
{
    // A port that did not open gets its cause alone, without a number.
    if (error.kind() == ErrorKind::NotReachable)
        return QStringLiteral("Die Platine ist nicht erreichbar: %1").arg(error.description());
    return QStringLiteral("Fehler %1: %2").arg(error.number()).arg(error.description());
}

VelunkaError usageError(const QString &text)
{
    return VelunkaError(ErrorKind::Usage, ErrorNumber::InvalidValue, text);
}

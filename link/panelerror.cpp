#include "panelerror.h"

PanelError subscriptOutOfRange(qsizetype index, qsizetype size)
{
    return PanelError(PanelErrorNumber::SubscriptOutOfRange,
                      QStringLiteral("Index außerhalb des gültigen Bereichs: Element %1 fehlt, "
                                     "die Antwort hat nur %2 Elemente")
                          .arg(index)
                          .arg(size));
}

/*
 * Trims the scan and refuses it if it is empty or contains any control or format character,
 * reporting that character's code.
 */
#include "station/scancheck.h"

ScanCheck checkScan(const QString &scanned)
{
    ScanCheck check;
    check.unit = scanned.trimmed();
    if (check.unit.isEmpty()) {
        check.refusal = QStringLiteral("Keine Seriennummer gescannt");
        return check;
    }
    // The check runs on the trimmed text. For example, an inner tab gives "U+0009", padded to four
    // uppercase hex digits.
    for (const QChar c : std::as_const(check.unit))
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            const QString code = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
            check.refusal = QStringLiteral("Seriennummer mit Steuerzeichen (U+%1) abgelehnt").arg(code);
            return check;
        }
    return check;
}

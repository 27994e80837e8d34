/*
 * Trims the given serial number and sets a German refusal for the first case that applies: empty,
 * holding a forbidden control or format character, or longer than 100 characters; the trimmed unit
 * is returned either way.
 */
#include "plans/serialnumber.h"

#include "plans/linetext.h"

SerialNumberCheck checkSerialNumber(const QString &given)
{
    SerialNumberCheck check;
    check.unit = given.trimmed();
    if (check.unit.isEmpty())
        check.refusal = QStringLiteral("Keine Seriennummer gescannt");
    else if (const std::optional<char32_t> forbidden = LineText::firstForbidden(check.unit))
        check.refusal = QStringLiteral("Seriennummer mit Steuerzeichen (%1) abgelehnt").arg(LineText::codePoint(*forbidden));
    else if (const qsizetype length = LineText::length(check.unit); length > SerialNumbers::MaxLength)
        check.refusal = QStringLiteral("Seriennummer mit %1 Zeichen abgelehnt (höchstens %2)")
                            .arg(length)
                            .arg(SerialNumbers::MaxLength);
    return check;
}

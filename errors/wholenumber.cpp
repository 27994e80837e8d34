/*
 * Reads an unsigned whole number digit by digit, in base 10 or after a 0x or 0b prefix that the
 * caller allows.
 */
#include "errors/wholenumber.h"

#include <algorithm>

namespace {

// The value of one digit in `base`, or -1: ASCII only, as every text here is written.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = 10 + (u - u'a');
    else if (u >= u'A' && u <= u'F')
        value = 10 + (u - u'A');
    // A letter in base 10, or a 2 in base 2, comes out as -1.
    return value < base ? value : -1;
}

} // namespace

std::optional<long long> parseWholeNumber(QStringView text, WholeNumberForms forms)
{
    int base = 10;
    QStringView digits = text;
    // A prefix needs a digit after it: "0x" alone stays base 10 and then fails on the x.
    if (digits.size() > 2 && digits.at(0) == u'0') {
        const QChar prefix = digits.at(1);
        if (forms.hex && (prefix == u'x' || prefix == u'X'))
            base = 16;
        else if (forms.binary && (prefix == u'b' || prefix == u'B'))
            base = 2;
        if (base != 10)
            digits = digits.mid(2);
    }
    // The caller may lower the limit but not raise it past 12 digits, so even "0xFFFFFFFFFFFF"
    // stays at 2^48-1, far inside long long.
    const qsizetype most = std::min(forms.mostDigits, WholeNumberForms::MostDigits);
    if (digits.isEmpty() || digits.size() > most)
        return std::nullopt;
    long long value = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

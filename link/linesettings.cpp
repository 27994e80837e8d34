/*
 * Splits a line-format text at its commas into baud rate, parity, data bits and stop bits, checks
 * each field and throws error 380, quoting the whole text, on anything else.
 */
#include "link/linesettings.h"

#include "errors/wholenumber.h"
#include "link/linkerrors.h"

#include <QStringList>

// Parsed by hand: a regular expression would load and compile a regex engine at every start-up
// for one fixed text.
namespace {

QString withoutLeadingBlanks(const QString &field)
{
    qsizetype blanks = 0;
    while (blanks < field.size() && field.at(blanks) == QLatin1Char(' '))
        ++blanks;
    return field.mid(blanks);
}

} // namespace

LineSettings parseLineSettings(const QString &text)
{
    // One refusal for every malformed form, built only when it is thrown.
    const auto malformed = [&text] {
        return LinkError::invalidLineSettings(
            text, QStringLiteral("erwartet wird Baudrate, Parität (N, E, O, M, S), "
                                 "Datenbits (5 bis 8), Stoppbits (1, 1.5, 2)"));
    };

    QStringList fields = text.split(QLatin1Char(','));
    // Exactly four fields: "57600, N, 8" or a fifth field is refused.
    if (fields.size() != 4)
        throw malformed();
    // Only blanks after a comma are dropped; the baud field keeps its own, so " 57600" fails as a
    // number, and trailing blanks such as "N " fail the size checks.
    for (qsizetype i = 1; i < fields.size(); ++i)
        fields[i] = withoutLeadingBlanks(fields[i]);
    const QString &baud = fields[0], &parity = fields[1], &dataBits = fields[2], &stopBits = fields[3];

    // At most seven digits, so the cast to int below can't overflow; the range itself is checked
    // last.
    const std::optional<long long> baudRate = parseWholeNumber(baud, {.mostDigits = 7});
    if (!baudRate || parity.size() != 1 || dataBits.size() != 1)
        throw malformed();

    LineSettings settings;
    switch (parity.at(0).unicode()) {
    case 'N': settings.parity = LineSettings::NoParity; break;
    case 'E': settings.parity = LineSettings::EvenParity; break;
    case 'O': settings.parity = LineSettings::OddParity; break;
    case 'M': settings.parity = LineSettings::MarkParity; break;
    case 'S': settings.parity = LineSettings::SpaceParity; break;
    default: throw malformed();
    }

    const char16_t bits = dataBits.at(0).unicode();
    if (bits < u'5' || bits > u'8')
        throw malformed();
    // The character '8' less '0' is 8, which is the enum's own value.
    settings.dataBits = static_cast<LineSettings::DataBits>(bits - u'0');

    // Stop bits are compared as whole texts, so "1.0" or "2 " is refused.
    if (stopBits == QLatin1String("1"))
        settings.stopBits = LineSettings::OneStop;
    else if (stopBits == QLatin1String("1.5"))
        settings.stopBits = LineSettings::OneAndHalfStop;
    else if (stopBits == QLatin1String("2"))
        settings.stopBits = LineSettings::TwoStop;
    else
        throw malformed();

    settings.baudRate = int(*baudRate);
    if (settings.baudRate < 50 || settings.baudRate > 4000000)
        throw LinkError::invalidLineSettings(
            text, QStringLiteral("die Baudrate muss zwischen 50 und 4000000 liegen"));
    return settings;
}

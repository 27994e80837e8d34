/*
 * Copies the text character by character, writing backslash, newline, carriage return and tab as
 * two-character escapes, and other control characters and line or paragraph separators as hex
 * codes.
 */
#include "link/escapedtext.h"

QString withControlCharactersEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The backslash is doubled so that a literal "\n" already in the text reads as \\n, not as
        // an escaped newline.
        case u'\\':
            escaped += QLatin1String("\\\\");
            continue;
        case u'\n':
            escaped += QLatin1String("\\n");
            continue;
        case u'\r':
            escaped += QLatin1String("\\r");
            continue;
        case u'\t':
            escaped += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        const bool lineBreaking = c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
        if (c.category() == QChar::Other_Control || lineBreaking) {
            const bool byte = c.unicode() < 0x100;
            escaped += (byte ? QLatin1String("\\x") : QLatin1String("\\u"))
                       + QString::number(c.unicode(), 16).toUpper().rightJustified(byte ? 2 : 4, u'0');
        } else {
            escaped += c;
        }
    }
    return escaped;
}

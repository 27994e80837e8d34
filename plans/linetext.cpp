/*
 * Applies the one-line text rule by walking the text as code points (UCS-4), so a surrogate pair
 * such as U+E0001 is tested and counted as one character.
 */
#include "plans/linetext.h"

#include <QChar>
#include <QList>
#include <QStringView>

namespace LineText {

std::optional<char32_t> firstForbidden(const QString &text)
{
    for (const char32_t character : QStringView(text).toUcs4()) {
        const QChar::Category category = QChar::category(character);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return character;
    }
    return std::nullopt;
}

QString codePoint(char32_t character)
{
    // Pads to at least four upper-case hex digits: 0xA gives "U+000A", and 0xE0001 keeps all five,
    // "U+E0001".
    return QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
}

qsizetype length(const QString &text)
{
    return QStringView(text).toUcs4().size();
}

} // namespace LineText

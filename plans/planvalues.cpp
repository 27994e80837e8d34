/*
 * Reads a test plan's values from their nodes, checking form and range and, where one doesn't fit,
 * having the plan document fail at the node's place with a German message naming the value. Whole
 * numbers all go through number(), which parses decimal, 0x or 0b and checks an inclusive range;
 * byte() and milliseconds() only build its message. name() and promptText() add the one-line check
 * to the text checks.
 */
#include "plans/planvalues.h"

#include "errors/wholenumber.h"
#include "plans/linetext.h"

#include <QStringList>

#include <algorithm>

QString planNumberForms()
{
    return QStringLiteral("dezimal, mit 0x hexadezimal oder mit 0b binär");
}

QString PlanValues::text(const PlanNode &node, const QString &what) const
{
    // Only an empty text is refused here; a text of blanks alone passes.
    if (!node.isScalar() || node.text.isEmpty())
        m_document.fail(node.place, QStringLiteral("%1 ist ein Text").arg(what));
    return node.text;
}

bool PlanValues::yesOrNo(const PlanNode &node, const QString &what) const
{
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("True"), QStringLiteral("TRUE")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("False"), QStringLiteral("FALSE")};
    // Only these three spellings of each count; yes, on, 1 and the like are refused.
    if (!node.isScalar() || !(yes.contains(node.text) || no.contains(node.text)))
        m_document.fail(node.place, QStringLiteral("%1 ist true oder false").arg(what));
    return yes.contains(node.text);
}

// A whole number from `low` to `high`: decimal, 0x hex or 0b binary.
long long PlanValues::number(const PlanNode &node, long long low, long long high, const QString &complaint) const
{
    const QString &written = node.text;
    const std::optional<long long> value = parseWholeNumber(written.trimmed(), {.hex = true, .binary = true});
    // Both bounds are inclusive: for a byte, "0x1F" reads as 31 and passes, while "256" or "-1"
    // fails.
    if (!value || *value < low || *value > high)
        m_document.fail(node.place, complaint.arg(node.isScalar() ? written : QStringLiteral("…")));
    return *value;
}

int PlanValues::milliseconds(const PlanNode &node, int high, const QString &what) const
{
    // The complaint leaves %1 for number() to fill: for "Wartezeit" and 600000 it reads ungültige
    // Wartezeit "%1" (erlaubt sind 0 bis 600000 ms).
    return int(number(node, 0, high,
                      QStringLiteral("ungültige ") + what + QStringLiteral(" \"%1\" (erlaubt sind 0 bis ")
                          + QString::number(high) + QStringLiteral(" ms)")));
}

std::uint8_t PlanValues::byte(const PlanNode &node, const QString &what) const
{
    return std::uint8_t(number(node, 0, 255,
                               QStringLiteral("ungültiger Wert \"%1\" für ") + what
                                   + QStringLiteral(" (erlaubt sind 0 bis 255, ") + planNumberForms() + u')'));
}

// A terminal and a window's line show the text as it is, so no control or format character (a
// line break, a tab, an escape sequence, a NUL, a right-to-left override) gets through.
void PlanValues::requireOneLine(const PlanNode &node, const QString &what) const
{
    if (const std::optional<char32_t> forbidden = LineText::firstForbidden(node.text))
        m_document.fail(node.place, QStringLiteral("%1 enthält das Steuerzeichen %2 (erlaubt ist eine Zeile ohne Steuerzeichen)")
                                        .arg(what, LineText::codePoint(*forbidden)));
}

QString PlanValues::name(const PlanNode &node, const QString &what) const
{
    const QString &written = text(node, what);
    requireOneLine(node, what);
    return written;
}

// A value left out ("prompt:" and nothing) is placed by the parser at whatever follows: its place
// is then its key's.
QString PlanValues::promptText(const PlanNode &node, const PlanPlace &key) const
{
    // A null node passes this check, so a left-out prompt is reported as empty rather than as the
    // wrong kind.
    if (!node.isScalar() && !node.isNull())
        m_document.fail(node.place, QStringLiteral("prompt ist ein Text (\"Prüfling einlegen\"), keine Liste und keine Zuordnung"));
    const QString &text = node.text;
    if (text.trimmed().isEmpty())
        m_document.fail(node.isNull() && node.place.pos > key.pos && node.place.line != key.line ? key : node.place,
                        QStringLiteral("prompt ist leer (erwartet ist ein Text für den Prüfer)"));
    requireOneLine(node, QStringLiteral("prompt"));
    if (const qsizetype length = LineText::length(text); length > PlanLimits::MaxPromptChars)
        m_document.fail(node.place, QStringLiteral("prompt ist zu lang: %1 Zeichen (erlaubt sind höchstens %2)")
                                        .arg(length)
                                        .arg(PlanLimits::MaxPromptChars));
    return text;
}

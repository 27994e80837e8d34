// Text from outside that a person reads on one line: a scanned serial number, a plan's or a
// step's name, a prompt. A control character (a line break, an escape sequence, a NUL) would break
// the line, forge another, or cut the text where a file or a server reads it; a format character (a
// right-to-left override, an invisible joiner) would show the text other than it is. Both are
// refused wherever such a text comes in, by this one rule. A length is counted in characters as a
// person counts them (code points), not in UTF-16 units.
#pragma once

#include <QString>

#include <optional>

namespace LineText {

// The first control or format character of `text`, if there is one.
std::optional<char32_t> firstForbidden(const QString &text);
// "U+000A", "U+202E", "U+E0001".
QString codePoint(char32_t character);
// How many characters `text` has.
qsizetype length(const QString &text);

} // namespace LineText

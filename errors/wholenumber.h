// The one reader of whole numbers as people write them for the programs: on a command line, in a
// test plan, in a line format, in a network address. Digits only: no sign, no blanks, no group
// separators and no digits of other scripts, so that "+5", " 5", "5ms" and "٥" are refused alike;
// a base's prefix (0x, 0b) only where the caller takes it. The caller keeps its own limits and its
// own words for a refusal. It sits at the bottom of the layers so that every program reaches it,
// the simulated board too.
#pragma once

#include <QStringView>

#include <optional>

struct WholeNumberForms
{
    // More digits than a range here could need, and few enough that no value overflows.
    static constexpr qsizetype MostDigits = 12;

    bool hex = false;    // 0x1F or 0X1f
    bool binary = false; // 0b101 or 0B101
    qsizetype mostDigits = MostDigits; // not counting the prefix
};

// The value of `text`; nothing for anything that is not such a number.
std::optional<long long> parseWholeNumber(QStringView text, WholeNumberForms forms = {});

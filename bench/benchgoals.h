// The one table of goals: each figure of a run beside its yardstick, with the rule and the limit
// it is judged by; the report and the README's table are both written from it.
#pragma once

#include <QString>

#include <optional>
#include <vector>

struct Figures;

// A question to the results database is judged against the program's start alone
// (`velunka-cli --version`) plus this many times the database tool's own time for the same
// statements: room for reading the rows and writing them out.
inline constexpr double QueryToolTimeFactor = 1.2;

enum class Rule
{
    None,                 // shown for its own sake
    AtMost,               // value ≤ limit
    RatioAtMost,          // value / yardstick ≤ limit
    AboveYardstickAtMost, // value − yardstick ≤ limit
    Zero,                 // value == 0
};

struct Goal
{
    QString figure;
    double value;
    double yardstick; // NAN: none
    Rule rule;
    double limit;
    // How the numbers read: unit and decimals, what the yardstick is, whether it was measured at all.
    QString unit;
    int decimals;
    QString yardstickName;
    bool measured;

    // Nothing for a figure shown for its own sake; false for one not measured.
    std::optional<bool> met() const;
    QString valueText() const;
    QString yardstickText() const;
    QString limitText() const;
    QString metText() const;
};

std::vector<Goal> judge(const Figures &figures);
// The Markdown table of the goals, for the report and the README alike.
QString goalTable(const std::vector<Goal> &goals);

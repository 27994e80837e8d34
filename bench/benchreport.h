// What the bench writes: bench/RESULTS.md, the method and every figure of a run, its table of
// goals first; and the same table between the README's two markers. The words are the program's
// own and tell only what it measured; what was done about the goals is kept by hand in WORK.md.
#pragma once

#include "bench/benchenvironment.h"

#include <QString>

#include <vector>

struct Figures;
struct Goal;

struct RunFacts
{
    Machine machine;
    QString date;    // ISO 8601, UTC
    QString command; // how the bench was run, as Markdown
};

QString report(const Figures &figures, const std::vector<Goal> &goals, const RunFacts &facts);
// The table of goals with a line of where and when it was measured, for the README.
QString readmeTable(const Figures &figures, const std::vector<Goal> &goals, const RunFacts &facts);

// Replaces what stands between the README's two markers; false if they are not there.
bool writeReadmeTable(const QString &path, const QString &table);
bool writeText(const QString &path, const QString &text);

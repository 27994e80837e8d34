// The columns of the results database's runs and steps, once: each one's name, the kind of value
// it holds, and where a recorded run or step keeps that value, in the order of a row's values
// (results/recordedrows.h). The first version's tables are made from them
// (results/resultsschema.cpp), and every statement that writes or reads whole rows lists them
// from here. A column added in a later version comes with a migration of its own that adds it,
// and the first version's tables must then be made without it.
#pragma once

#include "results/recordedrun.h"
#include "results/resultsschema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <span>
#include <variant>

enum class ColumnKind { Text, Integer, Time, Milliseconds };

// Where a recorded run or step keeps a column's value; nothing for a step's run_id, which is the
// run's id and not the step's own.
template <typename Recorded>
using RecordedField = std::variant<std::monostate, QString Recorded::*, int Recorded::*, qint64 Recorded::*, QVariant Recorded::*>;

template <typename Recorded>
struct RecordedColumn
{
    const char *name;
    ColumnKind kind;
    RecordedField<Recorded> field;

    // Only a value kept as a QVariant may be NULL (a run's first failed step and its name); an
    // empty text is "", never NULL.
    bool nullable() const { return std::holds_alternative<QVariant Recorded::*>(field); }
};

namespace RecordedColumns {
std::span<const RecordedColumn<RecordedRun>> ofRuns();
std::span<const RecordedColumn<RecordedStep>> ofSteps();

// Their names, in order.
const QStringList &runs();
const QStringList &steps();
// Their types on PostgreSQL, in the same order, for a whole column of values at once.
const QStringList &runTypes();
const QStringList &stepTypes();

// The type a column of `kind` has in the tables of `dialect`: SQLite keeps a time as ISO 8601
// text, PostgreSQL as a timestamptz.
QString sqlType(ColumnKind kind, ResultsDialect dialect);
}

/*
 * Turns a recorded run or step into a list of values in its columns' order, and such a list back
 * into a run or step, by walking the column table RecordedColumns gives. Each column's field is a
 * variant: a member pointer of the struct, or std::monostate for the run's id, which is not a
 * member. valuesOf and fromValues do the two directions. The four public functions only pick the
 * column list and, for steps, pass the run's id. Text fields go out as "" rather than NULL, while
 * QVariant fields keep a NULL, typed by the column's kind.
 */
#include "results/recordedrows.h"

#include "results/recordedcolumns.h"

#include <type_traits>

namespace {

// Depends on the template parameter, so the static_assert in fromValues fires only when a field
// type with no branch is actually instantiated.
template <typename T>
inline constexpr bool always_false = false;

// Qt's drivers bind a null QString as NULL: every text column is NOT NULL, an empty text is "".
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// A NULL of the column's kind, or the value as that kind.
QVariant nullable(const QVariant &value, ColumnKind kind)
{
    // A NULL stays NULL but typed int or QString, so the driver binds a NULL of the column's type;
    // a value of any other kind comes back as text, e.g. a stored 7 becomes "7".
    if (kind == ColumnKind::Integer)
        return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toInt());
    return value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toString());
}

// `runId` stands in for the column that is the run's id.
template <typename Recorded>
QVariantList valuesOf(const Recorded &recorded, std::span<const RecordedColumn<Recorded>> columns, const QString &runId = {})
{
    QVariantList values;
    for (const RecordedColumn<Recorded> &column : columns)
        values << std::visit(
            [&](auto field) -> QVariant {
                using Field = decltype(field);
                // The monostate column is the run's id; for runs runId defaults to a null string,
                // which text() turns into "".
                if constexpr (std::is_same_v<Field, std::monostate>)
                    return text(runId);
                else if constexpr (std::is_same_v<Field, QString Recorded::*>)
                    return text(recorded.*field);
                else
                    return QVariant(recorded.*field);
            },
            column.field);
    return values;
}

template <typename Recorded>
Recorded fromValues(const QVariantList &values, std::span<const RecordedColumn<Recorded>> columns)
{
    Recorded recorded;
    for (qsizetype k = 0; k < qsizetype(columns.size()); ++k) {
        const RecordedColumn<Recorded> &column = columns[std::size_t(k)];
        // QVariantList::value gives an invalid QVariant for an index past the end, so a short list
        // leaves the missing fields 0, "" or a typed NULL instead of reading out of range.
        const QVariant value = values.value(k);
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                // The run's id column is skipped: a step read back carries no run id.
                if constexpr (std::is_same_v<Field, std::monostate>)
                    return;
                else if constexpr (std::is_same_v<Field, QString Recorded::*>)
                    recorded.*field = value.toString();
                else if constexpr (std::is_same_v<Field, int Recorded::*>)
                    recorded.*field = value.toInt();
                else if constexpr (std::is_same_v<Field, qint64 Recorded::*>)
                    recorded.*field = value.toLongLong();
                else if constexpr (std::is_same_v<Field, QVariant Recorded::*>)
                    recorded.*field = nullable(value, column.kind);
                else
                    static_assert(always_false<Field>);
            },
            column.field);
    }
    return recorded;
}

} // namespace

QVariantList runValues(const RecordedRun &run)
{
    return valuesOf(run, RecordedColumns::ofRuns());
}

QVariantList stepValues(const QString &runId, const RecordedStep &step)
{
    return valuesOf(step, RecordedColumns::ofSteps(), runId);
}

RecordedRun runFromValues(const QVariantList &values)
{
    return fromValues(values, RecordedColumns::ofRuns());
}

RecordedStep stepFromValues(const QVariantList &values)
{
    return fromValues(values, RecordedColumns::ofSteps());
}

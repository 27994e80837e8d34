// The runs in the results database as a person or a script asks for them: a list, newest first,
// through a filter, and one run with its steps; each as the run was recorded, from either dialect
// alike.
#pragma once

#include "results/recordedrun.h"
#include "results/resultsschema.h"
#include "results/runfilter.h"

#include <QList>
#include <QString>
#include <optional>

class QSqlDatabase;

struct RunList
{
    QList<RecordedRun> runs; // without their steps
    bool more = false;       // the limit left out older runs
};

namespace RunQueries {
// The runs through the filter, newest first (by start; runs of the same moment by id, the larger
// first). Raises the database's error.
RunList runs(QSqlDatabase &database, ResultsDialect dialect, const RunFilter &filter);
// The run of this id with its steps by number; nothing if there is none. Raises the database's
// error.
std::optional<RecordedRun> run(QSqlDatabase &database, ResultsDialect dialect, const QString &id);
}

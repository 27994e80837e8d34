/*
 * Gives the default results location: an SQLite file at velunka/results.sqlite under the user's
 * writable generic data folder.
 */
#include "results/stationresultsfile.h"

#include <QStandardPaths>

ResultsLocation stationResultsLocation()
{
    ResultsLocation station;
    station.kind = ResultsLocation::Kind::Sqlite;
    station.sqlitePath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velunka/results.sqlite");
    return station;
}

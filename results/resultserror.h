// The results database's failures as the panel's one error type: the database's own words, with
// what was being done when it failed.
#pragma once

#include "errors/velunkaerror.h"

class QSqlError;

namespace ResultsErrorNumber {
// The database could not be opened (a file that can't be made, a server not reached, refused).
inline constexpr std::int32_t NotOpened = 8101;
// A statement failed on an open database.
inline constexpr std::int32_t StatementFailed = 8102;
// The database was made by a newer program.
inline constexpr std::int32_t NewerSchema = 8103;
// No run of the id asked for.
inline constexpr std::int32_t UnknownRun = 8104;
// A statement failed on a value the server can't take (a data exception or an integrity
// violation: SQLSTATE classes 22 and 23); the connection is as it was.
inline constexpr std::int32_t ValueRefused = 8105;
}

// "<doing>: <the database's text>", with the kind Storage. A statement that failed on a value
// (SQLSTATE 22…, 23…) is raised as ValueRefused whatever `number` says.
VelunkaError resultsError(std::int32_t number, const QString &doing, const QSqlError &error);
VelunkaError resultsError(std::int32_t number, const QString &description);

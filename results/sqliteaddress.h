// An SQLite file as the address of the results database: "sqlite:FILE", read to the file's
// absolute path, and written out again.
#pragma once

#include "results/resultslocation.h"

// "sqlite:FILE" whole; a missing name is a usage error.
ResultsLocation readSqliteAddress(const QString &text);

// "sqlite:/absolute/path".
QString sqliteAddressText(const QString &path);

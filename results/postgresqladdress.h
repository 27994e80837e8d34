// A PostgreSQL server as the address of the results database, "postgresql://…" or "postgres://…"
// (libpq's URI form), read by libpq itself, as Qt's PostgreSQL driver hands it on. Velunka adds
// its own rules: no password in the address, however libpq would find it; one server; and no value
// libpq would refuse as it connects, so that a bad address ends before the first byte of a run.
// A program built without libpq (the Windows programs) refuses every PostgreSQL address.
#pragma once

#include "results/resultslocation.h"

// The address whole; raises a usage error that never shows a password.
ResultsLocation readPostgresqlAddress(const QString &text);

// A text in no form the results database takes, which libpq would read as its keyword form
// ("host=… password=…"): raises the refusal of a password where libpq finds one in it.
void refusePasswordInKeywordForm(const QString &text);

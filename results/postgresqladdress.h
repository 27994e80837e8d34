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

// The server an address reaches, whatever else it says: "user@host:port/database", with what the
// address leaves out filled in as libpq fills it (PGHOST, PGPORT, PGUSER, PGDATABASE, or libpq's
// own defaults), a host's name in lower case. Two addresses that differ only in their other
// parameters (connect_timeout, sslmode, …) or in how they are written name one server.
QString postgresqlServer(const ResultsLocation &location);

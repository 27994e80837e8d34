// A PostgreSQL address written out again from what libpq read of it: the form messages and the log
// show, and the name under which the queue of runs to forward keeps the server. It holds only what
// was read (a password never is), percent-encoded where the URI form needs it, so that it reads
// back as the same server and the same name.
#pragma once

#include "results/resultslocation.h"

// "postgresql://user@host:5432/db?sslmode=require"; a socket's folder as "?host=/run/postgresql".
QString postgresqlAddressText(const ResultsLocation &location);

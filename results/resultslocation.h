// Where a station's results go: its own SQLite file, a line's PostgreSQL server (reached through
// the station's own file, which keeps each run until the server has it), or nowhere; and which of
// them an address names. A password never travels in the address: libpq takes it from ~/.pgpass,
// PGPASSFILE or PGPASSWORD by itself, and the address may be shown and logged whole.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

struct ResultsLocation
{
    enum class Kind { None, Sqlite, Postgresql };
    Kind kind = Kind::None;
    QString sqlitePath; // Sqlite

    // Postgresql, as libpq reads the address; empty (port 0): libpq's default.
    QString user;
    QString host; // a name, an address, or a socket's folder (starting with "/")
    int port = 0;
    QString database;
    // Every other parameter of the address, in its order, for libpq ("sslmode", "require").
    QList<QPair<QString, QString>> parameters;

    // The address as shown and as the queue of runs to forward names the server:
    // "postgresql://user@host:5432/db?sslmode=require", "sqlite:/path", "none". It never holds a
    // password, and reads back as the same location.
    QString serverText() const;
    // Which database this is, however the address is written: two locations with the same
    // identity keep their runs in one place (postgresqladdress.h for a server; a file's absolute
    // path; "none").
    QString identity() const;
    // The options for Qt's PostgreSQL driver beyond host, port, user and database:
    // "connect_timeout=5;sslmode='require'" (postgresqloptions.h).
    QString connectOptions() const;
};

// "sqlite:PATH", "postgresql://…" or "postgres://…" (libpq's URI form), or "none". Raises a usage
// error naming the allowed forms, or why a password does not belong in the address; the error
// never shows a password.
ResultsLocation parseResultsLocation(const QString &text);

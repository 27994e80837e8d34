// The write-ahead log of a results database's SQLite file, kept as it is when a connection closes.
// SQLite's last connection to a file otherwise copies the log into the file and removes it as it
// closes (two fdatasync calls), and the next writer makes the log anew (two more: the log's first
// write and its folder's entry): most of what keeping a run cost velunka-cli test. Kept, a run's
// commit only writes the log (synchronous = NORMAL: safe from a crash of the program, not from a
// power loss). The log is copied into the file by a writer that has the time (velunka-cli test
// while its plan runs), or else by SQLite in the commit that grows it beyond 1000 pages. It is
// cut back to what it holds whenever it starts anew, so that its size tells how long it is, and
// every opening of the file, which reads the whole log, stays short.
//
// Qt's driver has no such setting: it is SQLite's own sqlite3_db_config on the driver's connection
// handle, called through SQLite's library as the driver loaded it. A driver with SQLite built in
// (the Windows programs') brings no such library into the process, and its connections close as
// SQLite's do by default.
#pragma once

#include <QString>

class QSqlDatabase;

namespace SqliteLog {
// Pages of 4 KiB in the log beyond which a writer with time copies it into the file: about ten
// runs of a short plan.
inline constexpr qint64 LongLogPages = 100;

// For the open SQLite connection `database`; false where the log is not kept on close.
bool keepOnClose(QSqlDatabase &database);
// The log of the file at `path` copied into the file now if it holds more than LongLogPages
// (a passive checkpoint: it waits for no other process, and copies what it can).
void copyIfLong(QSqlDatabase &database, const QString &path);
}

// Qt's SQL driver for a results database, loaded from its own plug-in file. QSqlDatabase's own
// lookup reads the metadata of every driver plug-in in every plug-in folder before it loads the
// one asked for (on Debian the PostgreSQL driver's file for each SQLite connection, and more where
// more drivers are installed); the results database knows which file it needs.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace SqlDriverLoader {
// A connection named `connectionName` through the driver `driverName` ("QSQLITE", "QPSQL"): its
// plug-in file taken from the first plug-in folder that has it, as Qt would find it; where none
// has it by its usual name, or it is no such driver, through Qt's own lookup.
QSqlDatabase addConnection(const QString &driverName, const QString &connectionName);
// The driver's plug-in and the libraries it needs loaded ahead, without a connection (they stay
// loaded, as Qt's plug-ins do).
void load(const QString &driverName);
}

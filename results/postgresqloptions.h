// What Qt's PostgreSQL driver hands libpq beyond host, port, user and database: the address's
// other parameters, quoted as libpq reads them, and a short connect time-out where the address
// gives none, so that a server out of reach never holds up a run for long.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace PostgresqlOptions {

// Seconds libpq waits for a server where the address sets no connect_timeout.
inline constexpr int DefaultConnectTimeoutS = 5;

// "connect_timeout=5;sslmode='require'", for QSqlDatabase::setConnectOptions.
QString connectOptions(const QList<QPair<QString, QString>> &parameters);

// Raises a usage error for a value the driver can't hand on as it is.
void checkPassable(const QString &key, const QString &value);

} // namespace PostgresqlOptions

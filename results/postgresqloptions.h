// What Qt's PostgreSQL driver hands libpq beyond host, port, user and database: the address's
// other parameters, quoted as libpq reads them, and a short connect time-out where the address
// gives none, so that a server out of reach never holds up a run for long.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <utility>

namespace PostgresqlOptions {

// Seconds libpq waits for a server where the address sets no connect_timeout.
inline constexpr int DefaultConnectTimeoutS = 5;
// Where the address sets none of them: the system asks an idle connection after 5 s whether the
// server is still there, every 2 s, and gives up after 3 unanswered questions; data sent and not
// acknowledged for 15 s ends the connection. A network path that stalls while a statement waits
// for its answer ends the wait instead of holding it for hours.
inline constexpr std::pair<const char *, int> DefaultNetworkBounds[] = {
    {"keepalives_idle", 5}, {"keepalives_interval", 2}, {"keepalives_count", 3}, {"tcp_user_timeout", 15000}};

// "connect_timeout=5;keepalives_idle=5;…;sslmode='require'", for QSqlDatabase::setConnectOptions.
QString connectOptions(const QList<QPair<QString, QString>> &parameters);

// Raises a usage error for a value the driver can't hand on as it is.
void checkPassable(const QString &key, const QString &value);

} // namespace PostgresqlOptions

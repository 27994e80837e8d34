// The values libpq takes for its connection parameters, checked while an address is read: libpq
// reads an address whatever its values, and checks many of them only as it connects, some after
// the first bytes have gone to the server.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace LibpqValues {

// Raises a usage error naming the parameter, its value and what libpq takes there, for the first
// value libpq would refuse; also for a lowest TLS version above the highest.
void check(const QList<QPair<QString, QString>> &parameters);

} // namespace LibpqValues

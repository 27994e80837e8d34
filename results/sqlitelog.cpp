#include "results/sqlitelog.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace {

// sqlite3_db_config(sqlite3 *, int op, ...) and its SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE (sqlite3.h,
// since SQLite 3.16), which takes an int (1: on) and a pointer for the setting it leaves.
using DbConfig = int (*)(void *, int, ...);
constexpr int NoCheckpointOnClose = 1006;
constexpr int SqliteOk = 0;

// Sets it through the library the driver loaded, only if it did: never through a second SQLite
// beside the driver's own.
bool setThroughLoadedLibrary(void *connection)
{
#if defined(Q_OS_LINUX)
    void *library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    const auto dbConfig = reinterpret_cast<DbConfig>(dlsym(library, "sqlite3_db_config"));
    int set = 0;
    const bool done = dbConfig && dbConfig(connection, NoCheckpointOnClose, 1, &set) == SqliteOk && set == 1;
    dlclose(library);
    return done;
#else
    Q_UNUSED(connection);
    return false;
#endif
}

} // namespace

namespace SqliteLog {

bool keepOnClose(QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    void *connection = *static_cast<void *const *>(handle.constData());
    if (!connection || !setThroughLoadedLibrary(connection))
        return false;
    QSqlQuery(database).exec(QStringLiteral("PRAGMA journal_size_limit = 0"));
    return true;
}

void copyIfLong(QSqlDatabase &database, const QString &path)
{
    // A frame of the log is a page and its 24 bytes of header.
    constexpr qint64 FrameBytes = 4096 + 24;
    if (QFileInfo(path + QLatin1String("-wal")).size() > LongLogPages * FrameBytes)
        QSqlQuery(database).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

} // namespace SqliteLog

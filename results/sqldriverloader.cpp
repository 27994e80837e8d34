#include "results/sqldriverloader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QThread>

namespace {

// The drivers the results database uses, by the names of their plug-in files without the
// platform's prefix and suffix.
struct DriverFile
{
    const char *driver;
    const char *file;
};
constexpr DriverFile DriverFiles[] = {
    {"QSQLITE", "qsqlite"},
    {"QPSQL", "qsqlpsql"},
};

QString pluginFileName(const char *file)
{
#if defined(Q_OS_WIN)
    return QLatin1String(file) + QLatin1String(".dll");
#elif defined(Q_OS_DARWIN)
    return QLatin1String("lib") + QLatin1String(file) + QLatin1String(".dylib");
#else
    return QLatin1String("lib") + QLatin1String(file) + QLatin1String(".so");
#endif
}

QSqlDriverPlugin *pluginOf(const QString &driverName)
{
    for (const DriverFile &known : DriverFiles) {
        if (driverName != QLatin1String(known.driver))
            continue;
        // The folders in Qt's own order: QT_PLUGIN_PATH's, the program's, Qt's installed one.
        for (const QString &folder : QCoreApplication::libraryPaths()) {
            const QString path = folder + QLatin1String("/sqldrivers/") + pluginFileName(known.file);
            if (!QFileInfo::exists(path))
                continue;
            QObject *instance = QPluginLoader(path).instance();
            // Loaded first on a thread of the program's own, the plug-in's object lives on in the
            // main thread, as Qt's own lookup leaves it, not in a thread that ends.
            if (instance && instance->thread() == QThread::currentThread() && QCoreApplication::instance())
                instance->moveToThread(QCoreApplication::instance()->thread());
            return qobject_cast<QSqlDriverPlugin *>(instance);
        }
    }
    return nullptr;
}

} // namespace

namespace SqlDriverLoader {

QSqlDatabase addConnection(const QString &driverName, const QString &connectionName)
{
    if (QSqlDriverPlugin *plugin = pluginOf(driverName))
        if (QSqlDriver *driver = plugin->create(driverName))
            return QSqlDatabase::addDatabase(driver, connectionName);
    return QSqlDatabase::addDatabase(driverName, connectionName);
}

void load(const QString &driverName)
{
    pluginOf(driverName);
}

} // namespace SqlDriverLoader

// The rows of a results database's SQLite file as the tests read them: each row's values joined
// with "|", as sqlite3 and psql -At show them, through a connection of the test's own.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

// The rows of `query`, or one row "(failed: …)".
inline QStringList sqliteRows(const QString &path, const QString &query)
{
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery select(database);
        if (!database.open() || !select.exec(query)) {
            rows << QStringLiteral("(failed: %1)").arg(database.isOpen() ? select.lastError().text() : database.lastError().text());
        } else {
            while (select.next()) {
                QStringList values;
                for (int k = 0; k < select.record().count(); ++k)
                    values << select.value(k).toString();
                rows << values.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

inline QString sqliteValue(const QString &path, const QString &query)
{
    return sqliteRows(path, query).value(0, QStringLiteral("(no row)"));
}

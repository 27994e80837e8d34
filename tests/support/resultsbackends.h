// The results database of a test twice over: a real SQLite file and a PostgreSQL 15 server of the
// test's own, so that every question is asked of both and must get the same answer; each case
// stores its own runs into a cleared database. The server runs in UTC, as a line's server may;
// the test itself runs in a zone with an offset and summer time, as a station's day is local.
#pragma once

#include "results/resultsdatabase.h"
#include "results/resultslocation.h"
#include "tests/support/postgresserver.h"
#include "tests/support/storedruns.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

class ResultsBackends
{
public:
    // Starts the server and makes `databaseName` on it; false, and why, when it can't.
    bool start(const QString &databaseName, QString *failure)
    {
        // The server's own zone is UTC (initdb takes the zone it is started in).
        qputenv("TZ", "UTC");
        m_server = std::make_unique<PostgresServer>();
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        if (!m_server->ok() || !m_folder.isValid()) {
            *failure = m_server->ok() ? QStringLiteral("no temporary folder") : m_server->failure();
            return false;
        }
        m_backends << Backend{QStringLiteral("sqlite"),
                              std::make_shared<ResultsDatabase>(
                                  parseResultsLocation(QStringLiteral("sqlite:") + m_folder.filePath(QStringLiteral("results.sqlite"))))};
        if (!m_server->createDatabase(databaseName)) {
            *failure = m_server->failure();
            return false;
        }
        m_backends << Backend{QStringLiteral("postgresql"),
                              std::make_shared<ResultsDatabase>(parseResultsLocation(m_server->socketUrl(databaseName)))};
        return true;
    }

    void stop()
    {
        m_backends.clear();
        m_server.reset();
    }

    ResultsDatabase &at(int backend) const { return *m_backends.at(backend).database; }
    int count() const { return int(m_backends.size()); }

    // A data row for each backend, named "<backend>: <case>", its first column the backend's index.
    template<typename AddRow>
    void forEach(const char *caseName, AddRow addRow) const
    {
        for (qsizetype k = 0; k < m_backends.size(); ++k)
            addRow(QTest::newRow(qPrintable(m_backends.at(k).name + QStringLiteral(": ") + QLatin1String(caseName))) << int(k));
    }

    // The runs, and only they, in the backend's database.
    bool storeAfresh(int backend, const QList<StoredRun> &runs) const
    {
        QSqlDatabase &database = at(backend).sql();
        if (!clearRuns(database))
            return false;
        for (const StoredRun &run : runs)
            if (!storeRun(database, run))
                return false;
        return true;
    }

private:
    struct Backend
    {
        QString name;
        std::shared_ptr<ResultsDatabase> database;
    };

    QTemporaryDir m_folder;
    std::unique_ptr<PostgresServer> m_server;
    QList<Backend> m_backends;
};

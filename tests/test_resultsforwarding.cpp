// Runs forwarded from a station's SQLite file to a line's PostgreSQL server, with a real server
// started by the test and the real velunka-cli: a run arrives with its steps; a server stopped in
// the middle of a series, killed during a big forward, refusing a password or not having the
// database leaves every run in the station's file, and each arrives once when it is back; texts of
// every kind arriving as written; sixteen processes forwarding at once; a role that may only
// insert and select.
#include "errors/velunkaerror.h"
#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/resultsstore.h"
#include "results/resultstransaction.h"
#include "tests/support/planfixtures.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/boardfixture.h"
#include "tests/support/planfile.h"
#include "tests/support/postgresserver.h"
#include "tests/support/programrun.h"
#include "tests/support/resultsfile.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QSqlError>
#include <QSqlDatabase>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

const QString KeptLocally = QStringLiteral("velunka-cli: Ergebnis lokal gespeichert; Server nicht erreichbar: ");

// A station: its data folder (with its own results file) and a plan.
struct Station
{
    QTemporaryDir folder;
    ProgramRun cli = Cli;
    QString plan;

    Station()
    {
        cli.environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
        cli.environment.remove(QStringLiteral("VELUNKA_RESULTS"));
        for (const QString &name : cli.environment.keys())
            if (name.startsWith(QLatin1String("PG")))
                cli.environment.remove(name);
        plan = writeFile(folder, QStringLiteral("plan.yaml"), Plans::Short);
    }
    QString file() const { return folder.filePath(QStringLiteral("data/velunka/results.sqlite")); }
    QString missingPort() const { return folder.filePath(QStringLiteral("ttyMissing")); }

    // `count` runs of `steps` steps each waiting in the station's file for `server`, written as
    // the program writes them; with `texts`, run k's unit, first failed step's name and its
    // steps' names and messages are texts[k % size], and every other run failed at its step 1.
    bool queueRuns(int count, int steps, const QString &server, QString *error, const QStringList &texts = {})
    {
        try {
            ResultsLocation location;
            location.kind = ResultsLocation::Kind::Sqlite;
            location.sqlitePath = file();
            ResultsDatabase database(location);
            ResultsTransaction transaction(database.sql(), database.dialect(), QStringLiteral("queue"));
            QList<RecordedRun> runs;
            for (int k = 0; k < count; ++k) {
                RecordedRun run;
                run.id = QStringLiteral("lauf-%1").arg(k, 6, 10, QLatin1Char('0'));
                run.planName = QStringLiteral("Endprüfung");
                run.planHash = QString(64, u'a');
                run.unit = QStringLiteral("SN-%1").arg(k);
                run.station = QStringLiteral("Platz 1");
                run.port = QStringLiteral("3 (/dev/ttyS2)");
                run.startedAt = QStringLiteral("2026-12-14T08:%1:%2.000Z").arg(k / 60 % 60, 2, 10, QLatin1Char('0')).arg(k % 60, 2, 10, QLatin1Char('0'));
                run.endedAt = run.startedAt;
                run.verdict = QStringLiteral("passed");
                run.firstFailedStep = QVariant(QMetaType::fromType<int>());
                run.firstFailedName = QVariant(QMetaType::fromType<QString>());
                run.programVersion = QStringLiteral("velunka-cli 1.0");
                for (int s = 1; s <= steps; ++s)
                    run.steps << RecordedStep{s, QStringLiteral("Schritt %1").arg(s), QStringLiteral("expect"), QStringLiteral("passed"),
                                              QStringLiteral("B=0x21"), QStringLiteral("B=0x21 C=0x00 D=0x00"), QString(), QString(), 1, 100};
                if (!texts.isEmpty()) {
                    const QString text = texts.at(k % texts.size());
                    run.unit = text;
                    for (RecordedStep &step : run.steps) {
                        step.name = text;
                        step.message = text;
                    }
                    if (k % 2 == 1 && !run.steps.isEmpty()) {
                        run.verdict = QStringLiteral("failed");
                        run.firstFailedStep = 1;
                        run.firstFailedName = text;
                        run.steps.first().outcome = QStringLiteral("failed");
                    }
                }
                runs << run;
            }
            ResultsStore::insertRuns(database.sql(), database.dialect(), runs);
            QSqlQuery queue(database.sql());
            queue.prepare(QStringLiteral("INSERT INTO forward_queue (run_id, server) SELECT id, ? FROM runs"));
            queue.addBindValue(server);
            if (!queue.exec()) {
                *error = queue.lastError().text();
                return false;
            }
            transaction.commit();
        } catch (const VelunkaError &failure) {
            *error = failure.description();
            return false;
        }
        return true;
    }
    QString waiting() const { return sqliteValue(file(), QStringLiteral("SELECT count(*) FROM forward_queue")); }
};

QString uniqueName(const char *prefix)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->bounded(1000000000));
}
} // namespace

class ResultsForwardingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresServer> m_server;

    PostgresServer &server() { return *m_server; }
    QString fresh()
    {
        const QString name = uniqueName("linie");
        return server().createDatabase(name) ? name : QStringLiteral("(not made: %1)").arg(server().failure());
    }
    QString count(const QString &table, const QString &database)
    {
        return server().value(QStringLiteral("SELECT count(*) FROM %1").arg(table), database);
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PostgresServer>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    }
    void cleanupTestCase() { m_server.reset(); }
    // A test that stopped the server leaves it running for the next.
    void cleanup()
    {
        QVERIFY2(server().value("SELECT 1", "postgres") == QLatin1String("1") || server().start(), qPrintable(server().failure()));
    }

    // A run on the board arrives with its steps and circumstances, on a server that had no
    // tables; the station's file keeps its own copy and nothing waits.
    void aRunArrivesWithItsSteps()
    {
        Station station;
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString database = fresh();
        // What SQL, an array of PostgreSQL or a CSV line would take for their own.
        const QString unit = QStringLiteral("x'); DROP TABLE runs;-- \"a\\b\" {c,d} NULL");
        const Finished finished = station.cli.run({"test", station.plan, "--port", fixture.linkPath(), "--unit", unit,
                                                   "--station", "Linie 2, Platz 4", "--results", server().socketUrl(database)});
        QCOMPARE(finished.err, QString());
        QCOMPARE(finished.exitStatus, 0);
        const QString run = QStringLiteral("SELECT id, plan_name, unit, station, socket, port, verdict, duration_ms, "
                                           "coalesce(first_failed_step, -1), coalesce(first_failed_name, '(null)') FROM runs");
        QString onServer;
        QVERIFY2(server().sql(run, database, &onServer), qPrintable(server().failure()));
        QCOMPARE(QStringList{onServer.trimmed()}, sqliteRows(station.file(), run));
        QVERIFY2(onServer.contains(QStringLiteral("|Kurz|%1|Linie 2, Platz 4|1|%2|passed|").arg(unit, fixture.linkPath()))
                     && onServer.trimmed().endsWith(QLatin1String("|-1|(null)")),
                 qPrintable(onServer));
        // The same instant on both sides.
        QCOMPARE(server().value("SELECT to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM runs", database),
                 sqliteValue(station.file(), "SELECT started_at FROM runs"));
        QString steps;
        QVERIFY(server().sql("SELECT number, name, action, outcome, expected, read, reads FROM steps ORDER BY number", database, &steps));
        QCOMPARE(steps.trimmed().split(u'\n'), (QStringList{"1|Ruhe|expect|passed|B=0x21|B=0x21 C=0x00 D=0x00|1",
                                                            "2|Schritt 2|send|passed|||0"}));
        QCOMPARE(station.waiting(), QStringLiteral("0"));
    }

    // The server stopped after two runs of six and started again after four: the runs in between
    // say so (and keep their exit status), and every run arrives once.
    void serverStoppedInTheMiddleOfASeries()
    {
        Station station;
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        const QString log = station.folder.filePath(QStringLiteral("cli.log"));
        QStringList ids;
        for (int k = 1; k <= 6; ++k) {
            if (k == 3)
                QVERIFY2(server().stop(), qPrintable(server().failure()));
            if (k == 5)
                QVERIFY2(server().start(), qPrintable(server().failure()));
            const Finished finished = station.cli.run({"test", station.plan, "--port", station.missingPort(), "--unit",
                                                       QStringLiteral("SN-%1").arg(k), "--results", url, "--log", log});
            QCOMPARE(finished.exitStatus, 3);
            const QStringList lines = finished.err.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), k == 3 || k == 4 ? 2 : 1);
            if (k == 3 || k == 4) {
                QVERIFY2(lines.last().startsWith(KeptLocally) && lines.last().contains(".s.PGSQL."), qPrintable(finished.err));
                QCOMPARE(station.waiting(), QString::number(k - 2));
            } else {
                QCOMPARE(station.waiting(), QStringLiteral("0"));
            }
        }
        QCOMPARE(server().value("SELECT count(*) || '|' || count(DISTINCT id) || '|' || string_agg(unit, ',' ORDER BY unit) FROM runs",
                                database),
                 QStringLiteral("6|6|SN-1,SN-2,SN-3,SN-4,SN-5,SN-6"));
        QCOMPARE(count("steps", database), QStringLiteral("12"));
        // The log has the words of stderr.
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        QCOMPARE(logFile.readAll().count(KeptLocally.mid(QStringLiteral("velunka-cli: ").size()).toUtf8()), 2);
    }

    // Texts of every kind arrive as written, over several batches of the forward: quotes and
    // backslashes of SQL, of PostgreSQL's arrays and of JSON, braces, line breaks and tabs,
    // umlauts and signs beyond the first plane, and the absent first failed step of a run that passed.
    void everyTextArrivesAsWritten()
    {
        Station station;
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        const QStringList texts{
            QStringLiteral("x'); DROP TABLE runs;--"), QStringLiteral("\"a\\b\" {c,d} NULL"), QStringLiteral("{\"json\": [1, null]}"),
            QStringLiteral("Zeile 1\nZeile 2\tTab\r"), QStringLiteral("Prüfling Ä ö ß €"), QStringLiteral("\U0001F50C Stecker"),
            QStringLiteral("null"), QStringLiteral(""), QStringLiteral("\\u0041 \\n"),
        };
        constexpr int Runs = 2500;
        QString error;
        QVERIFY2(station.queueRuns(Runs, 2, url, &error, texts), qPrintable(error));
        const Finished sync = station.cli.run({"results", "sync", "--results", url}, 120000);
        QCOMPARE(sync.err, QString());
        QCOMPARE(sync.exitStatus, 0);
        QVERIFY2(sync.out.endsWith(QStringLiteral(": 2500 Läufe weitergeleitet\n")), qPrintable(sync.out));
        const QString runs = QStringLiteral("SELECT id, unit, verdict, coalesce(first_failed_step, -1), "
                                            "coalesce(first_failed_name, '(null)') FROM runs ORDER BY id");
        QString onServer;
        QVERIFY2(server().sql(runs, database, &onServer), qPrintable(server().failure()));
        const QStringList kept = sqliteRows(station.file(), runs);
        QCOMPARE(kept.size(), Runs);
        // psql -At shows a line break in a value as it is: the rows are compared as one text.
        QCOMPARE(onServer.trimmed(), kept.join(u'\n').trimmed());
        const QString steps = QStringLiteral("SELECT run_id, number, name, outcome, message FROM steps ORDER BY run_id, number");
        QString stepsOnServer;
        QVERIFY2(server().sql(steps, database, &stepsOnServer), qPrintable(server().failure()));
        QCOMPARE(stepsOnServer.trimmed(), sqliteRows(station.file(), steps).join(u'\n').trimmed());
        QCOMPARE(server().value("SELECT count(*) FROM steps", database), QStringLiteral("5000"));
        QCOMPARE(server().value("SELECT unit FROM runs WHERE id = 'lauf-000005'", database), QStringLiteral("\U0001F50C Stecker"));
        QCOMPARE(station.waiting(), QStringLiteral("0"));
    }

    // kill -9 of the server while results sync forwards many runs: nothing is lost and, once it
    // is back, each run is there once.
    void forwardCutOffByAKilledServer()
    {
        Station station;
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        constexpr int Runs = 6000;
        QString error;
        QVERIFY2(station.queueRuns(Runs, 4, url, &error), qPrintable(error));
        QProcess sync;
        station.cli.start(sync, {"results", "sync", "--results", url});
        // Killed once the first batch is in: in the middle of the others.
        QTRY_VERIFY_WITH_TIMEOUT(server().value("SELECT count(*) FROM runs", database).toInt() > 0, 60000);
        QVERIFY2(server().killHard(), qPrintable(server().failure()));
        const Finished cut = ProgramRun::finish(sync, 60000);
        QVERIFY2(cut.exitStatus == 6 || cut.exitStatus == 0, qPrintable(cut.err));
        QVERIFY2(server().start(), qPrintable(server().failure()));
        // Every run is on the server or still waits.
        const int arrived = server().value("SELECT count(*) FROM runs", database).toInt();
        QVERIFY2(arrived + station.waiting().toInt() >= Runs, qPrintable(QStringLiteral("%1 + %2").arg(arrived).arg(station.waiting())));
        const Finished again = station.cli.run({"results", "sync", "--results", url}, 120000);
        QCOMPARE(again.err, QString());
        QCOMPARE(again.exitStatus, 0);
        QCOMPARE(server().value("SELECT count(*) || '|' || count(DISTINCT id) FROM runs", database),
                 QStringLiteral("%1|%1").arg(Runs));
        QCOMPARE(count("steps", database), QString::number(Runs * 4));
        QCOMPARE(station.waiting(), QStringLiteral("0"));
    }

    // A server that refuses the role's password or lacks the database: the run keeps its exit
    // status, says why, and waits in the station's file; the password (from PGPASSWORD, where
    // libpq takes it) appears nowhere. The right password brings it and what waited.
    void refusedByTheServer_data()
    {
        QTest::addColumn<QString>("role");     // empty: the trusted socket
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<QString>("reason");   // empty: it arrives
        QTest::newRow("wrong password") << "pruefer" << false << true << "password authentication failed for user \"%2\"";
        QTest::newRow("unknown database") << "" << false << false << "database \"%1\" does not exist";
        QTest::newRow("right password") << "pruefer" << true << true << "";
    }
    void refusedByTheServer()
    {
        QFETCH(QString, role);
        QFETCH(bool, rightPassword);
        QFETCH(bool, databaseThere);
        QFETCH(QString, reason);
        Station station;
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString roleName = role.isEmpty() ? QString() : uniqueName(qPrintable(role));
        const QString password = QStringLiteral("Pw%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
        const QString database = databaseThere ? fresh() : uniqueName("fehlt");
        if (!roleName.isEmpty()) {
            QVERIFY2(server().createRole(roleName, password), qPrintable(server().failure()));
            QVERIFY(server().sql(QStringLiteral("ALTER DATABASE \"%1\" OWNER TO \"%2\"").arg(database, roleName)));
            station.cli.environment.insert(QStringLiteral("PGPASSWORD"), rightPassword ? password : password + "x");
        }
        const QString url = roleName.isEmpty() ? server().socketUrl(database) : server().tcpUrl(database, roleName);
        const QString log = station.folder.filePath(QStringLiteral("cli.log"));
        const Finished finished = station.cli.run({"test", station.plan, "--port", fixture.linkPath(), "--results", url, "--log", log});
        QCOMPARE(finished.exitStatus, 0);
        QVERIFY2(finished.out.contains(Expected::passedLine(QString())), qPrintable(finished.out));
        const QString expectedReason = QString(reason).replace(QStringLiteral("%1"), database).replace(QStringLiteral("%2"), roleName);
        if (reason.isEmpty()) {
            QCOMPARE(finished.err, QString());
            QCOMPARE(station.waiting(), QStringLiteral("0"));
            QCOMPARE(server().value("SELECT verdict FROM runs", database), QStringLiteral("passed"));
        } else {
            QVERIFY2(finished.err.startsWith(KeptLocally) && finished.err.contains(expectedReason)
                         && finished.err.count(u'\n') == 1,
                     qPrintable(finished.err));
            QCOMPARE(sqliteValue(station.file(), "SELECT verdict FROM runs"), QStringLiteral("passed"));
            QCOMPARE(station.waiting(), QStringLiteral("1"));
            // results sync says so too, and leaves it waiting.
            const Finished sync = station.cli.run({"results", "sync"});
            QCOMPARE(sync.exitStatus, 6);
            QVERIFY2(sync.err.contains(expectedReason) && sync.err.contains("1 Läufe warten weiter"), qPrintable(sync.err));
            QCOMPARE(station.waiting(), QStringLiteral("1"));
        }
        QVERIFY(!finished.err.contains(password) && !finished.out.contains(password));
        QDirIterator files(station.folder.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
        }
    }

    // A run whose text the server can't take (a NUL, as an older program let one through) waits
    // alone, named with the server's reason; the runs before and after it arrive, and results sync
    // does not call it done.
    void aRefusedRunHoldsNoOtherBack()
    {
        Station station;
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        const QString poisoned = QStringLiteral("Gift") + QChar(0) + QStringLiteral("Plan");
        QString error;
        QVERIFY2(station.queueRuns(3, 2, url, &error, {QStringLiteral("SN-1"), poisoned, QStringLiteral("SN-3")}),
                 qPrintable(error));
        const Finished sync = station.cli.run({"results", "sync"});
        QVERIFY2(sync.out.endsWith(QStringLiteral(": 2 Läufe weitergeleitet\n")), qPrintable(sync.out));
        const QStringList lines = sync.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(sync.err));
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("velunka-cli: Lauf lauf-000001 (Prüfling Gift\\x00Plan) nimmt der Server nicht an: "))
                     && lines.at(0).endsWith(QLatin1String("; er wartet weiter")) && lines.at(0).contains(QLatin1String("0000")),
                 qPrintable(sync.err));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(": 1 Läufe warten weiter")), qPrintable(sync.err));
        QVERIFY(!sync.err.contains(QChar(0)));
        QCOMPARE(sync.exitStatus, 6);
        QCOMPARE(server().value("SELECT string_agg(unit, ',' ORDER BY unit) FROM runs", database), QStringLiteral("SN-1,SN-3"));
        QCOMPARE(sqliteValue(station.file(), "SELECT run_id FROM forward_queue"), QStringLiteral("lauf-000001"));
        // A run kept later goes on past it as well.
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const Finished run = station.cli.run({"test", station.plan, "--port", fixture.linkPath(), "--unit", "SN-4", "--results", url});
        QCOMPARE(run.exitStatus, 0);
        QVERIFY2(run.err.contains(QLatin1String("Lauf lauf-000001")) && !run.err.contains(QLatin1String("nicht erreichbar")),
                 qPrintable(run.err));
        QCOMPARE(server().value("SELECT count(*) FROM runs WHERE unit = 'SN-4'", database), QStringLiteral("1"));
        QCOMPARE(station.waiting(), QStringLiteral("1"));
    }

    // The queue names the server as the run's address wrote it; results sync with the same server
    // written otherwise (a time-out of its own, the parameters in another order) forwards them, and
    // another database of the same server is another server.
    void theSameServerWrittenOtherwise()
    {
        Station station;
        const QString database = fresh();
        const QString other = fresh();
        const QString url = server().socketUrl(database);
        QString error;
        QVERIFY2(station.queueRuns(5, 1, url, &error), qPrintable(error));
        const Finished elsewhere = station.cli.run({"results", "sync", "--results", server().socketUrl(other)});
        QVERIFY2(elsewhere.out.endsWith(QStringLiteral(": 0 Läufe weitergeleitet\n")), qPrintable(elsewhere.out));
        QCOMPARE(elsewhere.exitStatus, 0);
        QCOMPARE(station.waiting(), QStringLiteral("5"));
        const QString rewritten = QStringLiteral("postgresql://%1@/%2?connect_timeout=3&host=%3&port=%4")
                                      .arg(PostgresServer::superuser(), database, server().socketFolder())
                                      .arg(server().port());
        const Finished sync = station.cli.run({"results", "sync", "--results", rewritten});
        QCOMPARE(sync.err, QString());
        QVERIFY2(sync.out.endsWith(QStringLiteral(": 5 Läufe weitergeleitet\n")), qPrintable(sync.out));
        QCOMPARE(sync.exitStatus, 0);
        QCOMPARE(station.waiting(), QStringLiteral("0"));
        QCOMPARE(count(QStringLiteral("runs"), database), QStringLiteral("5"));
    }

    // A server that takes the connection and never answers: every socket's verdict is printed as
    // its run ends, one connection is tried for all of them, and a stop signal ends the wait at
    // once, the runs kept in the station's file.
    void aServerThatNeverAnswers()
    {
        Station station;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *connection = silent.nextPendingConnection())
                connections << connection;
        });
        std::vector<std::unique_ptr<BoardFixture>> boards;
        QStringList arguments{"test", station.plan};
        for (int k = 1; k <= 3; ++k) {
            auto &fixture = boards.emplace_back(std::make_unique<BoardFixture>());
            fixture->board->setInputs({0x21, 0x00, 0x00});
            arguments << "--port" << fixture->linkPath() << "--unit" << QStringLiteral("SN-%1").arg(k);
        }
        arguments << "--results"
                  << QStringLiteral("postgresql://station@127.0.0.1:%1/linie?connect_timeout=600&sslmode=disable").arg(silent.serverPort());
        QProcess process;
        station.cli.start(process, arguments);
        QString out;
        const auto verdicts = [&] {
            process.waitForReadyRead(50);
            out += QString::fromUtf8(process.readAllStandardOutput());
            return out.count(Expected::Passed);
        };
        QTRY_VERIFY_WITH_TIMEOUT(verdicts() >= 3, 60000);
        QCOMPARE(process.state(), QProcess::Running);
        // Every run in the file, waiting; one connection tried for them all, and it still waits.
        QTRY_COMPARE_WITH_TIMEOUT(station.waiting(), QStringLiteral("3"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(connections.size(), 1, 20000);
        QCOMPARE(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), SIGINT);
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, 130);
        QVERIFY2(finished.err.contains(QLatin1String("Weiterleitung an den Server abgebrochen durch SIGINT")), qPrintable(finished.err));
        QCOMPARE(sqliteValue(station.file(), "SELECT group_concat(unit || ':' || verdict) FROM (SELECT * FROM runs ORDER BY unit)"),
                 QStringLiteral("SN-1:passed,SN-2:passed,SN-3:passed"));
        QCOMPARE(station.waiting(), QStringLiteral("3"));
        QCOMPARE(connections.size(), 1);
    }

    // A table locked on the server holds a run's forward only so long: the run is kept in the
    // station's file with the server's reason, and the program ends by itself; a stop signal
    // during that wait ends it at once. Once the lock is gone, results sync forwards both.
    void aLockedTableHoldsNothingForLong()
    {
        Station station;
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        QCOMPARE(station.cli.run({"test", station.plan, "--port", fixture.linkPath(), "--unit", "SN-0", "--results", url}).exitStatus, 0);
        {
            QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"));
            locker.setHostName(server().socketFolder());
            locker.setPort(server().port());
            locker.setUserName(PostgresServer::superuser());
            locker.setDatabaseName(database);
            QVERIFY2(locker.open(), qPrintable(locker.lastError().text()));
            QSqlQuery lock(locker);
            QVERIFY(lock.exec(QStringLiteral("BEGIN")));
            QVERIFY2(lock.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE")), qPrintable(lock.lastError().text()));

            const Finished waited = station.cli.run({"test", station.plan, "--port", fixture.linkPath(), "--unit", "SN-1", "--results", url});
            QCOMPARE(waited.exitStatus, 0);
            QVERIFY2(waited.err.startsWith(KeptLocally) && waited.err.contains(QLatin1String("lock")), qPrintable(waited.err));

            QProcess process;
            station.cli.start(process, {"test", station.plan, "--port", fixture.linkPath(), "--unit", "SN-2", "--results", url});
            // Its last step has ended: the run is on its way to the file and the server.
            QString out;
            QTRY_VERIFY_WITH_TIMEOUT((process.waitForReadyRead(50), out += QString::fromUtf8(process.readAllStandardOutput()),
                                      out.contains(Expected::planStepOkStart(QStringLiteral("Schritt 2")))),
                                     60000);
            ::kill(pid_t(process.processId()), SIGTERM);
            const Finished stopped = ProgramRun::finish(process, 20000);
            QCOMPARE(stopped.exitStatus, 143);
            QCOMPARE(station.waiting(), QStringLiteral("2"));
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            locker.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
        const Finished sync = station.cli.run({"results", "sync"});
        QCOMPARE(sync.exitStatus, 0);
        QCOMPARE(station.waiting(), QStringLiteral("0"));
        QCOMPARE(server().value("SELECT string_agg(unit, ',' ORDER BY unit) FROM runs", database), QStringLiteral("SN-0,SN-1,SN-2"));
    }

    // Sixteen processes forward the same waiting runs at once to a server without the tables:
    // the tables are made once, each run arrives once, nothing waits.
    void sixteenProcessesForwardAtOnce()
    {
        Station station;
        const QString database = fresh();
        const QString url = server().socketUrl(database);
        constexpr int Runs = 1600;
        QString error;
        QVERIFY2(station.queueRuns(Runs, 3, url, &error), qPrintable(error));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int k = 0; k < 16; ++k) {
            processes.push_back(std::make_unique<QProcess>());
            station.cli.start(*processes.back(), {"results", "sync"});
        }
        for (auto &process : processes) {
            const Finished finished = ProgramRun::finish(*process, 120000);
            QVERIFY2(finished.exitStatus == 0, qPrintable(finished.err));
        }
        QCOMPARE(server().value("SELECT count(*) || '|' || count(DISTINCT id) FROM runs", database), QStringLiteral("1600|1600"));
        QCOMPARE(count("steps", database), QStringLiteral("4800"));
        QCOMPARE(station.waiting(), QStringLiteral("0"));
    }

    // A role that may only insert and select works where the tables are; on a server without
    // them it can't make them, and the run waits.
    void aRoleThatMayOnlyInsert_data()
    {
        QTest::addColumn<bool>("tablesThere");
        QTest::newRow("tables there") << true;
        QTest::newRow("no tables") << false;
    }
    void aRoleThatMayOnlyInsert()
    {
        QFETCH(bool, tablesThere);
        Station station;
        const QString database = fresh();
        const QString writer = uniqueName("schreiber");
        QVERIFY(server().createRole(writer));
        if (tablesThere) {
            // The owner makes them, with a run of its own.
            QCOMPARE(station.cli.run({"test", station.plan, "--port", station.missingPort(), "--results",
                                      server().socketUrl(database)}).exitStatus,
                     3);
            QVERIFY2(server().sql(QStringLiteral("GRANT SELECT, INSERT ON runs, steps, schema_version TO \"%1\"").arg(writer), database),
                     qPrintable(server().failure()));
        }
        const Finished finished = station.cli.run({"test", station.plan, "--port", station.missingPort(), "--unit", "vom Schreiber",
                                                   "--results", server().socketUrl(database, writer)});
        QCOMPARE(finished.exitStatus, 3);
        if (tablesThere) {
            QVERIFY2(!finished.err.contains(KeptLocally), qPrintable(finished.err));
            QCOMPARE(server().value("SELECT string_agg(unit, ',' ORDER BY unit) FROM runs", database), QStringLiteral(",vom Schreiber"));
        } else {
            QVERIFY2(finished.err.contains(KeptLocally) && finished.err.contains("permission denied"), qPrintable(finished.err));
            QCOMPARE(station.waiting(), QStringLiteral("1"));
        }
    }
};

QTEST_GUILESS_MAIN(ResultsForwardingTest)
#include "test_resultsforwarding.moc"

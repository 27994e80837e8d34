// Every run of velunka-cli test kept in a station's SQLite file, by the real program on the
// simulated board's pseudo-terminal: each verdict with all its steps and its circumstances, text
// kept as written, where the file is (the option, the environment, the user's data folder), eight
// processes writing one new file at once, a file that can't be made, a file another program holds
// locked while the plan runs and a stop signal comes, the file's write-ahead log kept beside it
// and copied into it before it grows long; and the addresses of a results database, with a
// password refused and never shown.
#include "results/resultslocation.h"
#include "tests/support/planfixtures.h"
#include "tests/support/processstate.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/boardfixture.h"
#include "tests/support/planfile.h"
#include "tests/support/programrun.h"
#include "tests/support/resultsfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

const QByteArray FailingPlan = "name: Endprüfung\nsteps:\n  - expect: {B: 0x21}\n  - name: Falsch\n    expect: {B: 0x55}\n"
                               "  - wait: 10\n";
const QByteArray LongPlan = "name: Lang\nsteps:\n  - send: [0x20, 0, 0]\n  - name: warten\n    wait: 20000\n  - expect: {B: 0}\n";

const QString PasswordRefusal = QStringLiteral(
    "velunka-cli: Die Adresse der Ergebnisdatenbank enthält ein Passwort; das wird nicht angenommen, denn eine "
    "Befehlszeile kann jeder Benutzer des Rechners sehen, und die Adresse steht in Protokoll und Meldungen. libpq "
    "liest das Passwort selbst: aus ~/.pgpass, aus der Datei, die PGPASSFILE nennt, oder aus PGPASSWORD.\n");

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

const QRegularExpression UtcMillis(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
} // namespace

class ResultsStoreTest : public QObject
{
    Q_OBJECT

    // A private data folder for each test: the station's file goes there unless told otherwise.
    ProgramRun cliIn(const QTemporaryDir &folder) const
    {
        ProgramRun cli = Cli;
        cli.environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
        cli.environment.remove(QStringLiteral("VELUNKA_RESULTS"));
        return cli;
    }

private slots:
    // Each verdict as a real run comes to it, with every step, in the file of --results.
    void everyVerdictKeptWithItsSteps_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<bool>("boardThere");
        QTest::addColumn<int>("signalNumber"); // 0: none
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("run");   // verdict|first failed step|its name
        QTest::addColumn<QStringList>("steps"); // number|name|action|outcome|expected|read|mismatches|reads
        QTest::newRow("passed") << Plans::Short << true << 0 << 0 << QStringLiteral("passed||")
                                << QStringList{"1|Ruhe|expect|passed|B=0x21|B=0x21 C=0x00 D=0x00||1",
                                               "2|Schritt 2|send|passed||||0"};
        QTest::newRow("failed") << FailingPlan << true << 0 << 1 << QStringLiteral("failed|2|Falsch")
                                << QStringList{"1|Schritt 1|expect|passed|B=0x21|B=0x21 C=0x00 D=0x00||1",
                                               "2|Falsch|expect|failed|B=0x55|B=0x21 C=0x00 D=0x00|B erwartet 0x55, gelesen 0x21|1",
                                               "3|Schritt 3|wait|skipped||||0"};
        QTest::newRow("not opened: no board") << Plans::Short << false << 0 << 3 << QStringLiteral("not_opened|1|Ruhe")
                                         << QStringList{"1|Ruhe|expect|error||||0", "2|Schritt 2|send|skipped||||0"};
        QTest::newRow("aborted: SIGTERM in a wait") << LongPlan << true << int(SIGTERM) << 128 + SIGTERM
                                                    << QStringLiteral("aborted|2|warten")
                                                    << QStringList{"1|Schritt 1|send|passed||||0",
                                                                   "2|warten|wait|error||||0", "3|Schritt 3|expect|skipped||||0"};
    }
    void everyVerdictKeptWithItsSteps()
    {
        QFETCH(QByteArray, plan);
        QFETCH(bool, boardThere);
        QFETCH(int, signalNumber);
        QFETCH(int, exitStatus);
        QFETCH(QString, run);
        QFETCH(QStringList, steps);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString database = fixture.folder.filePath(QStringLiteral("linie.sqlite"));
        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), plan);
        const QString port = boardThere ? fixture.linkPath() : fixture.folder.filePath(QStringLiteral("ttyMissing"));
        // A unit's name that would end the statement if it were pasted into SQL.
        const QString unit = QStringLiteral("x'); DROP TABLE runs;--");
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QProcess process;
        cliIn(fixture.folder).start(process, {"test", planPath, "--port", port, "--unit", unit, "--station", "Linie 2, Platz 4",
                                              "--results", "sqlite:" + database});
        if (signalNumber != 0) {
            // In the wait: step 1's line is out, and the program sleeps.
            QTRY_VERIFY_WITH_TIMEOUT(process.peek(4096).contains("Schritt 1") && asleep(process.processId()), 10000);
            ::kill(pid_t(process.processId()), signalNumber);
        }
        const Finished finished = ProgramRun::finish(process, 20000);
        QCOMPARE(finished.exitStatus, exitStatus);

        QCOMPARE(sqliteRows(database, "SELECT verdict, first_failed_step, first_failed_name FROM runs"), QStringList{run});
        QCOMPARE(sqliteRows(database, "SELECT number, name, action, outcome, expected, read, mismatches, reads FROM steps "
                                      "ORDER BY number"),
                 steps);
        const QString circumstances = QStringList{sha256Of(plan), unit, "Linie 2, Platz 4", "1", port}.join(u'|');
        QCOMPARE(sqliteRows(database, "SELECT plan_hash, unit, station, socket, port FROM runs"), QStringList{circumstances});
        QCOMPARE(sqliteValue(database, "SELECT plan_name FROM runs"), QString::fromUtf8(plan.mid(6, plan.indexOf('\n') - 6)));
        QVERIFY(sqliteValue(database, "SELECT program_version FROM runs").startsWith(QLatin1String("velunka-cli ")));
        // Times in UTC with milliseconds; the run lies between the test's clock readings.
        const QString started = sqliteValue(database, "SELECT started_at FROM runs");
        const QString ended = sqliteValue(database, "SELECT ended_at FROM runs");
        QVERIFY2(UtcMillis.match(started).hasMatch() && UtcMillis.match(ended).hasMatch(), qPrintable(started + " " + ended));
        const QDateTime startedAt = QDateTime::fromString(started, Qt::ISODateWithMs);
        const QDateTime endedAt = QDateTime::fromString(ended, Qt::ISODateWithMs);
        QVERIFY(before.msecsTo(startedAt) >= -1000 && endedAt <= QDateTime::currentDateTimeUtc().addSecs(1));
        QCOMPARE(sqliteValue(database, "SELECT duration_ms FROM runs").toLongLong(), startedAt.msecsTo(endedAt));
        // Nothing waits for a server.
        QCOMPARE(sqliteValue(database, "SELECT count(*) FROM forward_queue"), QStringLiteral("0"));
        // The station's own file is not made when another is named.
        QVERIFY(!QFile::exists(fixture.folder.filePath(QStringLiteral("data/velunka/results.sqlite"))));
    }

    // The option, else VELUNKA_RESULTS, else the station's own file in the user's data folder
    // (its folder made); none keeps nothing.
    void whereTheResultsGo_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("environment"); // VELUNKA_RESULTS; empty: not set
        QTest::addColumn<QString>("kept");        // the file that has the run, in the test's folder
        QTest::newRow("the station's file") << QStringList{} << QString() << QStringLiteral("data/velunka/results.sqlite");
        QTest::newRow("VELUNKA_RESULTS") << QStringList{} << QStringLiteral("sqlite:%1/umgebung.sqlite")
                                         << QStringLiteral("umgebung.sqlite");
        QTest::newRow("--results before VELUNKA_RESULTS")
            << QStringList{"--results", "sqlite:%1/option.sqlite"} << QStringLiteral("sqlite:%1/umgebung.sqlite")
            << QStringLiteral("option.sqlite");
        QTest::newRow("--results none") << QStringList{"--results", "none"} << QStringLiteral("sqlite:%1/umgebung.sqlite")
                                        << QString();
        QTest::newRow("VELUNKA_RESULTS none") << QStringList{} << QStringLiteral("none") << QString();
    }
    void whereTheResultsGo()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, environment);
        QFETCH(QString, kept);
        QTemporaryDir folder;
        ProgramRun cli = cliIn(folder);
        if (!environment.isEmpty())
            cli.environment.insert(QStringLiteral("VELUNKA_RESULTS"), QString(environment).replace(QStringLiteral("%1"), folder.path()));
        for (QString &option : options)
            option.replace(QStringLiteral("%1"), folder.path());
        const QString plan = writeFile(folder, QStringLiteral("plan.yaml"), Plans::Short);
        const Finished finished = cli.run(QStringList{"test", plan, "--port", folder.filePath("ttyMissing")} + options);
        QCOMPARE(finished.exitStatus, 3);
        const QStringList candidates{"data/velunka/results.sqlite", "umgebung.sqlite", "option.sqlite"};
        for (const QString &candidate : candidates) {
            const QString path = folder.filePath(candidate);
            if (candidate == kept)
                QCOMPARE(sqliteRows(path, "SELECT verdict, unit FROM runs"), QStringList{"not_opened|"});
            else
                QVERIFY2(!QFile::exists(path), qPrintable(candidate));
        }
    }

    // Eight processes record into one new file at once, five runs each: every run is there.
    void eightProcessesShareOneFile()
    {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("geteilt.sqlite"));
        const QString plan = writeFile(folder, QStringLiteral("plan.yaml"), Plans::Short);
        // Each shell ends with 9 when a run of it did not end as a board out of reach does.
        const QString loop = QStringLiteral("for i in 1 2 3 4 5; do \"$0\" test \"$1\" --port \"$2\" --unit \"$3-$i\" "
                                            "--results \"sqlite:$4\" 2>>\"$4.err\"; [ $? -eq 3 ] || exit 9; done");
        const ProgramRun shell(QStringLiteral("sh"));
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int k = 0; k < 8; ++k) {
            processes.push_back(std::make_unique<QProcess>());
            shell.start(*processes.back(), {"-c", loop, QStringLiteral(VELUNKA_CLI_BINARY), plan, folder.filePath("ttyMissing"),
                                            QStringLiteral("P%1").arg(k), database});
        }
        for (auto &process : processes)
            QCOMPARE(ProgramRun::finish(*process, 120000).exitStatus, 0);
        QFile errors(database + QStringLiteral(".err"));
        QVERIFY(errors.open(QIODevice::ReadOnly));
        QVERIFY2(!errors.readAll().contains("Ergebnis"), "a run was not kept");
        QCOMPARE(sqliteValue(database, "SELECT count(*) || '|' || count(DISTINCT id) || '|' || count(DISTINCT unit) FROM runs"),
                 QStringLiteral("40|40|40"));
        QCOMPARE(sqliteValue(database, "SELECT count(*) FROM steps"), QStringLiteral("80"));
    }

    // A file that can't be made is told on stderr; it ends with 5 only a run that passed.
    void aFileThatCannotBeMade_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<bool>("boardThere");
        QTest::newRow("passed") << Plans::Short << 5 << true;
        QTest::newRow("failed") << FailingPlan << 1 << true;
        // The port does not open either: the run's own failure decides.
        QTest::newRow("no board") << Plans::Short << 3 << false;
    }
    void aFileThatCannotBeMade()
    {
        QFETCH(QByteArray, plan);
        QFETCH(int, exitStatus);
        QFETCH(bool, boardThere);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        // A folder under a regular file can't be made, not even by root.
        const QString blocker = writeFile(fixture.folder, QStringLiteral("keinordner"), "x");
        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), plan);
        const QString port = boardThere ? fixture.linkPath() : fixture.folder.filePath(QStringLiteral("ttyMissing"));
        const Finished finished = cliIn(fixture.folder).run(
            {"test", planPath, "--port", port, "--results", "sqlite:" + blocker + "/sub/r.sqlite"});
        QCOMPARE(finished.exitStatus, exitStatus);
        const QStringList messages = finished.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(messages.last().startsWith(QStringLiteral("velunka-cli: Das Ergebnis des Laufs wurde nicht gespeichert: "))
                     && messages.last().contains(blocker + "/sub"),
                 qPrintable(finished.err));
        QCOMPARE(finished.err.count(QStringLiteral("nicht gespeichert")), 1);
        // The verdict still comes.
        QVERIFY2(finished.out.contains(exitStatus == 5 ? Expected::passedLine(QString())
                                                     : exitStatus == 1 ? Expected::notPassedLine(QString())
                                                                       : Expected::EndedInError),
                 qPrintable(finished.out));
    }

    // A run that never reached its unit (its port did not open, or was given twice) is kept as
    // what it was, "not_opened": no failed attempt of the unit's, and nowhere in the yield.
    void aPortThatDoesNotOpenIsNoAttempt()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString file = fixture.folder.filePath(QStringLiteral("r.sqlite"));
        const QString results = QStringLiteral("sqlite:") + file;
        const QString plan = writeFile(fixture.folder, QStringLiteral("plan.yaml"), Plans::Short);
        const ProgramRun cli = cliIn(fixture.folder);
        const Finished missing = cli.run({"test", plan, "--port", fixture.folder.filePath("nosuch"), "--unit", "NOPORT",
                                          "--max-attempts", "1", "--results", results});
        QCOMPARE(missing.exitStatus, 3);
        // One port given twice: whichever socket opens it first runs, the other does not.
        const Finished twice = cli.run({"test", plan, "--port", fixture.linkPath(), "--port", fixture.linkPath(), "--unit", "NOPORT",
                                        "--unit", "NOPORT", "--max-attempts", "1", "--results", results});
        QCOMPARE(twice.exitStatus, 3);
        QCOMPARE(sqliteRows(file, "SELECT unit || '|' || verdict FROM runs ORDER BY verdict"),
                 (QStringList{"NOPORT|not_opened", "NOPORT|not_opened", "NOPORT|passed"}));
        // Not refused as a unit that failed once.
        const Finished again = cli.run({"test", plan, "--port", fixture.linkPath(), "--unit", "NOPORT", "--max-attempts", "1",
                                        "--results", results});
        QCOMPARE(again.err, QString());
        QCOMPARE(again.exitStatus, 0);
        const Finished yield = cli.run({"yield", "--json", "--results", results});
        QCOMPARE(yield.exitStatus, 0);
        const QJsonObject counted = QJsonDocument::fromJson(yield.out.toUtf8()).object();
        QCOMPARE(counted.value(QStringLiteral("runs")).toInt(), 2);
        QCOMPARE(counted.value(QStringLiteral("failed")).toInt(), 0);
        QCOMPARE(counted.value(QStringLiteral("units")).toInt(), 1);
        // As a person reads it.
        const Finished listed = cli.run({"results", "--unit", "NOPORT", "--results", results});
        QCOMPARE(listed.out.count(QStringLiteral("NICHT GEÖFFNET")), 2);
    }

    // A file-size limit (ulimit -f) is met as a full disk, never as the end of the program: the
    // verdict comes, stderr says what was not kept, and the status is 5 for a run that passed.
    void aFileSizeLimitIsAFullDisk()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0x00, 0x00});
        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), Plans::Short);
        ProgramRun cli = cliIn(fixture.folder);
        // Less than the empty database's tables take.
        cli.fileSizeLimit = 8192;
        QProcess run;
        cli.start(run, {"test", planPath, "--port", fixture.linkPath(), "--results",
                        "sqlite:" + fixture.folder.filePath(QStringLiteral("fs.sqlite"))});
        const Finished tested = ProgramRun::finish(run, 60000);
        QCOMPARE(tested.exitStatus, 5);
        // "BESTANDEN: Kurz (2 ok", its time aside.
        QVERIFY2(tested.out.contains(Expected::planPassed(QStringLiteral("Kurz"), 2).section(u';', 0, 0)), qPrintable(tested.out));
        QVERIFY2(tested.err.contains(QStringLiteral("velunka-cli: Das Ergebnis des Laufs wurde nicht gespeichert: ")),
                 qPrintable(tested.err));
    }

    // Another program holds the file locked while the plan runs: the plan runs all the same, a
    // stop signal ends it, and the aborted run is kept as soon as the file is free again.
    void stoppedWhileTheFileIsLocked()
    {
        BoardFixture fixture;
        const QString database = fixture.folder.filePath(QStringLiteral("gesperrt.sqlite"));
        const QString planPath = writeFile(fixture.folder, QStringLiteral("plan.yaml"), LongPlan);
        const ProgramRun cli = cliIn(fixture.folder);
        // A first run makes the file and its tables.
        QCOMPARE(cli.run({"test", writeFile(fixture.folder, QStringLiteral("kurz.yaml"), Plans::Short), "--port",
                          fixture.folder.filePath("ttyMissing"), "--results", "sqlite:" + database})
                     .exitStatus,
                 3);
        const QString lockName = QStringLiteral("lock");
        {
            QSqlDatabase lock = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            lock.setDatabaseName(database);
            QVERIFY(lock.open());
            QSqlQuery hold(lock);
            QVERIFY(hold.exec("PRAGMA locking_mode = EXCLUSIVE"));
            QVERIFY2(hold.exec("BEGIN EXCLUSIVE") && hold.exec("SELECT count(*) FROM runs"), qPrintable(hold.lastError().text()));

            QProcess process;
            cli.start(process, {"test", planPath, "--port", fixture.linkPath(), "--unit", "gestoppt", "--results", "sqlite:" + database});
            QTRY_VERIFY_WITH_TIMEOUT(process.peek(4096).contains("Schritt 1") && asleep(process.processId()), 10000);
            ::kill(pid_t(process.processId()), SIGTERM);
            // The run has ended, but its file is still locked: the program waits for it.
            QTRY_VERIFY_WITH_TIMEOUT(process.peek(8192).contains("Schritt 3"), 10000);
            QVERIFY(!process.waitForFinished(500));
            QVERIFY(hold.exec("COMMIT"));
            hold.finish();
            lock.close();
            const Finished finished = ProgramRun::finish(process, 40000);
            QCOMPARE(finished.exitStatus, 128 + SIGTERM);
            QCOMPARE(finished.err.count(QStringLiteral("nicht gespeichert")), 0);
        }
        QSqlDatabase::removeDatabase(lockName);
        QCOMPARE(sqliteRows(database, "SELECT unit, verdict, first_failed_step FROM runs ORDER BY started_at"),
                 (QStringList{"|not_opened|1", "gestoppt|aborted|2"}));
        QCOMPARE(sqliteValue(database, "SELECT count(*) FROM steps WHERE run_id = (SELECT id FROM runs WHERE unit = 'gestoppt')"),
                 QStringLiteral("3"));
    }

    // The file's write-ahead log stays beside it after a run and holds the run; it is copied into
    // the file before a run when it has grown beyond 100 pages (each a frame of 4120 bytes), so
    // that it never grows much longer than that.
    void theLogStaysShort()
    {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("kurz.sqlite"));
        const QString plan = writeFile(folder, QStringLiteral("plan.yaml"), Plans::Short);
        const ProgramRun cli = cliIn(folder);
        constexpr qint64 FrameBytes = 4120;
        qint64 longest = 0;
        for (int run = 1; run <= 24; ++run) {
            QCOMPARE(cli.run({"test", plan, "--port", folder.filePath("ttyMissing"), "--unit", QString::number(run), "--results",
                              "sqlite:" + database})
                         .exitStatus,
                     3);
            const QFileInfo log(database + QStringLiteral("-wal"));
            QVERIFY2(log.exists() && log.size() > 0, "no log beside the file");
            longest = std::max(longest, log.size());
        }
        QVERIFY2(longest <= 120 * FrameBytes, qPrintable(QString::number(longest / FrameBytes)));
        QCOMPARE(sqliteValue(database, "SELECT count(*) || '|' || count(DISTINCT unit) FROM runs"), QStringLiteral("24|24"));
    }

    // The forms of an address, read as libpq reads them, and shown back without a password.
    void addressForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parts"); // kind|user|host|port|database
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("options");
        // Where the address leaves them out: a short connect time-out, and the network's bounds
        // that end a wait on a stalled path.
        const QString bounds = QStringLiteral("keepalives_idle=5;keepalives_interval=2;keepalives_count=3;tcp_user_timeout=15000");
        const QString defaults = QStringLiteral("connect_timeout=5;") + bounds;
        QTest::newRow("server with TLS")
            << "postgresql://station@db.linie.example:5433/ergebnisse?sslmode=verify-full&sslrootcert=/etc/ssl/linie.pem"
            << "pg|station|db.linie.example|5433|ergebnisse"
            << "postgresql://station@db.linie.example:5433/ergebnisse?sslmode=verify-full&sslrootcert=/etc/ssl/linie.pem"
            << defaults + ";sslmode='verify-full';sslrootcert='/etc/ssl/linie.pem'";
        QTest::newRow("socket folder percent-encoded") << "postgres://%2Fvar%2Frun%2Fpostgresql/ergebnisse"
                                                       << "pg||/var/run/postgresql|0|ergebnisse"
                                                       << "postgresql:///ergebnisse?host=/var/run/postgresql"
                                                       << defaults;
        QTest::newRow("parameters for host, port, time-out")
            << "postgresql:///e?host=/run/pg&port=5999&connect_timeout=2&application_name=Linie%203&user=pr%C3%BCfer"
            << "pg|prüfer|/run/pg|5999|e" << "postgresql://pr%C3%BCfer@:5999/e?host=/run/pg&connect_timeout=2&application_name=Linie%203"
            << bounds + ";connect_timeout='2';application_name='Linie 3'";
        QTest::newRow("IPv6") << "postgresql://[::1]:5432/r" << "pg||::1|5432|r" << "postgresql://[::1]:5432/r"
                              << defaults;
        QTest::newRow("quote in a value") << "postgresql://h/r?application_name=O'Brien" << "pg||h|0|r"
                                          << "postgresql://h/r?application_name=O%27Brien"
                                          << defaults + ";application_name='O\\'Brien'";
        QTest::newRow("libpq's ssl=true") << "postgresql://h/r?ssl=true" << "pg||h|0|r" << "postgresql://h/r?sslmode=require"
                                          << defaults + ";sslmode='require'";
        QTest::newRow("@ in the database, encoded") << "postgresql://station@h/Lager%40Halle?hostaddr=192.0.2.7"
                                                    << "pg|station|h|0|Lager@Halle"
                                                    << "postgresql://station@h/Lager%40Halle?hostaddr=192.0.2.7"
                                                    << defaults + ";hostaddr='192.0.2.7'";
        QTest::newRow("time-out as libpq reads a number") << "postgresql://h/r?keepalives_idle=30&connect_timeout=+7"
                                                          << "pg||h|0|r" << "postgresql://h/r?keepalives_idle=30&connect_timeout=%2B7"
                                                          << "keepalives_interval=2;keepalives_count=3;tcp_user_timeout=15000;keepalives_idle='30';connect_timeout='+7'";
        QTest::newRow("sqlite") << "sqlite:/srv/linie/r.sqlite" << "sqlite||||" << "sqlite:/srv/linie/r.sqlite" << "";
        QTest::newRow("none") << "none" << "none||||" << "none" << "";
    }
    void addressForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, parts);
        QFETCH(QString, shown);
        QFETCH(QString, options);
        const ResultsLocation location = parseResultsLocation(text);
        const QString kind = location.kind == ResultsLocation::Kind::Postgresql ? "pg"
                             : location.kind == ResultsLocation::Kind::Sqlite   ? "sqlite"
                                                                                : "none";
        const QStringList fields{kind, location.user, location.host, QString::number(location.port), location.database};
        const QString seen = location.kind == ResultsLocation::Kind::Postgresql ? fields.join(u'|') : kind + "||||";
        QCOMPARE(seen, parts);
        QCOMPARE(location.serverText(), shown);
        if (location.kind == ResultsLocation::Kind::Postgresql) {
            QCOMPARE(location.connectOptions(), options);
            // What is shown reads back as the same server.
            QCOMPARE(parseResultsLocation(shown).serverText(), shown);
        }
    }

    // A bad address ends with 2 before the first byte goes to the board, from the option and
    // from the environment alike; a password is refused with why and where it belongs, and is
    // shown nowhere: not on stderr or stdout, not in the log, not in a file.
    void badAddressesRefusedBeforeTheRun_data()
    {
        QTest::addColumn<QString>("address"); // %1: a password no other text has
        QTest::addColumn<bool>("fromEnvironment");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the user part") << "postgresql://station:%1@db.linie.example/ergebnisse" << false
                                                   << PasswordRefusal;
        QTest::newRow("password in VELUNKA_RESULTS") << "postgres://station:%1@db.linie.example:5432/e" << true
                                                     << PasswordRefusal;
        QTest::newRow("password as a parameter") << "postgresql://db.linie.example/e?sslmode=require&password=%1" << false
                                                 << PasswordRefusal;
        QTest::newRow("password behind a bad port") << "postgresql://station:%1@db.linie.example:nein/e" << false
                                                    << PasswordRefusal;
        QTest::newRow("password with a / in it") << "postgresql://station:4711/%1@db.linie.example/ergebnisse" << false
                                                 << PasswordRefusal;
        QTest::newRow("password with a ? in it") << "postgresql://station:4711?%1@db.linie.example/ergebnisse" << false
                                                 << PasswordRefusal;
        QTest::newRow("password with / and ? in it") << "postgres://station:47/11?%1@db.linie.example/e" << true
                                                     << PasswordRefusal;
        QTest::newRow("password for the TLS key") << "postgresql://db.linie.example/e?sslpassword=%1" << false
                                                  << PasswordRefusal;
        QTest::newRow("password beside an unknown parameter") << "postgresql://db/e?sslmdoe=require&password=%1" << false
                                                              << PasswordRefusal;
        QTest::newRow("password in libpq's keyword form") << "host=db.linie.example password=%1" << true
                                                          << PasswordRefusal;
        QTest::newRow("keyword form, a misspelt password")
            << "host=db.linie.example passwort=%1" << false
            << QStringLiteral("velunka-cli: Unbekannte Adresse der Ergebnisdatenbank, beginnend mit \"host\" (erlaubt sind "
                              "sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK][?PARAMETER=WERT&…] "
                              "(auch postgres://) oder none)\n");
        QTest::newRow("password in a user part libpq can't read")
            << "postgresql://station:%1%zz@db.linie.example/e" << false
            << QStringLiteral("velunka-cli: Die Adresse der Ergebnisdatenbank lässt sich nicht lesen; libpq nimmt sie so "
                              "nicht an (erlaubt sind sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK]"
                              "[?PARAMETER=WERT&…] (auch postgres://) oder none)\n");
        QTest::newRow("password in an unknown form") << "postgresq://station:%1@db/e" << false
                                                     << QStringLiteral("velunka-cli: Unbekannte Adresse der Ergebnisdatenbank, beginnend mit "
                                                                       "\"postgresq\" (erlaubt sind sqlite:DATEI, postgresql://[BENUTZER@]"
                                                                       "[RECHNER][:PORT][/DATENBANK][?PARAMETER=WERT&…] (auch postgres://) "
                                                                       "oder none)\n");
        QTest::newRow("empty") << "" << true
                               << QStringLiteral("velunka-cli: Unbekannte Adresse der Ergebnisdatenbank: leer (erlaubt sind "
                                                 "sqlite:DATEI, postgresql://[BENUTZER@][RECHNER][:PORT][/DATENBANK]"
                                                 "[?PARAMETER=WERT&…] (auch postgres://) oder none)\n");
        QTest::newRow("sqlite without a file") << "sqlite:" << false
                                               << QStringLiteral("velunka-cli: Nach sqlite: fehlt der Name der Datei der "
                                                                 "Ergebnisdatenbank.\n");
        // SQLite can keep nothing in these: refused before the unit is tested, not after.
        QTest::newRow("sqlite: a folder") << "sqlite:/tmp" << false
                                          << QStringLiteral("velunka-cli: Die Ergebnisdatenbank /tmp kann nicht geschrieben werden: ");
        QTest::newRow("sqlite: a device") << "sqlite:/dev/zero" << true
                                          << QStringLiteral("velunka-cli: Die Ergebnisdatenbank /dev/zero kann nicht geschrieben werden: ");
        QTest::newRow("sqlite: the null device") << "sqlite:/dev/null" << false
                                                 << QStringLiteral("velunka-cli: Die Ergebnisdatenbank /dev/null kann nicht geschrieben werden: ");
        QTest::newRow("sqlite: a FIFO") << "sqlite:%F" << false
                                        << QStringLiteral("velunka-cli: Die Ergebnisdatenbank %F kann nicht geschrieben werden: ");
        QTest::newRow("port out of range") << "postgresql://db:70000/e" << false
                                           << QStringLiteral("velunka-cli: Ungültiger Port in der Adresse der Ergebnisdatenbank: "
                                                             "\"70000\" (erlaubt sind 1 bis 65535)\n");
        QTest::newRow("unknown parameter") << "postgresql://db/e?sslmdoe=require" << true
                                           << QStringLiteral("velunka-cli: Unbekannter Parameter in der Adresse der Ergebnisdatenbank: "
                                                             "\"sslmdoe\"");
        QTest::newRow("parameter without a value") << "postgresql://db/e?sslmode=require&verbose" << false
                                                   << QStringLiteral("velunka-cli: Ein Parameter der Adresse der Ergebnisdatenbank "
                                                                     "hat keinen Wert: \"verbose\" (erwartet ist NAME=WERT)\n");
        QTest::newRow("connect_timeout not a number") << "postgresql://db/e?connect_timeout=abc" << false
                                                      << QStringLiteral("velunka-cli: Ungültiger Wert für connect_timeout in der "
                                                                        "Adresse der Ergebnisdatenbank: \"abc\" (erlaubt ist "
                                                                        "eine ganze Zahl)\n");
        QTest::newRow("keepalives beyond an int") << "postgresql://db/e?keepalives_idle=2147483648" << true
                                                  << QStringLiteral("velunka-cli: Ungültiger Wert für keepalives_idle in der "
                                                                    "Adresse der Ergebnisdatenbank: \"2147483648\" (erlaubt ist "
                                                                    "eine ganze Zahl)\n");
        QTest::newRow("sslmode misspelt") << "postgresql://db/e?sslmode=verify_full" << false
                                          << QStringLiteral("velunka-cli: Ungültiger Wert für sslmode in der Adresse der "
                                                            "Ergebnisdatenbank: \"verify_full\" (erlaubt sind disable, allow, "
                                                            "prefer, require, verify-ca oder verify-full)\n");
        QTest::newRow("TLS versions crossed") << "postgresql://db/e?ssl_min_protocol_version=TLSv1.3&ssl_max_protocol_version=tlsv1.2"
                                              << false
                                              << QStringLiteral("velunka-cli: Die Adresse der Ergebnisdatenbank verlangt mindestens "
                                                                "TLSv1.3 und höchstens TLSv1.2; das schließt jede TLS-Version aus.\n");
        QTest::newRow("hostaddr a name") << "postgresql://db/e?hostaddr=db.linie.example" << false
                                         << QStringLiteral("velunka-cli: Ungültiger Wert für hostaddr in der Adresse der "
                                                           "Ergebnisdatenbank: \"db.linie.example\" (erlaubt ist eine "
                                                           "IP-Adresse in Ziffern)\n");
        const QString severalServers =
            QStringLiteral("velunka-cli: Die Adresse der Ergebnisdatenbank nennt mehrere Server; erlaubt ist einer.\n");
        QTest::newRow("two hosts") << "postgresql://db1,db2:5433/e" << false << severalServers;
        QTest::newRow("two hosts as a parameter") << "postgresql:///e?host=db1,db2" << true << severalServers;
        QTest::newRow("two ports") << "postgresql://db/e?port=5432,5433" << false << severalServers;
    }
    void badAddressesRefusedBeforeTheRun()
    {
        QFETCH(QString, address);
        QFETCH(bool, fromEnvironment);
        QFETCH(QString, message);
        const QString secret = QStringLiteral("Pw%1").arg(QString::number(QRandomGenerator::global()->generate64(), 36));
        BoardFixture fixture;
        // %F: a FIFO, which SQLite would wait on for a writer.
        const QString fifo = fixture.folder.filePath(QStringLiteral("ergebnisse.fifo"));
        if (address.contains(QLatin1String("%F"))) {
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
            address.replace(QLatin1String("%F"), fifo);
            message.replace(QLatin1String("%F"), fifo);
        }
        const QString text = address.contains("%1") ? address.arg(secret) : address;
        ProgramRun cli = cliIn(fixture.folder);
        QStringList arguments{"test", writeFile(fixture.folder, QStringLiteral("plan.yaml"), Plans::Short), "--port",
                              fixture.linkPath(), "--log", fixture.folder.filePath("cli.log")};
        if (fromEnvironment)
            cli.environment.insert(QStringLiteral("VELUNKA_RESULTS"), text);
        else
            arguments << "--results" << text;
        const Finished finished = cli.run(arguments);
        QCOMPARE(finished.exitStatus, 2);
        QVERIFY2(finished.err.startsWith(message), qPrintable(finished.err));
        QCOMPARE(finished.out, QString());
        QCOMPARE(fixture.board->requestCount(), 0);
        QVERIFY(!QFile::exists(fixture.folder.filePath(QStringLiteral("data/velunka/results.sqlite"))));
        // Nowhere at all: every file the run left.
        QVERIFY(!finished.err.contains(secret));
        QDirIterator files(fixture.folder.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
        }
        // results sync refuses it the same way.
        if (!fromEnvironment) {
            const Finished sync = cli.run({"results", "sync", "--results", text});
            QCOMPARE(sync.exitStatus, 2);
            QVERIFY2(sync.err.startsWith(message) && !sync.err.contains(secret), qPrintable(sync.err));
        }
    }
};

QTEST_GUILESS_MAIN(ResultsStoreTest)
#include "test_resultsstore.moc"

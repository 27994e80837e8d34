// The report files of a test plan's run, written by the real velunka-cli on the simulated board's
// pseudo-terminal: what may take a report (a FIFO, a folder, another serial line, a socket and a
// null device are no files), a disk that refuses the bytes in the middle of a run (a real failed
// write: the file size limit of the process), a JUnit file that a killed run leaves behind, the
// cost of keeping it current on a long plan, the cells and lines of the CSV record, and the log
// beside them meeting the full disk.
#include "tests/support/planfile.h"
#include "tests/support/unixsocket.h"
#include "tests/support/boardfixture.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

using namespace std::chrono_literals;

namespace {
const ProgramRun Cli{QStringLiteral(VELUNKA_CLI_BINARY)};

// Two readings of the board's own inputs (B=0x21).
const QByteArray PassingPlan = "name: Kurz\nsteps:\n  - expect: {B: 0x21}\n  - expect: {B: 0x21}\n";
const QString PassingPlanName = QStringLiteral("Kurz");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The kind of file at the path, from its mode bits; 0 if there is none.
mode_t kindOf(const QString &path)
{
    struct stat seen {};
    return ::lstat(QFile::encodeName(path).constData(), &seen) == 0 ? (seen.st_mode & S_IFMT) : 0;
}

// What a CI server counts in a JUnit file, and each case's outcome and message.
struct JunitCounts
{
    int tests = -1, failures = -1, errors = -1, skipped = -1;
    QStringList results;  // passed, failure, error, skipped
    QStringList messages;
    QString error;        // the reader's complaint, if it is not well-formed XML
};

JunitCounts readJunit(const QString &path)
{
    JunitCounts counts;
    QXmlStreamReader xml(contents(path));
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::EndDocument) {
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("testsuite")) {
            counts.tests = attributes.value("tests").toInt();
            counts.failures = attributes.value("failures").toInt();
            counts.errors = attributes.value("errors").toInt();
            counts.skipped = attributes.value("skipped").toInt();
        } else if (xml.name() == QLatin1String("testcase")) {
            counts.results << QStringLiteral("passed");
            counts.messages << QString();
        } else if (!counts.results.isEmpty()
                   && (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")
                       || xml.name() == QLatin1String("skipped"))) {
            counts.results.last() = xml.name().toString();
            counts.messages.last() = attributes.value("message").toString();
        }
    }
    if (xml.hasError())
        counts.error = xml.errorString();
    return counts;
}

// Writes past `bytes` fail in the child as on a full disk, where the program itself sees to it that
// SIGXFSZ, which such a write raises, does not end it.
void limitFileSize(QProcess &process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] {
        for (const int signalNumber : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGXFSZ})
            ::signal(signalNumber, SIG_DFL);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

Finished runLimited(const QStringList &arguments, rlim_t bytes)
{
    QProcess process;
    process.setProcessEnvironment(Cli.environment);
    process.setProgram(QStringLiteral(VELUNKA_CLI_BINARY));
    process.setArguments(arguments);
    limitFileSize(process, bytes);
    process.start();
    return ProgramRun::finish(process, 30000);
}

// A plan of `count` steps of one kind, named LongPlanName.
const QString LongPlanName = QStringLiteral("Lang");
QByteArray longPlan(int count, const QByteArray &step)
{
    QByteArray plan = "name: Lang\nsteps:\n";
    for (int k = 0; k < count; ++k)
        plan += "  - " + step + "\n";
    return plan;
}

// The lines on stdout so far, without waiting for more.
int linesSoFar(QProcess &process, QByteArray &out)
{
    out += process.readAllStandardOutput();
    return int(out.count('\n'));
}

enum class Target { Fifo, FifoWithReader, Folder, OtherSerialLine, Socket, NullDeviceNode };
} // namespace
Q_DECLARE_METATYPE(Target)

class PlanReportsTest : public QObject
{
    Q_OBJECT

private slots:
    // A report goes only into a regular file: anything else is refused before the first byte
    // goes to the board, without waiting, and is left as it was; a null device means no report.
    void targetsThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("refusal"); // %1 the path; empty: no report, the run goes on
        for (const QString &option : {QStringLiteral("--junit"), QStringLiteral("--csv")}) {
            const QString complaint = option == QLatin1String("--junit")
                                          ? QStringLiteral("velunka-cli: Der JUnit-Bericht %1 kann nicht geschrieben werden: ")
                                          : QStringLiteral("velunka-cli: Die CSV-Datei %1 kann nicht geschrieben werden: ");
            const QByteArray name = option.mid(2).toLatin1();
            // %1 stands for the report's path.
            QTest::newRow(name + " fifo") << option << Target::Fifo << complaint + Expected::isAFifo("%1") + "\n";
            QTest::newRow(name + " fifo with a reader") << option << Target::FifoWithReader << complaint + Expected::isAFifo("%1") + "\n";
            QTest::newRow(name + " folder") << option << Target::Folder << complaint + Expected::isAFolder("%1") + "\n";
            QTest::newRow(name + " another serial line") << option << Target::OtherSerialLine
                                                         << complaint + Expected::isADevice("%1") + "\n";
            QTest::newRow(name + " socket") << option << Target::Socket << complaint + Expected::isASocket("%1") + "\n";
            QTest::newRow(name + " null device") << option << Target::NullDeviceNode << QString();
        }
    }
    void targetsThatAreNoFiles()
    {
        QFETCH(QString, option);
        QFETCH(Target, target);
        QFETCH(QString, refusal);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        QString path = fixture.folder.filePath(QStringLiteral("report"));
        int held = -1; // what the test holds open for the target: a reader, a socket, a pty's master
        mode_t kind = 0;
        switch (target) {
        case Target::Fifo:
        case Target::FifoWithReader:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            if (target == Target::FifoWithReader)
                held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            kind = S_IFIFO;
            break;
        case Target::Folder:
            QVERIFY(QDir().mkdir(path));
            kind = S_IFDIR;
            break;
        case Target::OtherSerialLine:
            held = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(held >= 0 && ::grantpt(held) == 0 && ::unlockpt(held) == 0);
            path = QFile::decodeName(::ptsname(held));
            kind = S_IFCHR;
            break;
        case Target::Socket:
            held = unixSocketAt(path);
            kind = S_IFSOCK;
            break;
        case Target::NullDeviceNode: {
            // A node of its own for the null device: a failure must not reach the system's /dev/null.
            struct stat null {};
            QCOMPARE(::stat("/dev/null", &null), 0);
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, null.st_rdev) != 0)
                QSKIP("no right to make a device node here");
            kind = S_IFCHR;
            break;
        }
        }
        QVERIFY(held >= 0 || target == Target::Fifo || target == Target::Folder || target == Target::NullDeviceNode);
        QCOMPARE(kindOf(path), kind);

        const Finished finished = Cli.run({"test", writePlan(fixture.folder, PassingPlan), "--port", fixture.linkPath(), option, path}, 10000);
        if (refusal.isEmpty()) {
            QCOMPARE(finished.err, QString());
            QCOMPARE(finished.exitStatus, 0);
            QCOMPARE(fixture.board->requestCount(), 3);
        } else {
            QCOMPARE(finished.err, refusal.arg(path));
            QCOMPARE(finished.exitStatus, 2);
            QCOMPARE(finished.out, QString());
            QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
        }
        QCOMPARE(kindOf(path), kind);
        if (target == Target::OtherSerialLine || target == Target::FifoWithReader) {
            char byte = 0;
            QVERIFY(::read(held, &byte, 1) <= 0); // not a byte came
        }
        if (held >= 0)
            ::close(held);
    }

    // A disk that refuses the bytes at the end of the run: the report that was there stays as it
    // was (for the JUnit file: as it was last put in place while the run went on, whole and
    // saying that the run had not ended), stderr says why, and the exit status is 5 where the run itself would end with 0, its
    // own otherwise (a report's failure never makes a run look better); --json's verdict gives the
    // status the program ends with, and Qt's complaints stay out of stderr.
    void diskFullAtTheEnd_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QString>("complaint");
        // Ten steps that fail on six channels each: the failures make the finished JUnit file
        // kilobytes longer than the one written while the run goes on.
        QTest::newRow("junit, a failed run") << "--junit" << longPlan(10, "expect: {set: [C0, C1, C2, C3, C4, C5]}") << 1
                                             << "velunka-cli: Der JUnit-Bericht %1 kann nicht geschrieben werden: ";
        QTest::newRow("csv, a passing run") << "--csv" << PassingPlan << 5
                                            << "velunka-cli: Die CSV-Datei %1 kann nicht geschrieben werden: ";
        QTest::newRow("csv, a failed run") << "--csv" << longPlan(1, "expect: {B: 0x55}") << 1
                                           << "velunka-cli: Die CSV-Datei %1 kann nicht geschrieben werden: ";
    }
    void diskFullAtTheEnd()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, plan);
        QFETCH(int, exitStatus);
        QFETCH(QString, complaint);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString planFile = writePlan(fixture.folder, plan);
        const QString report = fixture.folder.filePath(QStringLiteral("report"));
        // The results database would meet the same full disk: this is about the report alone.
        const QStringList arguments{"test", planFile, "--port", fixture.linkPath(), "--keep-going", "--json", option, report,
                                    "--results", "none"};
        // The report of a run before, whole.
        QCOMPARE(Cli.run(arguments).exitStatus, exitStatus == 5 ? 0 : exitStatus);
        const QByteArray before = contents(report);
        QVERIFY(before.size() > 100);
        // The CSV record takes a row of 60 bytes at least; the finished JUnit file is 2000 bytes
        // longer than the one written at the start.
        const rlim_t limit = rlim_t(option == QLatin1String("--csv") ? before.size() + 20 : before.size() - 2000);

        const Finished finished = runLimited(arguments, limit);
        if (option == QLatin1String("--csv")) {
            QCOMPARE(contents(report), before);
        } else {
            const JunitCounts counts = readJunit(report);
            QCOMPARE(counts.error, QString());
            QCOMPARE(counts.tests, 10);
            QCOMPARE(counts.failures + counts.errors, 10);
            QVERIFY(counts.messages.contains(Expected::RunNotEnded));
        }
        // Said once while the run goes on, if the file could not be kept current, and at the end.
        const QStringList said = finished.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!said.isEmpty() && said.size() <= 2);
        for (const QString &line : said)
            QVERIFY2(line.startsWith(complaint.arg(report)) && !line.contains("QIODevice"), qPrintable(finished.err));
        QCOMPARE(finished.exitStatus, exitStatus);
        const QStringList lines = finished.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QJsonObject verdict = QJsonDocument::fromJson(lines.last().toUtf8()).object();
        QVERIFY2(verdict.contains("verdict"), qPrintable(lines.last()));
        QCOMPARE(verdict.value("exit_status").toInt(-1), exitStatus);
        // No half-written file beside it either.
        QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files).filter(QStringLiteral("report")), QStringList{"report"});
    }

    // A run killed outright (no chance to write anything at its end) leaves a JUnit file that
    // names every step it had not finished as an error, so that no CI reads it as clean.
    void junitOfARunKilledOutright()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString junit = fixture.folder.filePath(QStringLiteral("report.xml"));
        QProcess process;
        Cli.start(process, {"test", writePlan(fixture.folder, longPlan(20000, "wait: 1")), "--port", fixture.linkPath(), "--junit", junit});
        // Killed once the file tells of steps that ended.
        QTRY_VERIFY_WITH_TIMEOUT(readJunit(junit).results.contains(QStringLiteral("passed")), 30000);
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        const JunitCounts counts = readJunit(junit);
        QCOMPARE(counts.error, QString());
        QCOMPARE(counts.tests, 20000);
        QCOMPARE(counts.results.size(), 20000);
        QCOMPARE(counts.failures, 0);
        QCOMPARE(counts.skipped, 0);
        const int notEnded = int(counts.messages.count(Expected::RunNotEnded));
        QVERIFY2(notEnded > 0 && notEnded < 20000, qPrintable(QString::number(notEnded)));
        QCOMPARE(counts.errors, notEnded);
        QCOMPARE(int(counts.results.count(QStringLiteral("error"))), notEnded);
        QCOMPARE(int(counts.results.count(QStringLiteral("passed"))), 20000 - notEnded);
        // The steps ended first, the rest not.
        QCOMPARE(counts.results.lastIndexOf(QStringLiteral("passed")), 19999 - notEnded);
    }

    // SIGTERM in a plan of 20,000 steps: the run ends (the bound is a hang check) and its
    // report is finished: the steps before the stop passed, the rest skipped.
    void stopInALongPlan()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString junit = fixture.folder.filePath(QStringLiteral("report.xml"));
        QProcess process;
        Cli.start(process, {"test", writePlan(fixture.folder, longPlan(20000, "wait: 1")), "--port", fixture.linkPath(), "--junit", junit});
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(linesSoFar(process, out) >= 100, 20000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY2(process.waitForFinished(30000), "still running 30 s after SIGTERM");
        QCOMPARE(process.exitCode(), 143);
        const JunitCounts counts = readJunit(junit);
        QCOMPARE(counts.error, QString());
        QCOMPARE(counts.tests, 20000);
        QCOMPARE(counts.messages.count(Expected::RunNotEnded), 0);
        QVERIFY(counts.skipped > 10000);
        QCOMPARE(counts.failures, 0);
        QCOMPARE(counts.results.count(QStringLiteral("passed")) + counts.errors + counts.skipped, 20000);
    }

    // 2000 short steps: the JUnit file is put in place (made, or renamed over) far fewer times than there
    // are steps, so that its cost does not grow with the square of the plan's length.
    void junitNotRewrittenAfterEveryStep()
    {
        BoardFixture fixture;
        const QString junit = fixture.folder.filePath(QStringLiteral("report.xml"));
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(fixture.folder.path()).constData(), IN_MOVED_TO | IN_CREATE) >= 0);
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, longPlan(2000, "wait: 0")), "--port", fixture.linkPath(), "--junit", junit}, 120000);
        QCOMPARE(finished.exitStatus, 0);
        int putInPlace = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                QVERIFY(!(event->mask & IN_Q_OVERFLOW));
                if (event->len > 0 && QByteArray(event->name) == "report.xml")
                    ++putInPlace;
                at += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        // At the start and at the end at least, and not after every tenth step.
        QVERIFY2(putInPlace >= 2 && putInPlace <= 200, qPrintable(QString::number(putInPlace)));
        const JunitCounts counts = readJunit(junit);
        QCOMPARE(counts.tests, 2000);
        QCOMPARE(counts.results.count(QStringLiteral("passed")), 2000);
    }

    // A cell that begins like a formula is written as text, with a leading apostrophe.
    void csvCellsThatLookLikeFormulas_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("planName");
        QTest::addColumn<QString>("unitCell");
        QTest::addColumn<QString>("planCell");
        QTest::newRow("equals") << "=HYPERLINK(\"http://x.invalid\";\"SN\")" << QByteArray("Kurz") << "\"'=HYPERLINK(\"\"http://x.invalid\"\";\"\"SN\"\")\""
                                << "Kurz";
        QTest::newRow("plus") << "+41" << QByteArray("Kurz") << "'+41" << "Kurz";
        QTest::newRow("minus") << "-2+3" << QByteArray("Kurz") << "'-2+3" << "Kurz";
        QTest::newRow("at") << "@SUMME(A1)" << QByteArray("Kurz") << "'@SUMME(A1)" << "Kurz";
        QTest::newRow("a plan's name") << "SN 1" << QByteArray("\"=1+1\"") << "SN 1" << "'=1+1";
        QTest::newRow("a plain one") << "A-1" << QByteArray("Kurz") << "A-1" << "Kurz";
        QTest::newRow("inside, not at the start") << "SN=4" << QByteArray("a-b") << "SN=4" << "a-b";
    }
    void csvCellsThatLookLikeFormulas()
    {
        QFETCH(QString, unit);
        QFETCH(QByteArray, planName);
        QFETCH(QString, unitCell);
        QFETCH(QString, planCell);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString csv = fixture.folder.filePath(QStringLiteral("record.csv"));
        const QString plan = writePlan(fixture.folder, "name: " + planName + "\nsteps:\n  - expect: {B: 0x21}\n");
        QCOMPARE(Cli.run({"test", plan, "--port", fixture.linkPath(), "--csv", csv, "--unit=" + unit}).exitStatus, 0);
        const QList<QByteArray> lines = contents(csv).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(QString::fromUtf8(lines[0]), Expected::PlanCsvHeader);
        const QString row = QString::fromUtf8(lines[1]);
        // The time stamp first, then unit and plan.
        const qsizetype afterTime = row.indexOf(QLatin1Char(',')) + 1;
        QVERIFY2(row.mid(afterTime).startsWith(unitCell + "," + planCell + "," + Expected::Passed + ",,"), qPrintable(row));
    }

    // A record file whose header is not the record's is not appended to: refused before the run.
    void csvWithAnotherHeader()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString csv = fixture.folder.filePath(QStringLiteral("record.csv"));
        const QByteArray other = "Datum;Seriennummer;Ergebnis\n2026-01-02;7;gut\n";
        QVERIFY(writeFile(csv, other));
        const Finished finished = Cli.run({"test", writePlan(fixture.folder, PassingPlan), "--port", fixture.linkPath(), "--csv", csv});
        QCOMPARE(finished.exitStatus, 2);
        QVERIFY2(finished.err.startsWith(QStringLiteral("velunka-cli: Die CSV-Datei %1 kann nicht geschrieben werden: ").arg(csv)),
                 qPrintable(finished.err));
        QCOMPARE(finished.out, QString());
        QCOMPARE(requestsTakenInSoFar(*fixture.board), QList<QByteArray>{});
        QCOMPARE(contents(csv), other);
    }

    // A record whose last line has no newline (cut short, or edited by hand): the new row starts
    // on a line of its own. One written on Windows, with CR LF, is the same record.
    void csvRowOnALineOfItsOwn_data()
    {
        QTest::addColumn<QByteArray>("record");
        const QByteArray header = Expected::PlanCsvHeader.toUtf8();
        const QByteArray row = "2026-12-01T08:00:00+01:00,A-0,Kurz," + Expected::Passed.toUtf8() + ",,0.300";
        QTest::newRow("no newline at the end") << header + "\n" + row;
        QTest::newRow("CR LF") << header + "\r\n" + row + "\r\n";
    }
    void csvRowOnALineOfItsOwn()
    {
        QFETCH(QByteArray, record);
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString csv = fixture.folder.filePath(QStringLiteral("record.csv"));
        QVERIFY(writeFile(csv, record));
        QCOMPARE(Cli.run({"test", writePlan(fixture.folder, PassingPlan), "--port", fixture.linkPath(), "--csv", csv, "--unit", "A-1"}).exitStatus, 0);
        const QByteArray after = contents(csv);
        QVERIFY2(after.startsWith(record), after.constData());
        const QList<QByteArray> added = after.mid(record.size()).split('\n');
        // A line end for the old last line if it had none, the row, and its own line end.
        const QByteArray row = added.size() == 3 ? added[1] : added[0];
        QCOMPARE(added.size(), record.endsWith('\n') ? 2 : 3);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT[^,]+,A-1,Kurz," + Expected::Passed + ",,\\d+\\.\\d{3}$").match(QString::fromUtf8(row)).hasMatch(),
                 row.constData());
        QVERIFY(added.last().isEmpty());
    }

    // The log meets a full disk in the middle of a run: stderr says so once, though the run and
    // the program around it both write the file, and the run goes on to its verdict.
    void logOnAFullDiskInTheMiddle()
    {
        BoardFixture fixture;
        fixture.board->setInputs({0x21, 0, 0});
        const QString log = fixture.folder.filePath(QStringLiteral("run.log"));
        const QStringList arguments{"test", writePlan(fixture.folder, longPlan(20, "expect: {B: 0x21}")), "--port", fixture.linkPath(),
                                    "--log", log, "--results", "none"};
        // A whole run's log first, to know its length; then room for half of it.
        QCOMPARE(Cli.run(arguments).exitStatus, 0);
        const qint64 whole = QFileInfo(log).size();
        QVERIFY(whole > 1000);
        QVERIFY(QFile::remove(log));

        const Finished finished = runLimited(arguments, rlim_t(whole / 2));
        QCOMPARE(finished.exitStatus, 0);
        QCOMPARE(finished.err.count(QLatin1Char('\n')), 1);
        QVERIFY2(finished.err.startsWith(Expected::cliLogStopped(Expected::logWriteFailed(log)).chopped(1)), qPrintable(finished.err));
        const QStringList lines = finished.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 21);
        QCOMPARE(QString(lines.last()).replace(QRegularExpression(QStringLiteral("\\b\\d+ ms\\b")), QStringLiteral("N ms")),
                 Expected::planPassed(LongPlanName, 20));
        QVERIFY(QFileInfo(log).size() <= whole / 2);
    }
};

QTEST_GUILESS_MAIN(PlanReportsTest)
#include "test_planreports.moc"

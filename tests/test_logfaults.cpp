// The exchange log tells the truth, one line per event, in both programs: a data loss is logged
// when it happens, not when its box is answered; no text it logs (a port name, a command line)
// can start a line of its own; it writes only to a regular file, a FIFO or a standard stream and
// never onto a device such as another board's serial line; and why it could not be opened is
// said in German.
#include "tests/support/unixsocket.h"
#include "tests/support/boxanswerer.h"
#include "common/exchangelog.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/logreader.h"
#include "tests/support/panelfixture.h"
#include "tests/support/programrun.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Program { Panel, Cli };

QString nameOf(Program program)
{
    return program == Program::Cli ? QStringLiteral("velunka-cli") : QStringLiteral("velunka");
}

// A block device of this machine, if it has one that the tests may name.
QString someBlockDevice()
{
    for (const QFileInfo &entry : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System)) {
        struct stat seen {};
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &seen) == 0 && S_ISBLK(seen.st_mode))
            return entry.filePath();
    }
    return {};
}

// What the log file on disk holds, byte for byte.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

} // namespace
Q_DECLARE_METATYPE(Program)

class LogFaultsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir home; // configuration and runtime folders of the started panels

    ProgramRun run(Program program) const
    {
        ProgramRun started(program == Program::Cli ? QStringLiteral(VELUNKA_CLI_BINARY) : QStringLiteral(VELUNKA_BINARY));
        started.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        started.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        started.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return started;
    }

    // The program on the port, with the log: velunka-cli reads once; the panel runs until its log
    // shows how the port went, then is ended by SIGTERM.
    Finished runLogged(Program program, const QString &port, const QString &logPath, const QString &shows)
    {
        if (program == Program::Cli)
            return run(program).run({"read", "--port", port, "--log", logPath});
        QProcess panel;
        run(program).start(panel, {"--port", port, "--log", logPath});
        // Where it never shows, the caller's checks of the log fail and say more than a time-out.
        (void)QTest::qWaitFor([&] { return eventsOf(readLog(logPath)).join(QLatin1Char('\n')).contains(shows); }, 20000);
        panel.terminate();
        return ProgramRun::finish(panel, 10000);
    }

private slots:
    void init()
    {
        QFile::remove(home.filePath(QStringLiteral("config/Velunka/velunka.conf")));
    }

    // Every control character of an event written out: the event stays one line with its stamp.
    void eventTextsStayOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("newline") << "Schnittstelle a\nb" << "Schnittstelle a\\nb";
        QTest::newRow("a line of its own") << "a\n2026-12-13T14:03:07.123+01:00 Ende: Rückgabewert 0"
                                           << "a\\n2026-12-13T14:03:07.123+01:00 Ende: Rückgabewert 0";
        QTest::newRow("carriage return and tab") << "a\r\tb" << "a\\r\\tb";
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "a\\x00b";
        QTest::newRow("escape and bell") << "\x1b[31m\x07" << "\\x1B[31m\\x07";
        QTest::newRow("delete") << "a\x7f" << "a\\x7F";
        QTest::newRow("backslash") << "C:\\temp\\n" << "C:\\\\temp\\\\n";
        QTest::newRow("next line") << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b") << "a\\x85b";
        QTest::newRow("line separator") << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") << "a\\u2028b";
        QTest::newRow("umlauts stay") << "Größe → Ä" << "Größe → Ä";
    }
    void eventTextsStayOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        const QString path = home.filePath(QStringLiteral("one-line.log"));
        QFile::remove(path);
        {
            ExchangeLog log;
            QVERIFY2(log.open(path), qPrintable(log.errorText()));
            log.note(text);
        }
        QVERIFY(!bytesOf(path).contains('\0'));
        QCOMPARE(bytesOf(path).count('\n'), 1);
        const QList<LogEvent> events = readLog(path);
        QCOMPARE(events.size(), 1);
        QVERIFY(events[0].at.isValid());
        QCOMPARE(events[0].event, logged);
    }

    // A port with a newline and binary bytes, on the command line or remembered: every line of the
    // log keeps its stamp, and the start names the port written out.
    void oddPortNamesStayOnOneLine_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("velunka-cli") << Program::Cli << false;
        QTest::newRow("velunka") << Program::Panel << false;
        QTest::newRow("velunka, remembered port") << Program::Panel << true;
    }
    // A port name with control characters is no port: the program refuses it with the name
    // written out on one line, and nothing of it reaches the log as a line of its own.
    void oddPortNamesStayOnOneLine()
    {
        QFETCH(Program, program);
        QFETCH(bool, remembered);
        const QString port = home.filePath(QStringLiteral("tty\n2026-12-13T14:03:07.123+01:00 Ende: x\x01\x1b"));
        const QString written = QString(port).replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QChar(1), QStringLiteral("\\x01"))
                                    .replace(QChar(0x1b), QStringLiteral("\\x1B"));
        const QString logPath = home.filePath(QStringLiteral("odd-port.log"));
        QFile::remove(logPath);
        if (remembered) {
            QSettings settings(home.filePath(QStringLiteral("config/Velunka/velunka.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Schnittstelle/Port"), port);
            settings.sync();
            QProcess panel;
            run(program).start(panel, {"--log", logPath});
            QTRY_VERIFY_WITH_TIMEOUT(readLog(logPath).size() >= 3, 20000);
            panel.terminate();
            ProgramRun::finish(panel, 10000);
            const QList<LogEvent> events = readLog(logPath);
            for (const LogEvent &event : events)
                QVERIFY2(event.at.isValid(), qPrintable(event.event));
            // The remembered value is passed over for port 3.
            QVERIFY2(events[0].event.endsWith(QStringLiteral(", Schnittstelle 3")), qPrintable(events[0].event));
            return;
        }
        const QStringList arguments = program == Program::Cli ? QStringList{"read", "--port", port, "--log", logPath}
                                                              : QStringList{"--port", port, "--log", logPath};
        const Finished finished = run(program).run(arguments);
        QCOMPARE(finished.exitStatus, 2);
        const QStringList lines = finished.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2); // the complaint and the pointer to the help
        QVERIFY2(lines[0].contains(QStringLiteral("\"%1\"").arg(written)), qPrintable(lines[0]));
        for (const LogEvent &event : readLog(logPath))
            QVERIFY2(event.at.isValid(), qPrintable(event.event));
    }

    // --log names a device, a socket or a folder: the program ends with 2 before it opens any port,
    // and not one byte goes to the device.
    void logRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<QString>("what");
        for (const Program program : {Program::Cli, Program::Panel}) {
            const QByteArray name = nameOf(program).toLatin1();
            QTest::addRow("%s, another board's serial line", name.constData()) << program << "pty";
            QTest::addRow("%s, the same line through its link", name.constData()) << program << "link";
            QTest::addRow("%s, /dev/null", name.constData()) << program << "/dev/null";
            QTest::addRow("%s, a folder", name.constData()) << program << "folder";
            QTest::addRow("%s, a socket", name.constData()) << program << "socket";
            if (!someBlockDevice().isEmpty())
                QTest::addRow("%s, a block device", name.constData()) << program << someBlockDevice();
        }
    }
    void logRefusesWhatIsNoFile()
    {
        QFETCH(Program, program);
        QFETCH(QString, what);
        BoardFixture board;        // the board the program is to talk to
        SimulatedBoard other;      // a second board, whose line a wrong --log would take
        std::mutex reachedMutex;
        QStringList reachedOther;
        other.setLogSink([&](const QString &line) {
            const std::lock_guard lock(reachedMutex);
            reachedOther << line;
        });
        int socket = -1;
        const auto closeSocket = qScopeGuard([&socket] {
            if (socket >= 0)
                ::close(socket);
        });
        QString path = what;
        QString reason;
        if (what == QLatin1String("pty") || what == QLatin1String("link")) {
            path = what == QLatin1String("pty") ? other.devicePath() : board.linkPath();
            reason = Expected::isADevice(path);
        } else if (what == QLatin1String("folder")) {
            path = board.folder.path();
            reason = Expected::isAFolder(path);
        } else if (what == QLatin1String("socket")) {
            path = board.folder.filePath(QStringLiteral("socket"));
            socket = unixSocketAt(path);
            QVERIFY(socket >= 0);
            reason = Expected::isASocket(path);
        } else {
            reason = Expected::isADevice(path);
        }
        ProgramRun started = run(program);
        const QStringList arguments = program == Program::Cli ? QStringList{"read"} : QStringList{};
        const Finished finished = started.withoutDisplay().run(arguments + QStringList{"--port", board.linkPath(), "--log", path});
        QCOMPARE(finished.exitStatus, 2);
        QCOMPARE(finished.err, nameOf(program) + ": " + Expected::logCannotOpen(path, reason) + "\n");
        QCOMPARE(finished.out, QString());
        QTest::qWait(100); // time for anything that would still reach the other end
        {
            const std::lock_guard lock(reachedMutex);
            QCOMPARE(reachedOther, QStringList{});
        }
        QCOMPARE(board.board->requestCount(), 0);
        QVERIFY(QFileInfo(path).exists());
    }

    // What the log does take: a file (new or there), a FIFO, and stderr.
    void logTakesFilesFifosAndStandardStreams_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<QString>("what");
        for (const Program program : {Program::Cli, Program::Panel}) {
            const QByteArray name = nameOf(program).toLatin1();
            for (const char *what : {"new file", "file that is there", "FIFO", "/dev/stderr"})
                QTest::addRow("%s, %s", name.constData(), what) << program << QString::fromLatin1(what);
        }
    }
    void logTakesFilesFifosAndStandardStreams()
    {
        QFETCH(Program, program);
        QFETCH(QString, what);
        BoardFixture board;
        QString path = board.folder.filePath(QStringLiteral("pio.log"));
        int fifo = -1;
        if (what == QLatin1String("file that is there")) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("eine frühere Sitzung\n");
        } else if (what == QLatin1String("FIFO")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // The reader is there first, as a `tail -f` would be.
            fifo = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            QVERIFY(fifo >= 0);
        } else if (what == QLatin1String("/dev/stderr")) {
            path = what;
        }
        // What the log has said so far, read as its kind allows: a FIFO and stderr only once.
        QByteArray logged;
        QProcess process;
        const auto takeIn = [&] {
            if (fifo >= 0) {
                char buffer[4096];
                for (ssize_t got; (got = ::read(fifo, buffer, sizeof buffer)) > 0;)
                    logged.append(buffer, got);
            } else if (path == QLatin1String("/dev/stderr")) {
                logged += process.readAllStandardError();
            } else {
                logged = bytesOf(path);
            }
            return QString::fromUtf8(logged);
        };
        const QString opened = Expected::logOpened(board.linkPath());
        ProgramRun started = run(program);
        if (program == Program::Cli) {
            started.start(process, {"read", "--port", board.linkPath(), "--log", path});
        } else {
            started.start(process, {"--port", board.linkPath(), "--log", path});
            QTRY_VERIFY_WITH_TIMEOUT(takeIn().contains(opened), 20000);
            process.terminate();
        }
        QVERIFY(process.waitForFinished(10000));
        const QString text = takeIn();
        if (fifo >= 0)
            ::close(fifo);
        QVERIFY2(text.contains(opened), qPrintable(text));
        QVERIFY2(text.contains(program == Program::Cli ? QStringLiteral("Ende: Rückgabewert 0") : Expected::logEndedBySignal(SIGTERM)),
                 qPrintable(text));
        if (what == QLatin1String("file that is there"))
            QVERIFY2(text.startsWith(QStringLiteral("eine frühere Sitzung\n")), qPrintable(text));
    }

    // Why a log could not be opened, in German, in both programs.
    void logOpenFailureInGerman_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<QString>("cause");
        for (const Program program : {Program::Cli, Program::Panel}) {
            const QByteArray name = nameOf(program).toLatin1();
            QTest::addRow("%s, no such folder", name.constData()) << program << "no folder";
            QTest::addRow("%s, no permission", name.constData()) << program << "no permission";
        }
    }
    void logOpenFailureInGerman()
    {
        QFETCH(Program, program);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        const QString closed = folder.filePath(QStringLiteral("zu"));
        QVERIFY(QDir().mkpath(closed));
        QString path;
        QString reason;
        QStringList arguments = program == Program::Cli ? QStringList{"read"} : QStringList{};
        ProgramRun started = run(program);
        started.withoutDisplay();
        const QString binary = program == Program::Cli ? QStringLiteral(VELUNKA_CLI_BINARY) : QStringLiteral(VELUNKA_BINARY);
        if (cause == QLatin1String("no folder")) {
            path = folder.filePath(QStringLiteral("fehlt/pio.log"));
            reason = Expected::noSuchFolder(folder.filePath(QStringLiteral("fehlt")));
        } else {
            path = closed + QStringLiteral("/pio.log");
            reason = Expected::fileNoPermission(path);
            // Root may write anywhere: the program runs as nobody, for whom the folder is closed.
            QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (::geteuid() == 0) {
                const QProcessEnvironment environment = started.environment;
                arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", binary} + arguments;
                started = ProgramRun(QStringLiteral("setpriv"));
                started.environment = environment;
            }
        }
        const Finished finished = started.run(arguments + QStringList{"--port", "3", "--log", path});
        QCOMPARE(finished.err, nameOf(program) + ": " + Expected::logCannotOpen(path, reason) + "\n");
        QCOMPARE(finished.exitStatus, 2);
    }

    // The data-loss box blocks until it is answered; the log has the event before the box is up.
    void dataLossIsLoggedBeforeItsBox()
    {
        PanelFixture panel;
        ExchangeLog log;
        const QString logPath = home.filePath(QStringLiteral("data-loss.log"));
        QFile::remove(logPath);
        QVERIFY(log.open(logPath));
        QStringList loggedWhileBoxUp;
        BoxAnswerer answerer([&](const SeenBox &, int) { loggedWhileBoxUp = logEvents(logPath); });
        panel.make().setExchangeLog(&log);
        panel.form->start();
        panel.board.board->sendUnsolicited(QByteArray(2000, '\x33'));
        QTRY_COMPARE(answerer.texts(), QStringList{Expected::DataLossText});
        QCOMPARE(loggedWhileBoxUp, (QStringList{Expected::logOpened(panel.board.linkPath()), Expected::logDataLoss(1008)}));
    }

    // The real panel, whose box nobody answers: the event is in the log all the same, before the
    // panel is ended.
    void dataLossIsLoggedThoughTheBoxIsNeverAnswered()
    {
        BoardFixture board;
        const QString logPath = board.folder.filePath(QStringLiteral("pio.log"));
        QProcess panel;
        run(Program::Panel).start(panel, {"--port", board.linkPath(), "--log", logPath});
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logPath).contains(Expected::logOpened(board.linkPath())), 20000);
        board.board->sendUnsolicited(QByteArray(2000, '\x33'));
        QTRY_VERIFY_WITH_TIMEOUT(logEvents(logPath).contains(Expected::logDataLoss(1008)), 5000);
        panel.terminate();
        ProgramRun::finish(panel, 10000);
        const QStringList events = logEvents(logPath);
        QCOMPARE(events.mid(1), (QStringList{Expected::logOpened(board.linkPath()), Expected::logDataLoss(1008),
                                             Expected::logClosed(Expected::ClosedByPanel), Expected::logEndedBySignal(SIGTERM)}));
    }
};

QTEST_MAIN(LogFaultsTest)
#include "test_logfaults.moc"

// What the programs load: on a local port neither the panel nor velunka-cli maps Qt Network or
// what it pulls in (Kerberos, GSSAPI, libproxy), read from the running process's memory map; on a
// network port the network module comes in and the board answers through it.
#include "tests/support/boardfixture.h"
#include "tests/support/programrun.h"
#include "tests/support/ser2netfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
// The libraries a program on a local port has no use for.
const QStringList NetworkLibraries{QStringLiteral("libQt6Network"), QStringLiteral("libgssapi"),
                                   QStringLiteral("libkrb5"), QStringLiteral("libproxy")};

QString mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(maps.readAll());
}

// Whether the process has the device open, as the panel has its port from its start on.
bool holdsDevice(qint64 pid, const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

QStringList networkLibrariesIn(const QString &text)
{
    QStringList found;
    for (const QString &library : NetworkLibraries)
        if (text.contains(library))
            found << library;
    return found;
}
} // namespace

class NetworkModuleTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<BoardFixture> board;
    std::unique_ptr<Ser2NetFixture> server;

private slots:
    void init() { board = std::make_unique<BoardFixture>(); }
    void cleanup()
    {
        server.reset();
        board.reset();
    }

    // Each program runs on until it has the port open (the panel, which sends nothing before it is
    // asked) or the board has had two requests from it (watch); its map is read then.
    void programsMapNetworkOnlyForANetworkPort_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // the port follows
        QTest::addColumn<QString>("port");          // "local", "socket" or "rfc2217"
        QTest::newRow("panel, local port") << VELUNKA_BINARY << QStringList{} << "local";
        QTest::newRow("velunka-cli watch, local port") << VELUNKA_CLI_BINARY << QStringList{"watch", "--interval", "100"} << "local";
        QTest::newRow("velunka-cli watch, socket://") << VELUNKA_CLI_BINARY << QStringList{"watch", "--interval", "100"} << "socket";
        QTest::newRow("velunka-cli watch, rfc2217://") << VELUNKA_CLI_BINARY << QStringList{"watch", "--interval", "100"} << "rfc2217";
    }
    void programsMapNetworkOnlyForANetworkPort()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, port);
        QString portText = board->linkPath();
        if (port != QLatin1String("local")) {
            if (!Ser2NetFixture::available())
                QSKIP("ser2net is not installed (scripts/install-deps installs it)");
            server = std::make_unique<Ser2NetFixture>(board->board->devicePath(),
                                                      port == QLatin1String("socket") ? Ser2NetFixture::Mode::Raw
                                                                                      : Ser2NetFixture::Mode::Rfc2217);
            QVERIFY2(server->start(), qPrintable(server->log()));
            portText = server->url();
        }

        QProcess process;
        ProgramRun(program).start(process, arguments + QStringList{QStringLiteral("--port"), portText});
        QVERIFY(process.waitForStarted());
        bool answered = false;
        if (program == QLatin1String(VELUNKA_BINARY))
            QTRY_VERIFY_WITH_TIMEOUT(answered = holdsDevice(process.processId(), board->board->devicePath()), 15000);
        else
            answered = board->board->waitForRequests(2, std::chrono::seconds(15));
        const QString maps = mappedFiles(process.processId());
        process.terminate();
        process.waitForFinished(5000);
        QVERIFY2(answered, qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));

        QVERIFY2(maps.contains(QStringLiteral("libQt6Core")), "the program's memory map was not read");
        if (port == QLatin1String("local")) {
            QCOMPARE(networkLibrariesIn(maps), QStringList());
            QVERIFY(!maps.contains(QStringLiteral("velunka-network")));
        } else {
            QVERIFY(maps.contains(QStringLiteral("velunka-network")));
            QVERIFY(maps.contains(QStringLiteral("libQt6Network")));
        }
    }

    // A read is over before its map could be looked at: the dynamic loader lists what it loads.
    void cliReadOnALocalPortLoadsNoNetwork()
    {
        ProgramRun cli(QStringLiteral(VELUNKA_CLI_BINARY));
        cli.environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        const Finished finished = cli.run({QStringLiteral("read"), QStringLiteral("--port"), board->linkPath()});
        QCOMPARE(finished.exitStatus, 0);
        QVERIFY2(finished.err.contains(QStringLiteral("libQt6Core")), "the loader listed nothing");
        QCOMPARE(networkLibrariesIn(finished.err), QStringList());
        QVERIFY(!finished.err.contains(QStringLiteral("velunka-network")));
    }
};

QTEST_GUILESS_MAIN(NetworkModuleTest)
#include "test_networkmodule.moc"

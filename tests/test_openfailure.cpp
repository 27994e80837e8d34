// Why a port can't be opened, found from the device's full path whatever folder the program was
// started from and whoever runs it: a table over kinds of device, folders and users, each run
// through the real link in a process of its own.
#include "expectedtexts.h"
#include "programrun.h"
#include "simulatedboard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Unprivileged = QStringLiteral("nobody");

struct ProbeResult
{
    QString outcome; // "open" or "failed"
    int number = 0;
    int cause = 0;
    QString description;
};

ProbeResult probe(const QString &device, const QString &folder, bool asUnprivileged)
{
    QStringList command{QStringLiteral(OPEN_PROBE), device};
    if (asUnprivileged)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(Unprivileged),
                              QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")}
                  + command;
    ProgramRun run(command.takeFirst());
    run.workingDirectory = folder;
    const Finished finished = run.run(command, 10000);
    const QStringList fields = finished.out.trimmed().split(QLatin1Char('|'));
    ProbeResult result;
    result.outcome = fields.value(0);
    result.number = fields.value(1).toInt();
    result.cause = fields.value(2).toInt();
    result.description = fields.mid(3).join(QLatin1Char('|'));
    if (result.outcome.isEmpty())
        result.description = finished.err;
    return result;
}

// A process that holds the device: the panel's own link in another process, or flock(1).
struct Holder
{
    QProcess process;
    bool start(const QString &program, const QStringList &arguments, const QByteArray &ready = {})
    {
        process.start(program, arguments);
        if (!process.waitForStarted())
            return false;
        if (ready.isEmpty()) {
            QTest::qWait(200);
            return process.state() == QProcess::Running;
        }
        return process.waitForReadyRead(5000) && process.readAllStandardOutput().startsWith(ready);
    }
    ~Holder()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
};

QString lockFileFor(const QString &device)
{
    QString name = device.mid(QStringLiteral("/dev/").size());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("/var/lock/LCK..") + name;
}

} // namespace

class OpenFailureTest : public QObject
{
    Q_OBJECT

    // Under /dev, where a device's short name would be looked up from the folder /dev.
    QTemporaryDir devShm{QStringLiteral("/dev/shm/velunka-XXXXXX")};
    int m_row = 0;

private slots:
    void initTestCase()
    {
        QVERIFY2(::geteuid() == 0, "these cases need root: they run a probe as another user");
        QVERIFY(devShm.isValid());
    }

    // Each kind of device is opened from the root folder, from /dev (where the device's short
    // name would resolve) and from /tmp.
    void causeFromTheFullPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("text");
        const int notFound = 1, inUse = 2, noPermission = 3, notSerial = 4;
        // %DEVICE%, %LOCK% and %PID% stand for the device, its lock file and the process of the row.
        const QString device = QStringLiteral("%DEVICE%");
        const QString lock = QStringLiteral("%LOCK%");
        const QString pid = QStringLiteral("%PID%");
        const QString notSerialText = Expected::deviceNotSerial(device);
        const QString inUseText = Expected::deviceInUse(device) + QLatin1Char(' ');
        const struct { const char *kind; bool unprivileged; int cause; QString text; } rows[] = {
            {"missing", false, notFound, Expected::deviceNotFound(device)},
            {"null device", false, notSerial, notSerialText},
            {"regular file", false, notSerial, notSerialText},
            {"fifo", false, notSerial, notSerialText},
            {"folder", false, notSerial, notSerialText},
            {"terminal held by another panel", false, inUse,
             inUseText + Expected::lockFileBelongsTo(lock, Expected::process(pid, QStringLiteral("open-probe")))},
            {"terminal held with flock", false, inUse,
             inUseText + Expected::heldByProcess(pid, QStringLiteral("sleep"))},
            {"terminal without permission", true, noPermission, Expected::noPermission(device)},
            {"stale lock of another user", true, inUse, inUseText + Expected::staleLockFile(lock, pid)},
            {"live lock of another program", false, inUse,
             inUseText + Expected::lockFileBelongsTo(lock, Expected::process(pid, QStringLiteral("sleep")))},
        };
        for (const auto &row : rows)
            for (const char *folder : {"/", "/dev", "/tmp"})
                QTest::addRow("%s from %s", row.kind, folder) << QString::fromLatin1(row.kind) << row.unprivileged << row.cause << row.text;
    }
    void causeFromTheFullPath()
    {
        QFETCH(QString, kind);
        QFETCH(bool, unprivileged);
        QFETCH(int, cause);
        QFETCH(QString, text);
        const QString folder = QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(" from "), 1);
        const QDir rowFolder(devShm.filePath(QString::number(++m_row)));
        QVERIFY(QDir().mkpath(rowFolder.path()));

        std::unique_ptr<SimulatedBoard> board;
        Holder holder;
        QString device;
        qint64 pid = 0;
        QString lockFile;
        const auto terminal = [&] {
            board = std::make_unique<SimulatedBoard>();
            return board->devicePath(); // /dev/pts/N
        };
        if (kind == QLatin1String("missing")) {
            device = QStringLiteral("/dev/ttyVelunkaMissing");
        } else if (kind == QLatin1String("null device")) {
            device = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("regular file")) {
            device = rowFolder.filePath(QStringLiteral("plain"));
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("fifo")) {
            device = rowFolder.filePath(QStringLiteral("fifo"));
            QCOMPARE(::mkfifo(QFile::encodeName(device).constData(), 0666), 0);
        } else if (kind == QLatin1String("folder")) {
            device = rowFolder.filePath(QStringLiteral("folder"));
            QVERIFY(QDir().mkpath(device));
        } else if (kind == QLatin1String("terminal held by another panel")) {
            device = terminal();
            QVERIFY(holder.start(QStringLiteral(OPEN_PROBE), {device, QStringLiteral("--hold")}, "open"));
            pid = holder.process.processId();
            lockFile = QFileInfo(lockFileFor(device)).canonicalFilePath();
        } else if (kind == QLatin1String("terminal held with flock")) {
            device = terminal();
            QVERIFY(holder.start(QStringLiteral("flock"), {QStringLiteral("--no-fork"), device, QStringLiteral("sleep"), QStringLiteral("30")}));
            pid = holder.process.processId();
        } else if (kind == QLatin1String("terminal without permission")) {
            device = terminal();
        } else if (kind == QLatin1String("stale lock of another user")) {
            // Left behind by root's panel that died: the process is gone, but nobody else may
            // remove a root-owned file from the sticky lock folder.
            device = terminal();
            QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0666), 0);
            pid = 4194000; // above any pid this system hands out
            lockFile = lockFileFor(device);
            QFile lock(lockFile);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(pid) + "\nvelunka\n" + QSysInfo::machineHostName().toUtf8() + "\n");
            lockFile = QFileInfo(lockFile).canonicalFilePath();
        } else if (kind == QLatin1String("live lock of another program")) {
            device = terminal();
            QVERIFY(holder.start(QStringLiteral("sleep"), {QStringLiteral("30")}));
            pid = holder.process.processId();
            lockFile = lockFileFor(device);
            QFile lock(lockFile);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n");
            lockFile = QFileInfo(lockFile).canonicalFilePath();
        }
        const auto removeLock = qScopeGuard([&] {
            if (kind.contains(QLatin1String("lock")))
                QFile::remove(lockFileFor(device));
        });

        const ProbeResult result = probe(device, folder, unprivileged);
        QCOMPARE(result.outcome, QStringLiteral("failed"));
        QCOMPARE(result.number, 8002);
        QCOMPARE(result.cause, cause);
        const QString expected = QString(text).replace(QStringLiteral("%DEVICE%"), device)
                                     .replace(QStringLiteral("%LOCK%"), lockFile)
                                     .replace(QStringLiteral("%PID%"), QString::number(pid));
        // Whatever the system adds after it, the description starts with the cause.
        QVERIFY2(result.description.startsWith(expected), qPrintable(result.description + QStringLiteral("\n  expected: ") + expected));
    }
};

QTEST_GUILESS_MAIN(OpenFailureTest)
#include "test_openfailure.moc"

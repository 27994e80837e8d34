// Why a port can't be opened, found from the device's full path whatever folder the program was
// started from and whoever runs it: a table over kinds of device, folders and users, each run
// through the real link in a process of its own.
#include "tests/support/processstate.h"
#include "tests/support/expectedtexts.h"
#include "tests/support/programrun.h"
#include "sim/simulatedboard.h"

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
    // Holding once it has written the line.
    bool startUntilLine(const QString &program, const QStringList &arguments, const QByteArray &ready)
    {
        process.start(program, arguments);
        if (!process.waitForStarted())
            return false;
        return process.waitForReadyRead(10000) && process.readAllStandardOutput().startsWith(ready);
    }
    // Holding once it runs `program` (sleep): what came before that exec, the lock taken or the
    // device opened, is done.
    bool startUntilRunning(const QString &launcher, const QStringList &arguments, const QString &program)
    {
        process.start(launcher, arguments);
        if (!process.waitForStarted())
            return false;
        return QTest::qWaitFor([&] { return programRunBy(process.processId()) == program; }, 10000)
            && process.state() == QProcess::Running;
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

// A lock file for the device, written by root; its full path as the status area names it.
QString writeLockFile(const QString &device, const QByteArray &content)
{
    QFile lock(lockFileFor(device));
    if (!lock.open(QIODevice::WriteOnly) || lock.write(content) != content.size())
        return QStringLiteral("(no lock file written)");
    lock.close();
    return QFileInfo(lock.fileName()).canonicalFilePath();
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
        const int notFound = 1, inUse = 2, noPermission = 3, notSerial = 4, nameTooLong = 5;
        const QString notSerialText = QStringLiteral("lässt sich nicht als serielle Schnittstelle öffnen.");
        const QString lockNamesAnother = QStringLiteral("Die Sperrdatei %LOCK% nennt Prozess %PID%, der das Gerät aber nicht hält: "
                                                        "er hat es, soweit zu sehen, weder offen noch gesperrt.");
        const struct { const char *kind; bool unprivileged; int cause; QString text; } rows[] = {
            {"missing", false, notFound, QStringLiteral("wurde nicht gefunden.")},
            {"null device", false, notSerial, notSerialText},
            {"regular file", false, notSerial, notSerialText},
            {"fifo", false, notSerial, notSerialText},
            {"folder", false, notSerial, notSerialText},
            {"terminal held by another panel", false, inUse, QStringLiteral("wird bereits von einem anderen Programm benutzt. Die Sperrdatei %LOCK% gehört Prozess %PID% (open-probe).")},
            {"terminal held with flock", false, inUse, QStringLiteral("wird bereits von einem anderen Programm benutzt. Es wird von Prozess %PID% (sleep) gehalten.")},
            {"terminal without permission", true, noPermission, QStringLiteral("Keine Berechtigung für das Gerät %DEVICE%. Der Benutzer muss Mitglied der Gruppe dialout sein.")},
            {"stale lock of another user", true, inUse, QStringLiteral("Die Sperrdatei %LOCK% stammt von Prozess %PID%, der nicht mehr läuft; "
                                                                       "sie lässt sich nicht entfernen, weil sie einem anderen Benutzer gehört.")},
            {"live lock of a program that has the device open", false, inUse, QStringLiteral("Die Sperrdatei %LOCK% gehört Prozess %PID% (sleep).")},
            // The lock file is what keeps the panel out; a process is named as the holder only
            // where it has the device open or locked, never for being alive.
            {"live lock of a program that does not hold the device", false, inUse, lockNamesAnother},
            {"lock naming process 1, of another user", true, inUse, lockNamesAnother},
            // The board's simulator has its own terminal open; it holds no lock and is not to blame.
            {"lock file naming no process", false, inUse, QStringLiteral("Die Sperrdatei %LOCK% sperrt das Gerät; sie nennt keinen Prozess.")},
            // Qt's serial port locks a device with a file named after its whole path; where that
            // name would be too long for the lock folder, the port can't be locked.
            {"path too long for its lock file", false, nameTooLong,
             QStringLiteral("Der Name des Geräts %DEVICE% ist zu lang. Der Name seiner Sperrdatei hätte %LOCKNAME% Zeichen, "
                            "das System erlaubt höchstens 255.")},
            {"name too long for the system", false, nameTooLong, QStringLiteral("Der Name des Geräts %DEVICE% ist zu lang.")},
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
            QVERIFY(holder.startUntilLine(QStringLiteral(OPEN_PROBE), {device, QStringLiteral("--hold")}, "open"));
            pid = holder.process.processId();
            lockFile = QFileInfo(lockFileFor(device)).canonicalFilePath();
        } else if (kind == QLatin1String("terminal held with flock")) {
            device = terminal();
            QVERIFY(holder.startUntilRunning(QStringLiteral("flock"), {QStringLiteral("--no-fork"), device, QStringLiteral("sleep"), QStringLiteral("30")},
                                            QStringLiteral("sleep")));
            pid = holder.process.processId();
        } else if (kind == QLatin1String("terminal without permission")) {
            device = terminal();
        } else if (kind == QLatin1String("stale lock of another user")) {
            // Left behind by root's panel that died: the process is gone, but nobody else may
            // remove a root-owned file from the sticky lock folder.
            device = terminal();
            QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0666), 0);
            pid = 4194000; // above any pid this system hands out
            lockFile = writeLockFile(device, QByteArray::number(pid) + "\nvelunka\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (kind.startsWith(QLatin1String("live lock of a program"))) {
            device = terminal();
            if (kind.endsWith(QLatin1String("has the device open")))
                QVERIFY(holder.startUntilRunning(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30 <\"$0\""), device},
                                                QStringLiteral("sleep")));
            else
                QVERIFY(holder.startUntilRunning(QStringLiteral("sleep"), {QStringLiteral("30")}, QStringLiteral("sleep")));
            pid = holder.process.processId();
            lockFile = writeLockFile(device, QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (kind == QLatin1String("lock naming process 1, of another user")) {
            device = terminal();
            QCOMPARE(::chmod(QFile::encodeName(device).constData(), 0666), 0);
            pid = 1;
            lockFile = writeLockFile(device, "1\ninit\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (kind == QLatin1String("lock file naming no process")) {
            device = terminal();
            lockFile = writeLockFile(device, QByteArray("\x01\xFF\x7Fnot a lock file\n", 18));
        } else if (kind == QLatin1String("path too long for its lock file")) {
            // Every folder name short, the whole path over 255 characters.
            const QString target = terminal();
            QDir folder = rowFolder;
            while (folder.path().size() < 250) {
                QVERIFY(folder.mkdir(QStringLiteral("folder-of-a-long-path")));
                QVERIFY(folder.cd(QStringLiteral("folder-of-a-long-path")));
            }
            device = folder.filePath(QStringLiteral("ttyPIO"));
            QVERIFY(QFile::link(target, device));
            QVERIFY(QFileInfo::exists(device));
        } else if (kind == QLatin1String("name too long for the system")) {
            device = rowFolder.filePath(QString(300, u'n'));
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
                                     .replace(QStringLiteral("%LOCKNAME%"), QString::number(QFileInfo(lockFileFor(device)).fileName().size()))
                                     .replace(QStringLiteral("%PID%"), QString::number(pid));
        QVERIFY2(result.description.endsWith(expected), qPrintable(result.description + QStringLiteral("\n  expected: ") + expected));
        QVERIFY2(result.description.startsWith(QStringLiteral("Das Gerät %1 ").arg(device))
                     || result.description.startsWith(QStringLiteral("Keine Berechtigung für das Gerät %1.").arg(device))
                     || result.description.startsWith(QStringLiteral("Der Name des Geräts %1 ").arg(device)),
                 qPrintable(result.description));
        QVERIFY2(!QFileInfo::exists(lockFileFor(device)) || !lockFile.isEmpty(), "a lock file of the failed open stayed behind");
    }
};

QTEST_GUILESS_MAIN(OpenFailureTest)
#include "test_openfailure.moc"

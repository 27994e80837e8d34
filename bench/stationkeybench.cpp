/*
 * Times key presses in velunka-station's serial number fields while its sockets wait and again
 * while their test runs are under way. It writes a long plan, starts one simulated board per
 * socket and starts the station with accessibility on and its results in a SQLite file of the
 * temporary folder. The fields' places are read from the accessibility bus, and xkey-frame times
 * each key to the next frame. It first times rounds in socket 1's field, then types a unit line
 * for every socket, times rounds in the last socket's field and checks that no run was recorded
 * yet. The station and the boards are stopped last.
 */
#include "bench/stationkeybench.h"

#include "bench/benchprocesses.h"
#include "bench/clickbench.h"
#include "bench/planbench.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace {

// A program of the bench's folder to its end; its standard output, or nothing if it failed.
QString output(const QString &program, const QStringList &arguments, int timeoutMs = 60000)
{
    // Standard error goes on to the bench's own, and only standard output is kept.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A program still running at the timeout is killed and reaped; an empty result then stands for
    // any failure, as it does for a non-zero exit.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? QString::fromLocal8Bit(process.readAllStandardOutput())
                                                                                   : QString();
}

// The field's place on the screen, "X Y W H", as the accessibility bus has it.
QStringList fieldPlace(const QString &here, int socket)
{
    const QString place = output(here + QStringLiteral("/velunka-atspi-reader"),
                                 {QStringLiteral("extents"), QStringLiteral("Seriennummer Nest %1").arg(socket)});
    // The caller wants exactly four numbers; empty output gives an empty list.
    return place.trimmed().split(u' ', Qt::SkipEmptyParts);
}

bool keyRounds(const QString &here, qint64 pid, const QStringList &place, std::vector<double> &into, QString &failure)
{
    const QString out = output(here + QStringLiteral("/xkey-frame"),
                               QStringList{QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--field")} + place
                                   + QStringList{QStringLiteral("--rounds"), QString::number(StationKeyCount)});
    // Each line "round <start ns> <end ns>" adds one time in ms: "round 1000000 3500000" gives
    // 2.5; lines of any other shape are skipped.
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 3 && parts[0] == QLatin1String("round"))
            into.push_back((parts[2].toDouble() - parts[1].toDouble()) / 1e6);
    }
    // The rounds count only when every one of StationKeyCount was timed.
    if (into.size() == std::size_t(StationKeyCount))
        return true;
    failure = QStringLiteral("xkey-frame timed %1 of %2 keys").arg(into.size()).arg(StationKeyCount);
    return false;
}

// The connection gets a name of its own, and the inner block lets its handle and query go before
// the name is removed; -1 means the file or its runs table could not be read.
qint64 recordedRuns(const QString &path)
{
    const QString name = QUuid::createUuid().toString();
    qint64 runs = -1;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        QSqlQuery query(database);
        if (database.open() && query.exec(QStringLiteral("SELECT count(*) FROM runs")) && query.next())
            runs = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return runs;
}

} // namespace

StationKeyFigures benchStationKeys(const QString &here)
{
    StationKeyFigures figures;
    QTemporaryDir folder;
    const QString planFile = folder.filePath(QStringLiteral("lange-pruefung.yaml"));
    QFile file(planFile);
    const QByteArray plan = readPlanText(StationKeyPlanSteps);
    if (!file.open(QIODevice::WriteOnly) || file.write(plan) != plan.size() || !file.flush()) {
        figures.failure = QStringLiteral("the plan could not be written");
        return figures;
    }
    file.close();

    std::vector<std::unique_ptr<QProcess>> boards;
    QStringList arguments{planFile};
    // Sockets count from 1, and each board's link follows its own --port, so socket k runs on
    // board k.
    for (int socket = 1; socket <= StationKeySockets; ++socket) {
        auto &board = boards.emplace_back(std::make_unique<QProcess>());
        const QString link = startBoard(*board, here, folder.filePath(QStringLiteral("ttyNest%1").arg(socket)), readPlanBoardOptions());
        if (link.isEmpty()) {
            figures.failure = QStringLiteral("pio-board-sim did not start");
            return figures;
        }
        arguments << QStringLiteral("--port") << link;
    }
    const QString results = folder.filePath(QStringLiteral("results.sqlite"));
    arguments << QStringLiteral("--results") << QStringLiteral("sqlite:") + results << QStringLiteral("--station")
              << QStringLiteral("Bank");

    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt on Linux then puts the station's widgets on the accessibility bus, which the field
    // lookups below need.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    station.setProcessEnvironment(environment);
    station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.setStandardOutputFile(QProcess::nullDevice());
    station.start(here + QStringLiteral("/velunka-station"), arguments);
    // The window must exist before the fields can be found on the bus.
    if (!station.waitForStarted(5000) || !waitForWindow(here, station.processId())) {
        figures.failure = QStringLiteral("velunka-station showed no window");
        stop(station);
        return figures;
    }
    const QStringList first = fieldPlace(here, 1);
    if (first.size() != 4) {
        figures.failure = QStringLiteral("socket 1's field is not on the accessibility bus");
    } else if (keyRounds(here, station.processId(), first, figures.idleMs, figures.failure)) {
        // The units scanned in a row: socket 1 took the key presses already, so its number is longer.
        QString scans;
        // One line per socket, a "-" and the socket's number, each ended by a newline: "-1\n-2\n"
        // for two sockets.
        for (int socket = 1; socket <= StationKeySockets; ++socket)
            scans += QStringLiteral("-%1\n").arg(socket);
        const QStringList last = fieldPlace(here, StationKeySockets);
        if (output(here + QStringLiteral("/xkey-frame"), {QStringLiteral("--pid"), QString::number(station.processId()),
                                                          QStringLiteral("--type"), scans})
                .trimmed()
            != QLatin1String("typed")) {
            figures.failure = QStringLiteral("the units could not be scanned");
        } else if (last.size() != 4) {
            figures.failure = QStringLiteral("socket %1's field is not on the accessibility bus").arg(StationKeySockets);
        } else if (keyRounds(here, station.processId(), last, figures.runningMs, figures.failure)) {
            // True only when the file holds no runs while they are going on; a count of -1 leaves
            // it false.
            figures.runsOutlasted = recordedRuns(results) == 0;
        }
    }
    // As the desktop ends it: SIGTERM stops every socket's run, which is recorded as aborted.
    stop(station);
    for (auto &board : boards)
        stop(*board);
    return figures;
}

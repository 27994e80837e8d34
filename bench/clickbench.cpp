/*
 * Measures a click on the panel's refresh button by running the xclick-frame helper against a
 * started velunka and reading the timestamps it prints for each round. benchClick starts the panel
 * on the board link and polls with zero-round clicks until a window answers. It then clicks twice
 * unrecorded, records ClickCount rounds, stops the panel and counts the lock files left for the
 * board's folder. clickRounds is the one path to the helper, and waitForWindow and the warm-up
 * reuse it with no figures.
 */
#include "bench/clickbench.h"

#include "bench/benchprocesses.h"
#include "panel/windowlayout.h"

#include <QDir>
#include <QProcess>
#include <QThread>

bool clickRounds(const QString &here, qint64 pid, int rounds, ClickFigures *figures)
{
    // The click lands at the centre of the refresh button's rect as WindowLayout places it.
    const QPoint at = WindowLayout::pixelRect(WindowLayout::refreshButton).center();
    QProcess click;
    click.start(here + QStringLiteral("/xclick-frame"),
                {QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--at"), QString::number(at.x()),
                 QString::number(at.y()), QStringLiteral("--rounds"), QString::number(rounds)});
    // The wait grows with the rounds: 60 rounds allow 60000 + 120000 = 180000 ms. A killed helper
    // doesn't end normally, so ok comes out false.
    if (!click.waitForFinished(60000 + rounds * 2000)) {
        click.kill();
        click.waitForFinished();
    }
    bool ok = click.exitStatus() == QProcess::NormalExit && click.exitCode() == 0;
    for (const QByteArray &line : click.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Each "round click mapped frame" line holds three nanosecond stamps, and their
        // differences over 1e6 give ms: a click at 1000000000 and a frame at 1012500000 give 12.5
        // ms.
        if (parts.size() == 4 && parts[0] == "round" && figures) {
            const double clickNs = parts[1].toDouble(), mappedNs = parts[2].toDouble(), frameNs = parts[3].toDouble();
            figures->toFrameMs.push_back((frameNs - clickNs) / 1e6);
            figures->toMappedMs.push_back((mappedNs - clickNs) / 1e6);
            figures->mappedToFrameMs.push_back((frameNs - mappedNs) / 1e6);
        } else if (line.startsWith("failed")) {
            if (figures)
                figures->failure = QString::fromLocal8Bit(line.trimmed());
            ok = false;
        }
    }
    return ok;
}

bool waitForWindow(const QString &here, qint64 pid)
{
    for (int i = 0; i < 500; ++i) {
        if (clickRounds(here, pid, 0, nullptr))
            return true;
        QThread::msleep(20);
    }
    return false;
}

int lockFilesFor(const QString &folder)
{
    int count = 0;
    // Each '/' becomes '_', so for a folder "/tmp/b" any name containing "_tmp_b" is counted.
    const QString mangled = QString(folder).replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const char *lockFolder : {"/var/lock", "/run/lock"})
        for (const QString &name : QDir(QString::fromLatin1(lockFolder)).entryList(QDir::Files))
            if (name.contains(mangled))
                ++count;
    return count;
}

ClickFigures benchClick(const QString &here, const QString &boardLink, const QString &boardFolder)
{
    ClickFigures figures;
    QProcess panel;
    panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    panel.setStandardOutputFile(QProcess::nullDevice());
    panel.start(here + QStringLiteral("/velunka"), {QStringLiteral("--port"), boardLink});
    if (!panel.waitForStarted(5000) || !waitForWindow(here, panel.processId())) {
        figures.failure = QStringLiteral("velunka showed no window");
    } else {
        clickRounds(here, panel.processId(), 2, nullptr); // warming up
        clickRounds(here, panel.processId(), ClickCount, &figures);
    }
    // As the desktop ends it: SIGTERM, upon which the panel closes its port.
    stop(panel);
    // Counted after stop, so only what the ended panel left behind shows.
    figures.lockFilesLeft = lockFilesFor(boardFolder);
    return figures;
}

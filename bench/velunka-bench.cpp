// velunka-bench: the panel's speed and memory figures as the operator meets them, each beside its
// yardstick from the same run, on a real X server with a session bus that the bench starts itself.
// main measures (benchrun), then judges every figure against one table of goals (benchgoals), then
// writes the report and the README's table from that same table (benchreport). `make bench` runs
// it and keeps bench/RESULTS.md.
#include "bench/benchenvironment.h"
#include "bench/benchgoals.h"
#include "bench/benchreport.h"
#include "bench/benchrun.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The offscreen platform warns each time a dialog asks it for something it can't do.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    QString resultsPath, readmePath;
    bool offscreenOnly = false;
    BenchParts parts = BenchParts::All;
    QStringList commandWords;
    for (int i = 0; i < argc; ++i)
        commandWords << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < argc; ++i) {
        if (commandWords[i] == QStringLiteral("--results") && i + 1 < argc)
            resultsPath = commandWords[++i];
        else if (commandWords[i] == QStringLiteral("--readme") && i + 1 < argc)
            readmePath = commandWords[++i];
        else if (commandWords[i] == QStringLiteral("--offscreen"))
            offscreenOnly = true;
        else if (commandWords[i] == QStringLiteral("--only-results-database"))
            parts = BenchParts::ResultsOnly;
        else if (commandWords[i] == QStringLiteral("--only-station-keys"))
            parts = BenchParts::StationKeysOnly;
    }
    // The database's figures (or the station's keys) alone are no report of the panel: printed,
    // never written into one.
    if (parts != BenchParts::All && (!resultsPath.isEmpty() || !readmePath.isEmpty())) {
        std::fprintf(stderr, "--only-results-database and --only-station-keys write neither --results nor --readme\n");
        return 2;
    }
    if (parts == BenchParts::ResultsOnly)
        offscreenOnly = true;
    const bool underMake = !qEnvironmentVariableIsEmpty("MAKELEVEL");

    // Our own X server and session bus, and our own settings folder, so that the panel's
    // remembered port of the user is neither read nor overwritten; the same folder holds the
    // results database of the plans' runs, so that none lands in the user's own.
    XSession x;
    if (!offscreenOnly)
        x = startXSession();
    if (x.display.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char settingsFolder[] = "/tmp/velunka-bench-config-XXXXXX";
    if (mkdtemp(settingsFolder)) {
        qputenv("XDG_CONFIG_HOME", settingsFolder);
        qputenv("XDG_RUNTIME_DIR", settingsFolder);
        qputenv("XDG_DATA_HOME", settingsFolder);
    }
    qunsetenv("VELUNKA_RESULTS");

    qInstallMessageHandler(quietOffscreenWarnings);
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    const QString here = QCoreApplication::applicationDirPath();
    const QString command = QStringLiteral("`%1`").arg(commandWords.join(QLatin1Char(' ')));
    const RunFacts facts{thisMachine(), QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                         underMake ? QStringLiteral("`make bench`, which runs ") + command : command};

    // Measure, then judge, then write.
    const Figures figures = measure(here, x, parts);
    endXSession(x);
    QDir(QString::fromLocal8Bit(settingsFolder)).removeRecursively();
    if (figures.boardFailure) {
        std::fprintf(stderr, "pio-board-sim did not start\n");
        return 1;
    }
    const std::vector<Goal> goals = judge(figures);

    std::printf("\n%s\n", qPrintable(goalTable(goals)));
    const QString text = report(figures, goals, facts);
    if (resultsPath.isEmpty()) {
        std::printf("%s", qPrintable(text));
    } else if (!writeText(resultsPath, text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(resultsPath));
        return 1;
    } else {
        std::printf("Written to %s\n", qPrintable(resultsPath));
    }
    if (!readmePath.isEmpty()) {
        if (!writeReadmeTable(readmePath, readmeTable(figures, goals, facts))) {
            std::fprintf(stderr, "%s has no bench table markers\n", qPrintable(readmePath));
            return 1;
        }
        std::printf("Table written into %s\n", qPrintable(readmePath));
    }
    const bool allMet = std::all_of(goals.begin(), goals.end(), [](const Goal &g) { return g.met().value_or(true); });
    std::printf(allMet ? "Every goal is met.\n" : "Some goals are missed; see the table.\n");
    return 0;
}

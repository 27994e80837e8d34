// bench-startup-panel: the panel's start-up for the benches. Like velunka, but port 3 names the
// device given with --link (a pio-board-sim started by the driver), or, with --own-board, a
// simulated board in this process as velunka-demo has it. Reports when the window is shown;
// with --stay it then idles on, for the idle and memory figures.
#include "panel/form1.h"
#include "link/seriallink.h"
#include "bench/shownreport.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char *argv[])
{
    const bool stay = hasArgument(argc, argv, "--stay");
    const bool ownBoard = hasArgument(argc, argv, "--own-board");
    const char *link = argumentAfter(argc, argv, "--link");
    if (!ownBoard && !link) {
        std::fprintf(stderr, "usage: bench-startup-panel (--link DEVICE | --own-board) [--stay]\n");
        return 2;
    }

    // Like the panel, Qt sees no options from the command line.
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    ShownReport report(stay);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<SimulatedBoard> board;
    QString boardPath = QString::fromLocal8Bit(link ? link : "");
    if (ownBoard) {
        folder = std::make_unique<QTemporaryDir>();
        board = std::make_unique<SimulatedBoard>(folder->filePath(QStringLiteral("ttyS2")));
        boardPath = board->portPath();
    }

    // Form1 fills the font database to pick the captions' font; filled here first, the same work
    // is timed on its own, and the constructor finds it done.
    QFontDatabase::families();
    report.fontsLoaded();
    SerialLink serialLink([boardPath](int port) { return port == 3 ? boardPath : classicPortDevice(port); });
    Form1 form(serialLink);
    report.windowBuilt();
    form.start();
    report.windowStarted();
    return app.exec();
}

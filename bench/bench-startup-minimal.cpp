// bench-startup-minimal: the yardstick for the panel's start-up, idle and memory figures: a Qt
// Widgets program with one empty window of the panel's size, measured the same way (--stay: it
// idles on once shown). With --text the window holds one line of text: not a goal's yardstick,
// it shows what drawing any text at all costs (the font database, FreeType, HarfBuzz, a font).
#include "bench/shownreport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    const bool stay = hasArgument(argc, argv, "--stay");
    const bool withText = hasArgument(argc, argv, "--text");
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    ShownReport report(stay);

    // The label's font fills the font database when the window is shown; filled here first, as
    // the panel's bench program does, the same work is timed on its own.
    if (withText) {
        QFontDatabase::families();
        report.fontsLoaded();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Formular1"));
    window.setFixedSize(978, 633);
    if (withText)
        (new QLabel(QStringLiteral("Formular1"), &window))->move(16, 16);
    report.windowBuilt();
    window.show();
    report.windowStarted();
    return app.exec();
}

// bench-startup-minimal: the yardstick for the panel's start-up, idle and memory figures: a Qt
// Widgets program with one empty window of the panel's size, measured the same way (--stay: it
// idles on once shown).
#include "shownreport.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    const bool stay = hasArgument(argc, argv, "--stay");
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    ShownReport report(stay);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Formular1"));
    window.setFixedSize(978, 633);
    report.windowBuilt();
    window.show();
    report.windowStarted();
    return app.exec();
}

// bench-startup-text: the empty window of bench-startup-minimal with one line of text on it. Not
// a goal's yardstick: it shows what drawing any text at all costs a Qt program here (the font
// database, FreeType, HarfBuzz and a font file), apart from what the panel itself does.
#include "shownreport.h"

#include <QApplication>
#include <QLabel>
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
    auto *label = new QLabel(QStringLiteral("Formular1"), &window);
    label->move(16, 16);
    report.windowBuilt();
    window.show();
    report.windowStarted();
    return app.exec();
}

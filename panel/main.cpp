// velunka: the PIO test panel, on serial port 3.
#include "form1.h"
#include "panelicon.h"

#include <QApplication>

int main(int, char *argv[])
{
    // The panel takes nothing from its command line, not even Qt's own options.
    int qtArgumentCount = 1;
    QApplication app(qtArgumentCount, argv);
    QApplication::setWindowIcon(panelIcon());
    Form1 form;
    form.start();
    return app.exec();
}

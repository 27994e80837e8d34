// velunka-demo: the panel on a simulated board. Port 3 names the pseudo-terminal of a board that
// runs in this process; its inputs change from one request to the next, so that every refresh
// shows something new. With --screenshot FILE it saves a picture of the window and ends.
#include "panel/form1.h"
#include "assets/panelicon.h"
#include "panel/panelshutdown.h"
#include "link/seriallink.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(panelIcon());
    QCommandLineParser parser;
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    parser.addHelpOption();
    parser.addOption(screenshot);
    parser.process(app);

    QTemporaryDir folder;
    SimulatedBoard board(folder.filePath(QStringLiteral("ttyS2")));
    board.setInputSequence({{0x21, 0x00, 0x7c}, {0x3f, 0x21, 0x04}, {0x0a, 0x14, 0x48},
                            {0x00, 0x3f, 0x24}, {0x15, 0x2a, 0x10}});
    std::printf("Simulierte Platine an %s (Schnittstelle 3)\n", qPrintable(board.devicePath()));
    std::fflush(stdout);

    const QString boardPath = board.portPath();
    SerialLink link([boardPath](int port) { return port == 3 ? boardPath : classicPortDevice(port); });
    Form1 form(link);
    PanelShutdown shutdown(form.link());
    form.start();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(500, &app, [&form, &app, file] {
            const QPixmap picture = form.screen()->grabWindow(form.winId());
            const bool saved = picture.save(file);
            std::printf(saved ? "Bildschirmfoto gespeichert: %s\n" : "Bildschirmfoto fehlgeschlagen: %s\n",
                        qPrintable(file));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}

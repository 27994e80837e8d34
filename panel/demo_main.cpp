// velunka-demo: the panel on a simulated board. The board line's port (BoardLine::PortNumber)
// names the pseudo-terminal of a board that runs in this process; its inputs change from one
// request to the next, so that every refresh shows something new. With --screenshot FILE it saves a
// picture of the window and ends. Its command line is read as the panel's is, before any window
// system is reached.
#include "panel/form1.h"
#include "assets/panelicon.h"
#include "commandline/programoptions.h"
#include "commandline/toolkitoptions.h"
#include "common/exitstatus.h"
#include "common/standardoutput.h"
#include "link/boardline.h"
#include "panel/panelshutdown.h"
#include "link/seriallink.h"
#include "sim/simulatedboard.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cstdio>

namespace {

constexpr const char *DemoProgram = "velunka-demo";
// The picture could not be saved.
constexpr int ScreenshotFailed = 1;

const OptionSpec ScreenshotOption{QStringLiteral("screenshot"), {}, QStringLiteral("DATEI"),
                                  QStringLiteral("Speichert ein Bild des Fensters nach DATEI, eine halbe Sekunde nachdem "
                                                 "es gezeigt ist, und beendet das Programm; das Format folgt der Endung "
                                                 "(etwa .png).")};

const std::array<OptionSpec, 2> DemoOptions{SharedOption::Help, ScreenshotOption};

QString helpText()
{
    return QStringLiteral("Aufruf: %1 [Optionen]\n"
                          "Das Testpanel auf einer simulierten PIO-Platine in diesem Programm: Schnittstelle %2 ist\n"
                          "ihr Pseudoterminal.\n\n"
                          "Optionen:\n")
               .arg(QLatin1String(DemoProgram))
               .arg(BoardLine::PortNumber)
        + optionsHelp(DemoOptions) + u'\n'
        + exitStatusHelp({
            {QString::number(ExitStatus::Done),
             QStringLiteral("das Fenster wurde geschlossen, das Bild gespeichert oder die Hilfe gezeigt")},
            {QString::number(ScreenshotFailed), QStringLiteral("das Bild ließ sich nicht speichern")},
            {QString::number(ExitStatus::Usage), QStringLiteral("falscher Aufruf")},
        });
}

struct DemoCommandLine
{
    bool help = false;
    QString screenshot; // empty: the window stays
};

// The arguments without the program's name and the toolkit's own options. Raises a usage error.
DemoCommandLine readDemoCommandLine(const QStringList &arguments)
{
    const ProgramOptions given(arguments, DemoOptions);
    DemoCommandLine result;
    result.help = given.isSet(SharedOption::Help);
    if (result.help)
        return result;
    if (!given.positional().isEmpty())
        throw unexpectedArgument(given.positional().first());
    result.screenshot = given.value(ScreenshotOption).value_or(QString());
    if (given.isSet(ScreenshotOption) && result.screenshot.isEmpty())
        throw usageError(QStringLiteral("Die Option --screenshot braucht einen Dateinamen."));
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    StandardOutput::prepare();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    DemoCommandLine commandLine;
    try {
        commandLine = readDemoCommandLine(withoutToolkitOptions(rawArguments).mid(1));
    } catch (const VelunkaError &error) {
        std::fputs(qPrintable(usageErrorText(QLatin1String(DemoProgram), error.description(), QStringLiteral("alle Optionen"))),
                   stderr);
        return ExitStatus::Usage;
    }
    if (commandLine.help)
        return StandardOutput::printAndEnd(DemoProgram, helpText());

    QApplication app(argc, argv);
    QApplication::setWindowIcon(panelIcon());

    QTemporaryDir folder;
    SimulatedBoard board(folder.filePath(QStringLiteral("ttyS2")));
    board.setInputSequence({{0x21, 0x00, 0x7c}, {0x3f, 0x21, 0x04}, {0x0a, 0x14, 0x48},
                            {0x00, 0x3f, 0x24}, {0x15, 0x2a, 0x10}});
    std::printf("Simulierte Platine an %s (Schnittstelle %d)\n", qPrintable(board.devicePath()), BoardLine::PortNumber);
    std::fflush(stdout);

    const QString boardPath = board.portPath();
    SerialLink link([boardPath](int port) { return port == BoardLine::PortNumber ? boardPath : classicPortDevice(port); });
    Form1 form(link);
    PanelShutdown shutdown(form.link());
    form.start();

    if (!commandLine.screenshot.isEmpty()) {
        const QString file = commandLine.screenshot;
        QTimer::singleShot(500, &app, [&form, &app, file] {
            const QPixmap picture = form.screen()->grabWindow(form.winId());
            const bool saved = picture.save(file);
            std::printf(saved ? "Bildschirmfoto gespeichert: %s\n" : "Bildschirmfoto fehlgeschlagen: %s\n",
                        qPrintable(file));
            app.exit(saved ? ExitStatus::Done : ScreenshotFailed);
        });
    }
    return app.exec();
}

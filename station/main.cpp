// velunka-station: the operator's window at the end of the line, one column per socket of the
// fixture; help, version and a usage error answered before any window system is reached.
#include "common/standardoutput.h"
#include "common/qtmessages.h"
#include "common/stopsignals.h"
#include "common/velunkaversion.h"
#include "assets/panelicon.h"
#include "commandline/toolkitoptions.h"
#include "widgets/toolkittexts.h"
#include "results/resultschoice.h"
#include "results/resultslocation.h"
#include "results/retestrule.h"
#include "station/stationcommandline.h"
#include "station/stationwindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>
#include <memory>


int main(int argc, char *argv[])
{
    StandardOutput::prepare();
    QtMessages::keepWarningsOffStderr();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const StationCommandLine commandLine = parseStationCommandLine(withoutToolkitOptions(rawArguments));
    switch (commandLine.action) {
    case StationCommandLine::Action::UsageError:
        std::fputs(qPrintable(stationUsageErrorText(commandLine)), stderr);
        return ExitStatus::Usage;
    case StationCommandLine::Action::ShowHelp:
    case StationCommandLine::Action::ShowVersion:
        return StandardOutput::printAndEnd(StationProgram, commandLine.text);
    case StationCommandLine::Action::RunStation:
    case StationCommandLine::Action::ChoosePlan:
        break;
    }

    StationSetup setup;
    setup.planFile = commandLine.planFile;
    setup.ports = commandLine.ports;
    try {
        setup.results = chosenResultsLocation(commandLine.results);
        RetestRule::requireResults(commandLine.maxAttempts, setup.results);
    } catch (const VelunkaError &error) {
        // VELUNKA_RESULTS, read only now: --results was checked with the line.
        std::fprintf(stderr, "%s: %s\n", StationProgram, qPrintable(error.description()));
        return ExitStatus::Usage;
    }
    setup.stationName = commandLine.stationName.isEmpty() ? QSysInfo::machineHostName() : commandLine.stationName;
    setup.maxAttempts = commandLine.maxAttempts;
    setup.programVersion = QStringLiteral("%1 %2").arg(QLatin1String(StationProgram), QStringLiteral(VELUNKA_VERSION));

    QApplication app(argc, argv);
    // The plan's file dialog and every box speak German, as the panel's do.
    useGermanToolkitTexts();
    QApplication::setWindowIcon(panelIcon());
    if (commandLine.action == StationCommandLine::Action::ChoosePlan) {
        setup.planFile = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Prüfplan wählen"), QString(),
                                                      QStringLiteral("Prüfpläne (*.yaml *.yml);;Alle Dateien (*)"));
        if (setup.planFile.isEmpty())
            return ExitStatus::Done;
    }

    auto window = std::make_unique<StationWindow>(setup);
    // A stop signal stops every socket's run as Abbrechen does; the program ends as the signal
    // would have ended it once every run is recorded.
    StopSignals stopSignals;
    int stoppedBy = 0;
    QObject::connect(&stopSignals, &StopSignals::received, window.get(), [&](int signalNumber) {
        if (stoppedBy == 0)
            stoppedBy = signalNumber;
        window->stopAll(signalNumber);
    });
    QObject::connect(window.get(), &StationWindow::allIdle, &app, [&] {
        if (stoppedBy != 0)
            app.quit();
    });
    // The operator's screen belongs to the station: it opens maximized. A picture has a size of its own.
    // Without a window manager to maximize it, it still fits the screen.
    window->resize(window->sizeHint()
                       .expandedTo(QSize(420 * int(setup.ports.size()), 700))
                       .boundedTo(window->screen()->availableGeometry().size()));
    if (commandLine.screenshot.isEmpty())
        window->showMaximized();
    else
        window->show();
    // The operator scans at once: the keyboard comes to the window, and to socket 1's field in it.
    window->activateWindow();
    if (!commandLine.screenshot.isEmpty())
        QTimer::singleShot(500, window.get(), [&] {
            if (!window->grab().save(commandLine.screenshot, "PNG"))
                std::fprintf(stderr, "%s: %s lässt sich nicht schreiben\n", StationProgram, qPrintable(commandLine.screenshot));
            app.quit();
        });
    const int status = app.exec();
    // Every run handed to the results thread is written before the program ends.
    window.reset();
    if (stoppedBy != 0)
        StopSignals::endAsKilledBy(stoppedBy);
    return status;
}

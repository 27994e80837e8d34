// Keeps a plan's runs in the results database from a thread of its own, which opens the database
// (Qt's driver and SQLite loaded, the file opened, its tables' version read or the tables made) as
// soon as the recorder is made, while the plan runs and mostly waits on the board. A run is handed
// over and its outcome comes back later, so that the thread that hands it over (the one that
// prints the verdicts and takes the stop signals) never waits for a file or a server: each run goes
// into the station's file as it comes, and the runs that came meanwhile go on to the server
// through one connection. Qt SQL's connections belong to the thread that made them, so every use
// of them is on that thread, the closing too.
#pragma once

#include "results/resultslocation.h"
#include "results/runrecording.h"

#include <QObject>

#include <memory>

struct RecordedRun;

class RunRecorder : public QObject
{
    Q_OBJECT

public:
    // Starts opening the database of `location` (none: nothing to open).
    explicit RunRecorder(const ResultsLocation &location, QObject *parent = nullptr);
    // Closes the database on its thread and waits for that; unless the recorder was abandoned.
    ~RunRecorder() override;

    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    // Keeps `run` as recordRun() would; `recorded` tells its outcome, `keptLocally` before it
    // that it is in a file (or could not be kept at all), whatever becomes of its forward.
    void hand(int socket, const RecordedRun &run);
    // Whether every run handed over is in a file already (or could not be kept at all).
    bool allKeptLocally() const;
    // No outcome is told any more, and the thread, which may still wait for a server, is left
    // to end with the process: for a program that ends on a stop signal once its runs are in the
    // station's file. The process must then end without running its static destructors.
    void abandon();
    // Whether a recorder was abandoned in this process.
    static bool anyAbandoned();

signals:
    void keptLocally(int socket);
    void recorded(int socket, const RecordingOutcome &outcome);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

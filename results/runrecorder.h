// Keeps a plan's runs in the results database from a thread of its own, which opens the database
// (Qt's driver and SQLite loaded, the file opened, its tables' version read or the tables made) as
// soon as the recorder is made, while the plan runs and mostly waits on the board: a run handed
// over then costs only its inserts and commit. Qt SQL's connections belong to the thread that made
// them, so every use of them is on that thread, the closing too.
#pragma once

#include "results/resultslocation.h"
#include "results/runrecording.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class RunRecorder
{
public:
    // Starts opening the database of `location` (none: nothing to open).
    explicit RunRecorder(const ResultsLocation &location);
    // Closes the database on its thread and waits for that.
    ~RunRecorder();

    RunRecorder(const RunRecorder &) = delete;
    RunRecorder &operator=(const RunRecorder &) = delete;

    // Keeps `run` as recordRun() would, once the database is open, and waits until it is kept or
    // could not be; one run at a time.
    RecordingOutcome record(const RecordedRun &run);

private:
    void work(const ResultsLocation &location);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const RecordedRun *m_handedOver = nullptr;
    std::optional<RecordingOutcome> m_outcome;
    bool m_ending = false;
    std::thread m_thread; // last: it starts when everything it uses is there
};

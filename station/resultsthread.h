// The station's one thread for the results database: every socket's run recorded (with its socket
// number and the station's name, forwarded to a line's server as velunka-cli does), the shift's
// figures read and the retest rule asked (of a line's server, as velunka-cli asks it), one after
// the other, so that the window's thread never waits for a file or a server. Asked from the
// owner's thread; every answer comes back to it, queued. Runs handed over before the end are all
// written before the thread ends.
#pragma once

#include "plans/planrecord.h"
#include "plans/runclock.h"
#include "results/resultslocation.h"
#include "results/retestrule.h"
#include "results/shiftquery.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

class ResultsThread : public QObject
{
    Q_OBJECT

public:
    // `plan` is the plan's name, as the runs are recorded with it; the shift's figures count up to
    // the clock's now (none: the real clock).
    ResultsThread(const ResultsLocation &location, const QString &station, const QString &plan, RunClock clock = {},
                  QObject *parent = nullptr);
    // Waits until every run handed over is written.
    ~ResultsThread() override;

    const QString &station() const { return m_station; }
    // The database that is asked: the chosen SQLite file, or with a line's server the station's
    // own file, which holds every run of this station also while the server is out of reach.
    static std::optional<ResultsLocation> askedLocation(const ResultsLocation &location);

    void record(int socket, const PlanRunRecord &record);
    // Whether `unit` may be tested again, with a unit that failed `maxAttempts` counted runs
    // sorted out.
    void decideRetest(int socket, const QString &unit, int maxAttempts);
    // Today's figures of this plan at this station, up to the clock's now.
    void readShift();

signals:
    // Empty: the run is kept as meant; else the words of what became of it.
    void recorded(int socket, const QString &message);
    // The retest rule's decision on the unit (its one unit); an error's words instead where its
    // runs could not be counted.
    void retestDecided(int socket, const QString &unit, const RetestDecision &decision, const QString &error);
    void shiftRead(const ShiftFigures &figures);
    // Why there are no figures: no results database, or the database's words.
    void shiftUnread(const QString &why);

private:
    // Runs `work` on the results thread.
    template<typename Work> void onThread(Work work);

    const ResultsLocation m_location;
    const QString m_station;
    const QString m_plan;
    const RunClock m_clock;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // lives on the results thread; what is run there is queued to it
};

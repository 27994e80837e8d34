/*
 * Does the database work on a private QThread through a context object that lives there. Each
 * request queues a lambda to that object, so work runs one item at a time in the order it was
 * handed over. Each answer is queued back to this object, so the signal is emitted on the owner's
 * thread. The destructor queues a quit behind everything already handed over, then waits for the
 * thread to end.
 */
#include "station/resultsthread.h"

#include "errors/velunkaerror.h"
#include "results/recordedrun.h"
#include "results/resultsdatabase.h"
#include "results/runrecording.h"
#include "results/retestrule.h"
#include "results/stationresultsfile.h"

#include <QThread>

ResultsThread::ResultsThread(const ResultsLocation &location, const QString &station, const QString &plan, RunClock clock,
                             QObject *parent)
    : QObject(parent), m_location(location), m_station(station), m_plan(plan), m_clock(std::move(clock)),
      m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("Ergebnisse"));
    // The context has no parent, so moveToThread may move it. The destructor deletes it by hand.
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    // The thread is started only after the context has moved, so the thread's event loop receives
    // every queued call.
    m_thread->start();
}

ResultsThread::~ResultsThread()
{
    // The end is queued behind every run handed over, so that each is written first.
    QMetaObject::invokeMethod(m_context, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    // The quit runs after all earlier queued work, so waiting here lets every pending record
    // finish.
    m_thread->wait();
    delete m_context; // its thread has ended: nothing runs on it any more
}

std::optional<ResultsLocation> ResultsThread::askedLocation(const ResultsLocation &location)
{
    // None gives no database, SQLite is asked as chosen, and a PostgreSQL server is replaced by
    // the station's own file.
    switch (location.kind) {
    case ResultsLocation::Kind::None:
        return std::nullopt;
    case ResultsLocation::Kind::Sqlite:
        return location;
    case ResultsLocation::Kind::Postgresql:
        break;
    }
    return stationResultsLocation();
}

template<typename Work> void ResultsThread::onThread(Work work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

void ResultsThread::record(int socket, const PlanRunRecord &record)
{
    // The run is converted on the caller's thread at call time, and the lambda owns the result, so
    // the caller's record need not outlive the call.
    onThread([this, socket, run = recordedRun(record, m_station, socket)] {
        const RecordingOutcome outcome = recordRun(run, m_location);
        // Invoking on this, which lives on the owner's thread, makes the signal emit there rather
        // than on the results thread.
        QMetaObject::invokeMethod(this, [this, socket, message = outcome.message] { emit recorded(socket, message); },
                                  Qt::QueuedConnection);
    });
}

void ResultsThread::decideRetest(int socket, const QString &unit, int maxAttempts)
{
    onThread([this, socket, unit, maxAttempts] {
        RetestDecision decision;
        QString error;
        try {
            // On failure the decision stays default-constructed and only error is filled; both are
            // sent either way.
            decision = RetestRule(m_location, maxAttempts).decide(m_plan, {unit});
        } catch (const VelunkaError &failure) {
            error = failure.description();
        }
        QMetaObject::invokeMethod(
            this, [this, socket, unit, decision, error] { emit retestDecided(socket, unit, decision, error); },
            Qt::QueuedConnection);
    });
}

void ResultsThread::readShift()
{
    onThread([this] {
        const std::optional<ResultsLocation> asked = askedLocation(m_location);
        if (!asked) {
            // Without a database the answer is immediate, and nothing is opened.
            QMetaObject::invokeMethod(
                this, [this] { emit shiftUnread(QStringLiteral("keine Ergebnisdatenbank (none)")); }, Qt::QueuedConnection);
            return;
        }
        try {
            // The database is opened for each read and closed when the try block ends, all on the
            // results thread.
            ResultsDatabase database(*asked);
            const ShiftFigures figures =
                shiftFiguresOf(database.sql(), database.dialect(), m_station, m_plan, nowBy(m_clock));
            QMetaObject::invokeMethod(this, [this, figures] { emit shiftRead(figures); }, Qt::QueuedConnection);
        } catch (const VelunkaError &error) {
            QMetaObject::invokeMethod(this, [this, why = error.description()] { emit shiftUnread(why); },
                                      Qt::QueuedConnection);
        }
    });
}

#include "results/runrecorder.h"

#include "results/recordedrun.h"

#include <QList>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::atomic_bool abandonedOnce{false};
}

// What the recorder and its two threads share; it outlives whichever ends first. One thread
// keeps each run in the file as it comes; the other forwards what waits, so that a server that
// does not answer holds up no run's way into the file.
struct RunRecorder::Shared
{
    struct Handed
    {
        int socket;
        RecordedRun run;
    };

    std::mutex mutex;
    std::condition_variable changed;
    QList<Handed> handedOver; // not yet in a file
    int beingKept = 0;        // taken by the keeping thread, not yet in a file
    QList<int> toForward;     // the sockets whose runs wait for the forwarding thread
    bool ending = false;
    RunRecorder *owner = nullptr; // null once gone or abandoned: nothing is told any more
    std::thread keeping;
    std::thread forwarding;

    // On the owner's thread, unless it is gone or abandoned by then.
    template<typename Tell> void tell(Tell told)
    {
        const std::lock_guard lock(mutex);
        if (RunRecorder *recorder = owner)
            QMetaObject::invokeMethod(
                recorder, [recorder, told] { told(recorder); }, Qt::QueuedConnection);
    }

    void keep(const ResultsLocation &location)
    {
        RecordingTarget target(location);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !handedOver.isEmpty() || ending; });
            if (handedOver.isEmpty())
                return;
            const Handed handed = handedOver.takeFirst();
            ++beingKept;
            lock.unlock();
            const std::optional<RecordingOutcome> outcome = target.keepLocally(handed.run);
            tell([socket = handed.socket](RunRecorder *recorder) { emit recorder->keptLocally(socket); });
            if (outcome)
                tell([socket = handed.socket, outcome = *outcome](RunRecorder *recorder) { emit recorder->recorded(socket, outcome); });
            lock.lock();
            --beingKept;
            if (!outcome)
                toForward << handed.socket;
            changed.notify_all();
        }
    }

    void forward(const ResultsLocation &location)
    {
        std::optional<RecordingTarget> target;
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !toForward.isEmpty() || (ending && handedOver.isEmpty() && beingKept == 0); });
            if (toForward.isEmpty())
                return;
            // Every run that waits for the server by now goes, through one connection.
            const QList<int> sockets = std::exchange(toForward, {});
            lock.unlock();
            if (!target)
                target.emplace(location);
            const RecordingOutcome forwarded = target->forwardWaiting();
            for (const int socket : sockets)
                tell([socket, forwarded](RunRecorder *recorder) { emit recorder->recorded(socket, forwarded); });
            lock.lock();
        }
    }
};

RunRecorder::RunRecorder(const ResultsLocation &location, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_shared->keeping = std::thread([shared = m_shared, location] { shared->keep(location); });
    if (location.kind == ResultsLocation::Kind::Postgresql)
        m_shared->forwarding = std::thread([shared = m_shared, location] { shared->forward(location); });
}

RunRecorder::~RunRecorder()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->ending = true;
        m_shared->owner = nullptr;
    }
    m_shared->changed.notify_all();
    for (std::thread *thread : {&m_shared->keeping, &m_shared->forwarding})
        if (thread->joinable())
            thread->join();
}

void RunRecorder::hand(int socket, const RecordedRun &run)
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->handedOver.append({socket, run});
    }
    m_shared->changed.notify_all();
}

bool RunRecorder::allKeptLocally() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->handedOver.isEmpty() && m_shared->beingKept == 0;
}

void RunRecorder::abandon()
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->ending = true;
    }
    m_shared->changed.notify_all();
    abandonedOnce = true;
    for (std::thread *thread : {&m_shared->keeping, &m_shared->forwarding})
        if (thread->joinable())
            thread->detach();
}

bool RunRecorder::anyAbandoned()
{
    return abandonedOnce;
}

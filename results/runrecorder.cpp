#include "results/runrecorder.h"

#include "results/recordedrun.h"

RunRecorder::RunRecorder(const ResultsLocation &location) : m_thread([this, location] { work(location); }) {}

RunRecorder::~RunRecorder()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

RecordingOutcome RunRecorder::record(const RecordedRun &run)
{
    std::unique_lock lock(m_mutex);
    m_handedOver = &run;
    m_outcome.reset();
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_outcome.has_value(); });
    return *std::exchange(m_outcome, std::nullopt);
}

void RunRecorder::work(const ResultsLocation &location)
{
    RecordingTarget target(location);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_handedOver != nullptr || m_ending; });
        if (!m_handedOver)
            return;
        const RecordedRun *run = std::exchange(m_handedOver, nullptr);
        // The caller waits for the outcome, so the run stays where it is meanwhile.
        lock.unlock();
        RecordingOutcome outcome = target.keep(*run);
        lock.lock();
        m_outcome = std::move(outcome);
        m_changed.notify_all();
    }
}

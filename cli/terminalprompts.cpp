#include "cli/terminalprompts.h"

#include "common/terminalinput.h"

#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Reads one line from stdin each time one is wanted, on a thread that outlives the prompts: a
// read blocked in the system can't be called off, so the thread is left to end with the process.
// What it shares with the prompts stays alive as long as either needs it.
class TerminalPrompts::LineReader
{
public:
    LineReader(std::function<void()> onLine, std::function<void()> onEnd) : m_onLine(std::move(onLine)), m_onEnd(std::move(onEnd)) {}

    // One line more; the thread starts with the first.
    static void want(const std::shared_ptr<LineReader> &reader)
    {
        const std::lock_guard lock(reader->m_mutex);
        ++reader->m_wanted;
        reader->m_changed.notify_one();
        if (!std::exchange(reader->m_started, true))
            std::thread([reader] { reader->readLines(); }).detach();
    }

    // No line goes to the prompts after this; a thread that waits for the next want ends.
    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_onLine = nullptr;
        m_onEnd = nullptr;
        m_changed.notify_one();
    }

private:
    void readLines()
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_wanted > 0 || !m_onLine; });
                if (!m_onLine)
                    return;
                --m_wanted;
            }
            // The rest of a line longer than the buffer is part of the same Enter.
            char buffer[256];
            bool ended = false;
            while (!ended) {
                if (!std::fgets(buffer, sizeof buffer, stdin)) {
                    // End of input (Ctrl+D, a scanner's EOT, the terminal gone): no answer comes
                    // any more, and the prompt must not wait for one.
                    const std::lock_guard lock(m_mutex);
                    if (m_onEnd)
                        m_onEnd();
                    return;
                }
                ended = std::char_traits<char>::find(buffer, std::char_traits<char>::length(buffer), '\n') != nullptr;
            }
            const std::lock_guard lock(m_mutex);
            if (!m_onLine)
                return;
            m_onLine();
        }
    }

    std::mutex m_mutex; // guards the three below
    std::condition_variable m_changed;
    int m_wanted = 0;
    bool m_started = false;
    std::function<void()> m_onLine;
    std::function<void()> m_onEnd;
};

TerminalPrompts::TerminalPrompts(bool marked, QObject *parent) : QObject(parent), m_marked(marked)
{
    // Queued: the object may be gone by the time the line is handled; forget() in its destructor
    // comes before that, under the reader's lock.
    m_reader = std::make_shared<LineReader>(
        [this] { QMetaObject::invokeMethod(this, &TerminalPrompts::lineRead, Qt::QueuedConnection); },
        [this] { QMetaObject::invokeMethod(this, &TerminalPrompts::inputEnded, Qt::QueuedConnection); });
}

TerminalPrompts::~TerminalPrompts()
{
    m_reader->forget();
}

QString TerminalPrompts::promptLine(const QString &stepTitle, const QString &text)
{
    return QStringLiteral("%1 – %2 (weiter mit Enter)").arg(stepTitle, text);
}

void TerminalPrompts::ask(int socket, const QString &stepTitle, const QString &text)
{
    const QString line = promptLine(stepTitle, text);
    m_waiting.append({socket, m_marked ? QStringLiteral("[%1] %2").arg(socket).arg(line) : line});
    if (!m_shown)
        showNext();
}

void TerminalPrompts::drop(int socket)
{
    for (qsizetype k = m_waiting.size() - 1; k >= (m_shown ? 1 : 0); --k)
        if (m_waiting.at(k).socket == socket)
            m_waiting.removeAt(k);
    // The one shown stays: the Enter already asked for answers it, and nobody waits for it.
}

void TerminalPrompts::showNext()
{
    if (m_waiting.isEmpty())
        return;
    m_shown = true;
    TerminalInput::dropTypedAhead();
    std::fputs((m_waiting.first().line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
    LineReader::want(m_reader);
}

void TerminalPrompts::lineRead()
{
    if (!m_shown || m_waiting.isEmpty())
        return;
    const Prompt answeredPrompt = m_waiting.takeFirst();
    m_shown = false;
    emit answered(answeredPrompt.socket);
    showNext();
}

// The board as velunka-cli's commands and every step of a test plan see it: the one way they reach
// the board. It takes only the reply to its own request: what waits on the line before a request
// (the late tail of an earlier reply, noise, a flood) is dropped, and the log says so; after a
// reply that came incomplete, its tail gets one more reply wait to come in and be dropped with the
// rest. A reply longer than the board's, or data lost while the exchange ran, is no reading. It
// pulses an output with the off-request that always follows, and holds and waits so that a stop
// ends them early. The panel reads the line as it stands (link/pioexchange.h): only scripts and
// plans drop.
//
// It reads a reply as soon as the board's full reply is in, and gives up on it once the reply wait
// has passed since the request; no two requests go out closer than the request gap. With the
// fixed wait it reads each reply once, when the reply wait is over, as the panel does, for a board
// that needs that pacing.
//
// A session lives on one thread, the one its link lives on; requestStop may come from any thread.
#pragma once

#include "protocol/boardinputs.h"
#include "errors/velunkaerror.h"
#include "protocol/pioprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class SerialLink;

// How long a pulse keeps its output on, for velunka-cli pulse and a plan's pulse step alike.
namespace PulseHold {
inline constexpr int DefaultMs = 500;
inline constexpr int MaxMs = 60000;
}

// How long a line that went away (a serial port server restarted, an adapter plugged out and in)
// is tried again: by watch between its readings, and by a pulse for its off-request.
namespace LineReturn {
inline constexpr int WithinMs = 5000;
inline constexpr int PauseMs = 100; // between two tries
}

// What became of a pulse. The off-request went out whatever happened once the on-request may
// have reached the board.
struct PulseOutcome
{
    std::optional<QByteArray> onReply;  // every byte received for the on-request, if it got that far
    std::optional<QByteArray> offReply; // the same for the off-request
    std::optional<VelunkaError> failure;  // the first failure: on-request, the work while on, off-request
    bool mayBeOn = false; // the on-request left for the board and no full reply confirmed the off-request
};

class BoardSession : public QObject
{
    Q_OBJECT

public:
    explicit BoardSession(SerialLink &link, QObject *parent = nullptr);

    SerialLink &link() const { return m_link; }

    // The panel's pacing: each reply read once, the reply wait after its request.
    void setFixedWait(bool fixed) { m_fixedWait = fixed; }
    bool fixedWait() const { return m_fixedWait; }

    // Opens the port (an open one stays as it is). Nothing has reached the board when this fails.
    void open();

    // Drops what waits, writes the request, waits and reads, as the panel's exchange does (but
    // ending the wait early for a full reply, unless the wait is fixed). Raises
    // the link's failures; a link that has closed is one of them (it is not opened again here).
    PioReply exchange(const PioRequest &request);
    // Raises, in this order: data lost while the last exchange ran, a reply longer than the
    // board's, a reply with fewer than `needed` bytes.
    void requireReading(const PioReply &reply, qsizetype needed) const;
    // An exchange whose reply must be a reading of at least `needed` bytes, decoded.
    BoardInputsSeen read(const PioRequest &request, qsizetype needed = PioProtocol::InputReplyBytes);

    // While the output is on: the on-request's reply (a full one) and the time since the
    // on-request was handed to the device. What it raises ends the pulse early, as a failure.
    using WhileOn = std::function<void(const PioReply &onReply, const QElapsedTimer &sinceOn)>;
    // The on-request; the work while on; the hold, counted from the on-request's writing, which a
    // stop ends early; then the off-request, always, once the on-request may have reached the
    // board, also after a failure, on a line opened again if it went away meanwhile. Raises
    // nothing: the outcome says what happened.
    PulseOutcome pulse(const PioRequest &on, qint64 holdMs, const WhileOn &whileOn = {});

    // Blocks in an event loop until `ms` have passed since `since` or a stop is requested; false
    // for the stop.
    bool holdUntil(const QElapsedTimer &since, qint64 ms);

    // From any thread: ends a hold at once, and stopRequested() is true from now on. The first
    // cause given is kept (a signal's number).
    void requestStop(int cause);
    // Lets a stop that came while an exchange blocked be seen first.
    bool stopRequested();
    // The cause of the stop, 0 while none was requested.
    int stopCause() const { return m_stopCause.load(); }

signals:
    // Data lost while no exchange ran (between two readings, during a pulse's hold): it touched
    // no reading, but the command hears of it.
    void dataLostBetweenExchanges(std::int32_t eventCode);
    // A stop was requested (emitted on the requesting thread).
    void stopping();

private:
    void heardEvent(std::int32_t eventCode);
    // Opens the link again if the line went away, trying for up to LineReturn::WithinMs; what
    // still fails is left to the exchange that follows to raise.
    void reopenIfLost();

    SerialLink &m_link;
    std::atomic<int> m_stopCause{0};
    bool m_inExchange = false;
    std::optional<std::int32_t> m_lossDuringExchange;
    QElapsedTimer m_sinceIncompleteReply;
    QElapsedTimer m_sinceRequest; // since the last request was handed to the device
    bool m_fixedWait = false;
};

// velunka-cli's exchange with the board, which takes only the reply to its own request. What waits
// on the line before the request (the late tail of an earlier reply, noise, a flood) is dropped,
// and the log says so; after a reply that came incomplete, its tail gets one more reply wait to
// come in and be dropped with the rest. A reply longer than the board's, or data lost while the
// exchange ran, is no reading. The panel reads the line as it stands (pioexchange.h): only
// velunka-cli drops.
#pragma once

#include "protocol/pioprotocol.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <optional>

class SerialLink;

class OwnReplyExchange : public QObject
{
    Q_OBJECT

public:
    // Whether an exchange may open the port again once the link has closed (watch waits for a
    // device that went away), or the lost line is a line failure (read, pulse, send).
    enum class Reopen { Never, IfClosed };

    OwnReplyExchange(SerialLink &link, Reopen reopen, QObject *parent = nullptr);

    // Drops what waits, writes the request, waits and reads, as the panel's exchange does. Raises
    // the link's failures; a closed link that may not be reopened is one of them.
    PioReply exchange(const PioRequest &request);

    // Raises, in this order: data lost while the last exchange ran, a reply longer than the
    // board's, a reply with fewer than `needed` bytes.
    void requireReading(const PioReply &reply, qsizetype needed) const;

signals:
    // Data lost while no exchange ran (between two readings, during a pulse's hold): it touched
    // no reading, but the command hears of it.
    void dataLostBetweenExchanges(std::int32_t eventCode);

private:
    void heardEvent(std::int32_t eventCode);

    SerialLink &m_link;
    Reopen m_reopen;
    bool m_inExchange = false;
    std::optional<std::int32_t> m_lossDuringExchange;
    QElapsedTimer m_sinceIncompleteReply;
};

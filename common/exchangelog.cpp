/*
 * Turns a serial link's signals and the program's own events into time-stamped lines on a
 * LogTarget. Until open() succeeds, and after a write has failed, note() drops every event.
 * follow() connects each link signal to a handler, and every handler ends in note(). note() puts
 * the time stamp and any mark in front, escapes control characters and writes the line whole. A
 * failed write closes the target, keeps the reason and emits stopped(); later notes then return at
 * the first check.
 */
#include "common/exchangelog.h"

#include "link/commevents.h"
#include "link/escapedtext.h"
#include "link/seriallink.h"
#include "protocol/pioprotocol.h"

#include <QDateTime>

#include <cstdio>

ExchangeLog::ExchangeLog(QObject *parent) : QObject(parent) {}

bool ExchangeLog::open(const QString &path)
{
    // The path is kept even when the open fails, so that a later write failure can name the file.
    m_path = path;
    if (const QString refusal = m_target.open(path); !refusal.isEmpty()) {
        m_errorText = QStringLiteral("Das Protokoll %1 kann nicht geöffnet werden: %2").arg(path, refusal);
        return false;
    }
    // A successful open clears an earlier open failure and an earlier stop, so hasStopped() is
    // false again.
    m_errorText.clear();
    m_stopReason.clear();
    return true;
}

void ExchangeLog::follow(const SerialLink &link)
{
    connect(&link, &SerialLink::opened, this, [this](const QString &device, const QString &settings) {
        note(QStringLiteral("Schnittstelle geöffnet: %1, %2").arg(device, settings));
    });
    connect(&link, &SerialLink::openFailed, this,
            [this](const QString &cause) { note(QStringLiteral("Schnittstelle nicht geöffnet: %1").arg(cause)); });
    connect(&link, &SerialLink::closed, this,
            [this](const QString &reason) { note(QStringLiteral("Schnittstelle geschlossen: %1").arg(reason)); });
    connect(&link, &SerialLink::requestWritten, this, &ExchangeLog::logRequest);
    connect(&link, &SerialLink::replyRead, this, &ExchangeLog::logReply);
    connect(&link, &SerialLink::inputDropped, this,
            [this](qsizetype count) { note(QStringLiteral("verworfen: %1 Bytes").arg(count)); });
    connect(&link, &SerialLink::commEvent, this, &ExchangeLog::logDataLoss);
}

void ExchangeLog::programStarted(const QString &what)
{
    note(QStringLiteral("Start: %1").arg(what));
}

void ExchangeLog::programEnded(const QString &how)
{
    note(QStringLiteral("Ende: %1").arg(how));
}

void ExchangeLog::errorReported(std::int32_t number, const QString &text)
{
    note(QStringLiteral("Fehlermeldung Nr. %1: %2").arg(number).arg(text));
}

void ExchangeLog::logRequest(const QByteArray &bytes)
{
    QString event = QStringLiteral("Anfrage: %1").arg(hexBytes(bytes));
    // A request that may leave outputs on restarts the timer. A later request that parses as one
    // and leaves them off is taken as the switch-off and gets the elapsed time, e.g. " (schaltet
    // aus, nach 250 ms)". The timer is then invalidated, so a second off request gets no time.
    if (outputsMayBeOn(bytes)) {
        m_sinceSwitchedOn.start();
    } else if (PioRequest::fromBytes(bytes) && m_sinceSwitchedOn.isValid()) {
        event += QStringLiteral(" (schaltet aus, nach %1 ms)").arg(m_sinceSwitchedOn.elapsed());
        m_sinceSwitchedOn.invalidate();
    }
    note(event);
}

void ExchangeLog::logReply(const QByteArray &bytes)
{
    note(bytes.isEmpty() ? QStringLiteral("Antwort (0 Bytes)")
                         : QStringLiteral("Antwort (%1 Bytes): %2").arg(bytes.size()).arg(hexBytes(bytes)));
}

void ExchangeLog::logDataLoss(std::int32_t code)
{
    // Only codes that isDataLossEvent accepts leave a line; every other comm event is passed over.
    if (isDataLossEvent(code))
        note(QStringLiteral("Datenverlust (Ereignis %1)").arg(code));
}

void ExchangeLog::note(const QString &event)
{
    // A target that never opened, or was closed after a failed write, takes nothing, and no error
    // is raised.
    if (!m_target.isOpen())
        return;
    const QByteArray line =
        (timestamp(QDateTime::currentDateTime()) + QLatin1Char(' ') + (m_mark.isEmpty() ? QString() : m_mark + QLatin1Char(' '))
         + withControlCharactersEscaped(event) + QLatin1Char('\n'))
            .toUtf8();
    const QString failure = m_target.writeLine(line);
    if (failure.isEmpty())
        return;
    m_stopReason = QStringLiteral("Schreiben in %1 ist fehlgeschlagen (%2)").arg(m_path, failure);
    // Closing first makes note() calls from the slots of stopped() return at once instead of
    // failing again.
    m_target.close();
    emit stopped(m_stopReason);
}

// Formatted by hand: the last lines are written while the process ends, when Qt's locale
// objects (which QDateTime::toString uses) may already be gone.
QString ExchangeLog::timestamp(const QDateTime &localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // offsetFromUtc is in seconds. A sign and a magnitude keep negative offsets readable: -5400 s
    // gives -90 minutes, magnitude 90, printed as "-01:30".
    const int offsetMinutes = localTime.offsetFromUtc() / 60;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second(), time.msec(), offsetMinutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return QString::fromLatin1(text);
}

// The log of a session's exchanges: one line per event, each with its time stamp, written to its
// target (logtarget.h) as it happens, so that a record survives however the program ends. The
// panel and a command-line companion both keep theirs with it. No text it logs can start a line
// of its own.
#pragma once

#include "common/logtarget.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>

class QDateTime;
class SerialLink;

class ExchangeLog : public QObject
{
    Q_OBJECT

public:
    explicit ExchangeLog(QObject *parent = nullptr);

    // Opens the file for appending (made if it is not there); false with errorText() when it can't
    // be opened or is a device, a socket or a folder.
    bool open(const QString &path);
    bool isOpen() const { return m_target.isOpen(); }
    QString errorText() const { return m_errorText; }
    // "Das Protokoll wird nicht weiter geschrieben: <reason>", as a program tells its user.
    static QString stoppedText(const QString &reason)
    {
        return QStringLiteral("Das Protokoll wird nicht weiter geschrieben: %1").arg(reason);
    }
    // Writing failed once and the log has stopped for good; why, in words.
    bool hasStopped() const { return !m_stopReason.isEmpty(); }
    QString stopReason() const { return m_stopReason; }

    // Marks every line after its time stamp ("[2]" for a station's second socket), so that the
    // logs of several links can share one file and still be told apart. None to start with.
    void setMark(const QString &mark) { m_mark = mark; }

    // Everything the link does from now on: open, open failure, requests, replies, dropped input,
    // data loss, close.
    void follow(const SerialLink &link);

    void programStarted(const QString &what);
    void programEnded(const QString &how);
    // A box that reported an error to the operator.
    void errorReported(std::int32_t number, const QString &text);
    // One line: the time stamp and the event, its control characters written out (\n, \t,
    // \x01, and a backslash as \\).
    void note(const QString &event);

    // "2026-12-13T14:03:07.123+01:00"
    static QString timestamp(const QDateTime &localTime);

signals:
    void stopped(const QString &reason);

private:
    void logRequest(const QByteArray &bytes);
    void logReply(const QByteArray &bytes);
    void logDataLoss(std::int32_t code);

    LogTarget m_target;
    QString m_path;
    QString m_errorText;
    QString m_stopReason;
    QString m_mark;
    // Since the last request that left outputs on: they stay on until a request with all data
    // bytes 0 reaches the board.
    QElapsedTimer m_sinceSwitchedOn;
};
